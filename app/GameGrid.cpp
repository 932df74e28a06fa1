#include "app/GameGrid.h"

#include <utility>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>

#include "app/UserDialogs.h"
#include "gamelist/GameListSortFilterModel.h"

namespace {

// Widths of the design; 0: as wide as 20 digits.
constexpr int DesignWidths[GameListModel::ColumnCount] = { 106, 54, 63, 0, 0, 394 };

// Title row that reports a click itself: Qt's own section click is off
// because it would select a whole column, and it would also miss the drop
// of a moved column, which counts as a click on the title under the pointer.
class TitleHeader final : public QHeaderView
{
public:
    TitleHeader(QWidget *parent, std::function<void(int)> onClick)
        : QHeaderView(Qt::Horizontal, parent)
        , m_onClick(std::move(onClick))
    {
        connect(this, &QHeaderView::sectionResized, this, [this] {
            if (m_pressedSection >= 0)
                m_resized = true;
        });
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_resized = false;
        m_pressedSection = -1;
        const QPoint pos = event->position().toPoint();
        if (event->button() == Qt::LeftButton && !isOnBorder(pos))
            m_pressedSection = logicalIndexAt(pos);
        QHeaderView::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool pressedTitle = event->button() == Qt::LeftButton && m_pressedSection >= 0;
        m_pressedSection = -1;
        // The base class drops a moved column here, before the click is judged.
        QHeaderView::mouseReleaseEvent(event);
        if (!pressedTitle || m_resized)
            return;
        const int section = logicalIndexAt(event->position().toPoint());
        if (section >= 0)
            m_onClick(section);
    }

private:
    // Mirrors where QHeaderView starts a resize: within the grip margin of a
    // section's edge. Pressing there never counts as a click.
    bool isOnBorder(QPoint pos) const
    {
        const int visual = visualIndexAt(pos.x());
        if (visual < 0)
            return false;
        const int logical = logicalIndex(visual);
        const int start = sectionViewportPosition(logical);
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const bool atStart = visual > 0 && pos.x() < start + grip;
        const bool atEnd = pos.x() > start + sectionSize(logical) - grip;
        return atStart || atEnd;
    }

    std::function<void(int)> m_onClick;
    int m_pressedSection = -1;
    bool m_resized = false;
};

// The indicator column: a mark at the current row and nothing else.
class IndicatorHeader final : public QHeaderView
{
public:
    explicit IndicatorHeader(QTableView *view)
        : QHeaderView(Qt::Vertical, view)
        , m_view(view)
    { }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.textAlignment = Qt::AlignCenter;
        if (logicalIndex == m_view->currentIndex().row())
            option.text = QStringLiteral("\u25B6");
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }

private:
    QTableView *m_view;
};

} // namespace

GameGrid::GameGrid(QWidget *parent)
    : QTableView(parent)
{
    auto *titles = new TitleHeader(this, [this](int section) { emit titleClicked(section); });
    setHorizontalHeader(titles);
    titles->setSectionsClickable(false);
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setSortIndicatorShown(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setFixedHeight(RowHeight);
    titles->setMinimumSectionSize(1);

    auto *rows = new IndicatorHeader(this);
    setVerticalHeader(rows);
    rows->setSectionsClickable(false);
    rows->setHighlightSections(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight);
    rows->setFixedWidth(IndicatorWidth);

    setShowGrid(true);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
}

GameGrid::~GameGrid() = default;

UserDialogs &GameGrid::dialogs()
{
    if (m_dialogs)
        return *m_dialogs;
    if (!m_ownDialogs)
        m_ownDialogs = std::make_unique<WidgetDialogs>(this);
    return *m_ownDialogs;
}

void GameGrid::setGames(GameListSortFilterModel *games)
{
    if (m_games)
        disconnect(m_games, nullptr, this, nullptr);
    m_games = games;
    setModel(games);
    if (!games)
        return;
    // A refresh drops the current index; the game comes back in the column it was in.
    connect(games, &QAbstractItemModel::modelAboutToBeReset, this,
        [this] { m_currentColumn = currentIndex().column(); });
    // Connected after setModel(), so these run after the view's own handling.
    // After a refresh the game the player picked stays current while it is
    // listed; otherwise the last game read from the reply is, at its place.
    connect(games, &QAbstractItemModel::modelReset, this, [this] {
        if (!restoreCurrentGame())
            makeLastReadGameCurrent();
        showCurrentRow();
    });
    connect(games, &QAbstractItemModel::layoutChanged, this, [this] { restoreCurrentGame(); });
    applyDesignWidths();
}

int GameGrid::digitsColumnWidth(int column) const
{
    const int digits = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20 + 4;
    return std::max(digits, titleWidth(column));
}

int GameGrid::titleWidth(int column) const
{
    const QString title = GameListModel::columnCaption(GameListModel::Column(column));
    return horizontalHeader()->fontMetrics().horizontalAdvance(title) + 4;
}

// A translated title as the title row draws it, with the style's margins;
// 0 for the English one, for which the design's widths were made.
int GameGrid::drawnTitleWidth(int column) const
{
    const auto named = GameListModel::Column(column);
    if (GameListModel::columnCaption(named) == GameListModel::columnTitle(named))
        return 0;
    return horizontalHeader()->sectionSizeHint(column);
}

int GameGrid::pingColumnWidth()
{
    // The design's width held "Firewalled" in the design's font; in a wider
    // font the column grows just enough, as the view would measure the cell.
    int width = DesignWidths[GameListModel::Ping];
    for (const auto status : { PingResult::Status::NoReply, PingResult::Status::Unavailable }) {
        GameRow row;
        row.ping.status = status;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = GameListModel::displayText(row, GameListModel::Ping);
        const QSize cell = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this);
        width = std::max(width, cell.width() + (showGrid() ? 1 : 0));
    }
    return width;
}

void GameGrid::applyDesignWidths()
{
    for (int column = 0; column < GameListModel::ColumnCount; ++column) {
        const int width = DesignWidths[column];
        if (column == GameListModel::Ping)
            setColumnWidth(column, std::max(pingColumnWidth(), drawnTitleWidth(column)));
        else if (width > 0)
            setColumnWidth(column, std::max(width, drawnTitleWidth(column)));
        else
            setColumnWidth(column, digitsColumnWidth(column));
    }
}

int GameGrid::currentGameRow() const
{
    return m_games ? m_current.proxyRow(*m_games) : -1;
}

bool GameGrid::restoreCurrentGame()
{
    const int row = currentGameRow();
    if (row < 0)
        return false;
    if (row != currentIndex().row())
        setCurrentRow(row);
    return true;
}

void GameGrid::makeLastReadGameCurrent()
{
    const QAbstractItemModel *read = m_games->sourceModel();
    if (!read || read->rowCount() == 0)
        return;
    const QModelIndex shown = m_games->mapFromSource(read->index(read->rowCount() - 1, 0));
    if (shown.isValid())
        setCurrentRow(shown.row());
}

void GameGrid::setCurrentRow(int row)
{
    int column = currentIndex().column();
    if (column < 0)
        column = m_currentColumn >= 0 ? m_currentColumn : horizontalHeader()->logicalIndex(0);
    selectionModel()->setCurrentIndex(
        m_games->index(row, column), QItemSelectionModel::ClearAndSelect);
}

void GameGrid::showCurrentRow()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void GameGrid::pickRow(int row)
{
    if (!m_games || row < 0 || row >= m_games->rowCount())
        return;
    setCurrentRow(row);
    showCurrentRow();
    choose(row, false);
}

void GameGrid::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // A right click does not move the current row: the menu is for the row
    // under the pointer (a click reaches the view in its viewport's coordinates).
    const int row = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).row()
                                                                : currentIndex().row();
    if (m_games && row >= 0)
        emit contextMenuRequested(row, event->globalPos());
}

void GameGrid::choose(int row, bool clicked)
{
    if (!m_games || row < 0)
        return;
    m_current.remember(*m_games, row);
    emit rowChosen(row, clicked);
}

void GameGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update(); // the indicator moves
}

void GameGrid::mousePressEvent(QMouseEvent *event)
{
    m_afterDoubleClick = false;
    // Only the left button moves the current row.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GameGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
    if (std::exchange(m_afterDoubleClick, false))
        return;
    if (event->button() == Qt::LeftButton && cell.isValid())
        choose(currentIndex().row(), true);
}

void GameGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && cell.isValid() && currentIndex().isValid()) {
        m_afterDoubleClick = true;
        emit joinRequested(currentIndex().row());
    }
}

void GameGrid::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        event->accept();
        const int row = currentIndex().row();
        if (!m_games || row < 0)
            return;
        if (dialogs().confirm(tr("Confirm"), tr("Delete record?")))
            m_games->removeRow(row);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        if (currentIndex().isValid())
            emit copyRequested(currentIndex().row());
        return;
    }
    // The keyboard's ways to the context menu, at the current cell.
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        event->accept();
        if (!currentIndex().isValid())
            return;
        const QRect cell = visualRect(currentIndex());
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, cell.center(),
            viewport()->mapToGlobal(cell.center()), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier) {
        event->accept();
        if (currentIndex().isValid()) {
            m_current.remember(*m_games, currentIndex().row());
            emit joinRequested(currentIndex().row());
        }
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after.row() != before.row())
        choose(after.row(), false);
}
