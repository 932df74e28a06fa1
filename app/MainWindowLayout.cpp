// The window's design: every control at its place, with its name, caption
// (the label that names it, for a screen reader too), font weight and tab order. Positions are
// those of the 883 x 597 client area the window was designed for; the grid follows the window's
// size.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolButton>

#include "app/GameGrid.h"
#include "app/GamePortValidator.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/ProgramIcon.h"
#include "app/StatusLine.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"

namespace {

constexpr QSize DesignClientSize { 883, 597 };
constexpr QPoint DesignPosition { 192, 107 };
// The left panel's controls need its whole designed height; the list keeps
// room for its first columns.
constexpr QSize MinimumClientSize { 560, 597 };
constexpr int LeftPanelWidth = 221;
// The grid gives up one line of its designed height (572) to the status line.
constexpr QRect DesignGrid { 229, 24, 647, 555 };
constexpr int StatusLineHeight = 16;
// Between the left panel's controls and its frames' right edge, as designed.
constexpr int LeftPanelMargin = 4;
constexpr int BevelLeft = 4;

template <typename Widget> Widget *place(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QFrame *panel(QWidget *parent, const char *name)
{
    auto *frame = place<QFrame>(parent, name, {});
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return frame;
}

// A lowered 3-D frame around a group of controls.
void bevel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *frame = place<QFrame>(parent, name, geometry);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
}

// Labels size themselves to their text from their designed top-left corner.
// Each gets its control as buddy where the control is placed: the buddy is
// also the control's label relation, by which Linux readers name a combo box.
QLabel *label(QWidget *parent, QPoint at, const QString &text, bool bold = false)
{
    auto *caption = new QLabel(parent);
    caption->setText(text);
    if (bold) {
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
    }
    caption->adjustSize();
    caption->move(at);
    return caption;
}

QPushButton *button(
    QWidget *parent, const char *name, const QRect &geometry, const QString &caption)
{
    auto *push = place<QPushButton>(parent, name, geometry);
    push->setText(caption);
    // Enter clicks the button that has the focus, as Space does.
    push->setAutoDefault(true);
    return push;
}

// How many pixels a button's text lacks to be shown whole, by the style's own
// measure of the room it leaves for the text.
int textShortfall(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool check = qobject_cast<QCheckBox *>(button) != nullptr;
    const QRect room = button->style()->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    // A push button centres its text with a little space either side.
    const int needed = button->fontMetrics().horizontalAdvance(button->text()) + (check ? 1 : 4);
    return std::max(0, needed - room.width());
}

// Widens an edit to show a prompt whole; the prompt is set later, when it applies.
void widenForPrompt(QLineEdit *edit, const QString &prompt)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The edit keeps two pixels either side of its text.
    const int lacking = edit->fontMetrics().horizontalAdvance(prompt) + 4 - room.width();
    if (lacking > 0)
        edit->resize(edit->width() + lacking, edit->height());
}

// The design's font, 8-point MS Sans Serif at 96 dpi, is 11 pixels high;
// Liberation Sans has the same metrics as the fonts it was made for.
QFont designFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
        QStringLiteral("DejaVu Sans") });
    font.setPixelSize(11);
    return font;
}

} // namespace

void MainWindow::buildLayout()
{
    namespace N = ObjectNames;
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("SkarnelNet v.0.1")); // replaced by the show sequence
    setWindowIcon(programIcon());
    setFont(designFont());
    resize(DesignClientSize);
    setMinimumSize(MinimumClientSize);
    move(DesignPosition);

    m_leftPanel = panel(this, N::LeftPanel);
    m_rightPanel = panel(this, N::RightPanel);

    bevel(m_leftPanel, N::RefreshFrame, { 4, 4, 213, 39 });
    m_refreshButton
        = button(m_leftPanel, N::RefreshButton, { 12, 11, 113, 25 }, tr("Refresh game list"));

    bevel(m_leftPanel, N::SettingsFrame, { 4, 46, 213, 83 });
    label(m_leftPanel, { 8, 52 }, tr("Settings"), true);
    QLabel *gamePathLabel = label(m_leftPanel, { 12, 78 }, tr("Game path"));
    m_gamePathEdit = place<QLineEdit>(m_leftPanel, N::GamePathEdit, { 12, 96, 185, 21 });
    gamePathLabel->setBuddy(m_gamePathEdit);
    m_browseButton = place<QToolButton>(m_leftPanel, N::BrowseButton, { 199, 97, 14, 18 });
    m_browseButton->setText(QStringLiteral("..."));
    m_browseButton->setFocusPolicy(Qt::NoFocus);
    QFont bold = m_browseButton->font();
    bold.setBold(true);
    m_browseButton->setFont(bold);

    bevel(m_leftPanel, N::HostFrame, { 4, 134, 213, 185 });
    label(m_leftPanel, { 8, 138 }, tr("Host game"), true);
    QLabel *hostAddressLabel = label(m_leftPanel, { 12, 162 }, tr("Your IP"));
    m_hostAddressCombo = place<QComboBox>(m_leftPanel, N::HostAddressCombo, { 12, 176, 121, 21 });
    hostAddressLabel->setBuddy(m_hostAddressCombo);
    m_hostAddressCombo->setEditable(true);
    m_hostAddressCombo->setInsertPolicy(QComboBox::NoInsert);
    // In the design's free room at the right of the address and the password.
    QLabel *gamePortLabel = label(m_leftPanel, { 137, 162 }, tr("Game port"));
    m_gamePortEdit = place<QLineEdit>(m_leftPanel, N::GamePortEdit, { 137, 176, 72, 21 });
    gamePortLabel->setBuddy(m_gamePortEdit);
    m_gamePortEdit->setValidator(new GamePortValidator(m_gamePortEdit));
    QLabel *hostPasswordLabel = label(m_leftPanel, { 12, 200 }, tr("Password (optional)"));
    m_hostPasswordEdit = place<QLineEdit>(m_leftPanel, N::HostPasswordEdit, { 12, 215, 121, 21 });
    hostPasswordLabel->setBuddy(m_hostPasswordEdit);
    QLabel *descriptionLabel = label(m_leftPanel, { 12, 238 }, tr("Description (optional)"));
    m_descriptionEdit = place<QLineEdit>(m_leftPanel, N::DescriptionEdit, { 12, 254, 197, 21 });
    descriptionLabel->setBuddy(m_descriptionEdit);
    m_descriptionEdit->setMaxLength(50);
    m_hostButton = button(m_leftPanel, N::HostButton, { 12, 284, 75, 25 }, tr("Host"));

    bevel(m_leftPanel, N::JoinFrame, { 4, 322, 213, 193 });
    label(m_leftPanel, { 8, 326 }, tr("Join game"), true);
    QLabel *joinAddressLabel = label(m_leftPanel, { 12, 347 }, tr("IP to join"));
    m_joinAddressEdit = place<QLineEdit>(m_leftPanel, N::JoinAddressEdit, { 12, 363, 121, 21 });
    joinAddressLabel->setBuddy(m_joinAddressEdit);
    QLabel *gameIdLabel = label(m_leftPanel, { 12, 391 }, tr("Game ID"));
    m_gameIdEdit = place<QLineEdit>(m_leftPanel, N::GameIdEdit, { 12, 407, 121, 21 });
    gameIdLabel->setBuddy(m_gameIdEdit);
    m_gameIdEdit->setEnabled(false);
    QLabel *joinPasswordLabel = label(m_leftPanel, { 12, 435 }, tr("Password (optional)"));
    m_joinPasswordEdit = place<QLineEdit>(m_leftPanel, N::JoinPasswordEdit, { 12, 451, 121, 21 });
    joinPasswordLabel->setBuddy(m_joinPasswordEdit);
    widenForPrompt(m_joinPasswordEdit, tr("Give password!"));
    m_joinButton = button(m_leftPanel, N::JoinButton, { 12, 478, 75, 25 }, tr("Join"));

    // The list's filter in the free room under the join group.
    bevel(m_leftPanel, N::FilterFrame, { 4, 518, 213, 75 });
    m_filterEdit = place<QLineEdit>(m_leftPanel, N::FilterEdit, { 12, 525, 197, 21 });
    m_filterEdit->setPlaceholderText(tr("Filter games"));
    widenForPrompt(m_filterEdit, m_filterEdit->placeholderText());
    m_filterEdit->setClearButtonEnabled(true);
    m_hidePasswordedBox = place<QCheckBox>(m_leftPanel, N::HidePasswordedBox, { 12, 550, 197, 17 });
    m_hidePasswordedBox->setText(tr("Hide games with a password"));
    m_hideUnreachableBox
        = place<QCheckBox>(m_leftPanel, N::HideUnreachableBox, { 12, 569, 197, 17 });
    m_hideUnreachableBox->setText(tr("Hide unreachable"));

    label(m_rightPanel, { 8, 7 }, tr("Available games"), true);
    // The design's left panel is full to its bottom edge: the list's own
    // option stands at the right of its title row.
    m_newGamesBox = place<QCheckBox>(m_rightPanel, N::NewGamesBox, {});
    m_newGamesBox->setText(tr("Tell me about new games"));
    m_newGamesBox->adjustSize();

    // The grid lies over the right panel as a child of the window itself.
    m_gameList = new GameListModel(this);
    m_gameList->setObjectName(QStringLiteral("gameListModel"));
    m_games = new GameListSortFilterModel(this);
    m_games->setSourceModel(m_gameList);
    m_grid = place<GameGrid>(this, N::GameGrid, DesignGrid);
    m_grid->setGames(m_games);
    m_grid->setDialogs(m_dialogs.get()); // its delete question is one of the window's boxes
    m_grid->raise();
    m_statusLine = place<StatusLine>(this, N::StatusLine, {});
    m_statusLine->raise();

    fitLeftPanelToTexts();
    placeAnchored(size());

    // The address chooser follows Join in the tab chain although it sits
    // higher up; then the list, then its filter. The game port comes before
    // the password, as it stands on the row above it.
    QWidget *chain[]
        = { m_refreshButton, m_gamePathEdit, m_gamePortEdit, m_hostPasswordEdit, m_descriptionEdit,
              m_hostButton, m_joinAddressEdit, m_joinPasswordEdit, m_joinButton, m_hostAddressCombo,
              m_grid, m_filterEdit, m_hidePasswordedBox, m_hideUnreachableBox, m_newGamesBox };
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// English fits the design. A longer translation widens the button or box
// that shows it, and the left panel and its frames widen as far as the widest
// control needs; the list gives up that room.
void MainWindow::fitLeftPanelToTexts()
{
    // The browse button's "..." is no translated text and keeps its design.
    for (QAbstractButton *button : m_leftPanel->findChildren<QAbstractButton *>()) {
        if (button == m_browseButton)
            continue;
        if (const int lacking = textShortfall(button))
            button->resize(button->width() + lacking, button->height());
    }
    m_leftPanelWidth = LeftPanelWidth;
    for (QWidget *control : m_leftPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->metaObject() != &QFrame::staticMetaObject)
            m_leftPanelWidth = std::max(
                m_leftPanelWidth, control->geometry().right() + 1 + LeftPanelMargin + BevelLeft);
    }
    for (QFrame *frame : m_leftPanel->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->metaObject() == &QFrame::staticMetaObject)
            frame->resize(m_leftPanelWidth - 2 * BevelLeft, frame->height());
    }
}

// The designed place may reach under a taskbar or past a small or scaled
// screen: the window moves, and if it must shrinks, into the available area.
void MainWindow::keepOnScreen()
{
    const QScreen *shownOn = screen();
    if (!shownOn)
        return;
    winId(); // the frame's size is known once the native window is
    const QRect available = shownOn->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize client = size().boundedTo(available.size() - frame).expandedTo(minimumSize());
    resize(client);
    QRect placed(pos(), client + frame);
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    move(placed.topLeft());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAnchored(event->size());
}

void MainWindow::placeAnchored(QSize client)
{
    m_leftPanel->setGeometry(0, 0, m_leftPanelWidth, client.height());
    m_rightPanel->setGeometry(
        m_leftPanelWidth, 0, client.width() - m_leftPanelWidth, client.height());
    // Anchored to all four edges: the margins of the design stay as they are.
    const int left = DesignGrid.left() + m_leftPanelWidth - LeftPanelWidth;
    const int right = DesignClientSize.width() - DesignGrid.right() - 1;
    const int bottom = DesignClientSize.height() - DesignGrid.bottom() - 1;
    const int width = client.width() - left - right;
    const int height = client.height() - DesignGrid.top() - bottom;
    m_grid->setGeometry(left, DesignGrid.top(), width, height);
    // The status line sits under the grid, inside the window's designed bottom edge.
    m_statusLine->setGeometry(left, DesignGrid.top() + height + 1, width, StatusLineHeight);
    const QSize box = m_newGamesBox->size();
    m_newGamesBox->move(
        m_rightPanel->width() - 8 - box.width(), (DesignGrid.top() - box.height()) / 2);
}
