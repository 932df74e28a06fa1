// The window's design: every control at its place, with its name, caption,
// font weight and tab order. Positions are those of the 883 x 597 client area
// the window was designed for; the grid follows the window's size.
#include "MainWindow.h"

#include "GameGrid.h"
#include "GameListModel.h"
#include "SwitchTimer.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace {

constexpr QSize DesignClientSize { 883, 597 };
constexpr QPoint DesignPosition { 192, 107 };
constexpr int LeftPanelWidth = 221;
constexpr QRect DesignGrid { 229, 24, 647, 572 };

template<typename Widget>
Widget *place(QWidget *parent, const char *name, const QRect &geometry)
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
void label(QWidget *parent, const char *name, QPoint at, const char *text, bool bold = false)
{
    auto *caption = place<QLabel>(parent, name, {});
    caption->setText(QString::fromLatin1(text));
    if (bold) {
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
    }
    caption->adjustSize();
    caption->move(at);
}

QPushButton *button(QWidget *parent, const char *name, const QRect &geometry, const char *caption)
{
    auto *push = place<QPushButton>(parent, name, geometry);
    push->setText(QString::fromLatin1(caption));
    return push;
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

void TForm1::buildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("SkarnelNet v.0.1")); // replaced by the show sequence
    setWindowIcon(QIcon(QStringLiteral(":/icons/skarnelnet-32.png")));
    setFont(designFont());
    resize(DesignClientSize);
    move(DesignPosition);

    Panel1 = panel(this, "Panel1");
    Panel2 = panel(this, "Panel2");

    bevel(Panel1, "Bevel1", { 4, 4, 213, 39 });
    Button1 = button(Panel1, "Button1", { 12, 11, 113, 25 }, "Refresh game list");

    bevel(Panel1, "Bevel4", { 4, 46, 213, 83 });
    label(Panel1, "Label9", { 8, 52 }, "Settings", true);
    label(Panel1, "Label10", { 12, 78 }, "Game path");
    Edit7 = place<QLineEdit>(Panel1, "Edit7", { 12, 96, 185, 21 });
    SpeedButton1 = place<QToolButton>(Panel1, "SpeedButton1", { 199, 97, 14, 18 });
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);

    bevel(Panel1, "Bevel2", { 4, 134, 213, 185 });
    label(Panel1, "Label7", { 8, 138 }, "Host game", true);
    label(Panel1, "Label1", { 12, 162 }, "Your IP");
    ComboBox1 = place<QComboBox>(Panel1, "ComboBox1", { 12, 176, 121, 21 });
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    label(Panel1, "Label3", { 12, 200 }, "Password (optional)");
    Edit3 = place<QLineEdit>(Panel1, "Edit3", { 12, 215, 121, 21 });
    label(Panel1, "Label4", { 12, 238 }, "Description (optional)");
    Edit4 = place<QLineEdit>(Panel1, "Edit4", { 12, 254, 197, 21 });
    Edit4->setMaxLength(50);
    Button2 = button(Panel1, "Button2", { 12, 284, 75, 25 }, "Host");

    bevel(Panel1, "Bevel3", { 4, 322, 213, 193 });
    label(Panel1, "Label8", { 8, 326 }, "Join game", true);
    label(Panel1, "Label2", { 12, 347 }, "IP to join");
    Edit2 = place<QLineEdit>(Panel1, "Edit2", { 12, 363, 121, 21 });
    label(Panel1, "Label5", { 12, 391 }, "Game ID");
    Edit5 = place<QLineEdit>(Panel1, "Edit5", { 12, 407, 121, 21 });
    Edit5->setEnabled(false);
    label(Panel1, "Label6", { 12, 435 }, "Password (optional)");
    Edit6 = place<QLineEdit>(Panel1, "Edit6", { 12, 451, 121, 21 });
    Button3 = button(Panel1, "Button3", { 12, 478, 75, 25 }, "Join");

    label(Panel2, "Label11", { 8, 7 }, "Available games", true);

    // The grid lies over the right panel as a child of the window itself.
    m_gameList = new GameListModel(this);
    m_gameList->setObjectName(QStringLiteral("JvMemoryData1"));
    JvDBGrid1 = place<GameGrid>(this, "JvDBGrid1", DesignGrid);
    JvDBGrid1->setGameListModel(m_gameList);
    JvDBGrid1->raise();
    placeAnchored(size());

    // ComboBox1 follows Button3 in the tab chain although it sits higher up.
    QWidget *chain[] = { Button1, Edit7, Edit3, Edit4, Button2, Edit2, Edit6, Button3, ComboBox1, JvDBGrid1 };
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    Timer1 = new SwitchTimer(m_intervals.keepAlive, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    HostTimer = new SwitchTimer(m_intervals.watchTick, this);
    HostTimer->setObjectName(QStringLiteral("HostTimer"));
    ClientTimer = new SwitchTimer(m_intervals.watchTick, this);
    ClientTimer->setObjectName(QStringLiteral("ClientTimer"));
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAnchored(event->size());
}

void TForm1::placeAnchored(QSize client)
{
    Panel1->setGeometry(0, 0, LeftPanelWidth, client.height());
    Panel2->setGeometry(LeftPanelWidth, 0, client.width() - LeftPanelWidth, client.height());
    // Anchored to all four edges: the margins of the design stay as they are.
    const int right = DesignClientSize.width() - DesignGrid.right() - 1;
    const int bottom = DesignClientSize.height() - DesignGrid.bottom() - 1;
    JvDBGrid1->setGeometry(DesignGrid.left(), DesignGrid.top(),
                           client.width() - DesignGrid.left() - right,
                           client.height() - DesignGrid.top() - bottom);
}
