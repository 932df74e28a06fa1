#include "GameGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>

#include "GameListModel.h"

namespace {

constexpr int FixedWidths[GameListTable::FieldCount] = { 106, 54, 63, 0, 0, 394 };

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

bool askWithMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

GameGrid::GameGrid(QWidget *parent)
    : QTableView(parent)
    , m_question(askWithMessageBox)
{
    auto *titles = new TitleHeader(this, [this](int section) { onTitleReleased(section); });
    setHorizontalHeader(titles);
    titles->setSectionsClickable(false);
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setSortIndicatorShown(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setFixedHeight(RowHeight);
    titles->setMinimumSectionSize(1);
    titles->setDefaultSectionSize(DefaultColumnWidth);
    connect(titles, &QHeaderView::sectionResized, this, [this](int logical) {
        if (!m_settingWidths)
            m_userSized.insert(logical);
    });

    // The indicator column: narrow, fixed, and no row selection by a click.
    QHeaderView *rows = verticalHeader();
    rows->setSectionsClickable(false);
    rows->setHighlightSections(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight);
    rows->setDefaultAlignment(Qt::AlignCenter);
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

void GameGrid::setGameListModel(GameListModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    // A reset (refresh, sort, delete) drops the current index; the grid keeps
    // the column it was in, as only the row follows the table.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
        [this] { m_currentColumn = currentIndex().column(); });
    // Connected after setModel(), so these run after the view's own reset.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        showTableCurrentRow();
    });
    connect(model, &GameListModel::currentRowChanged, this, [this] { showTableCurrentRow(); });
    applyColumnWidths();
    showTableCurrentRow();
}

int GameGrid::openTableColumnWidth(int column) const
{
    const QString title = GameListTable::fieldName(GameListTable::Field(column));
    const int digits = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20 + 4;
    const int titleWidth = horizontalHeader()->fontMetrics().horizontalAdvance(title) + 4;
    return std::max(digits, titleWidth);
}

void GameGrid::applyColumnWidths()
{
    if (!m_model)
        return;
    m_settingWidths = true;
    const bool open = m_model->table().isOpen();
    for (int column = 0; column < GameListTable::FieldCount; ++column) {
        if (m_userSized.count(column))
            continue;
        const int fixed = FixedWidths[column];
        if (fixed > 0)
            setColumnWidth(column, fixed);
        else
            setColumnWidth(column, open ? openTableColumnWidth(column) : DefaultColumnWidth);
    }
    m_settingWidths = false;
}

void GameGrid::showTableCurrentRow()
{
    if (!m_model)
        return;
    const int tableRow = m_model->table().currentRow();
    const int row = tableRow >= 0 ? tableRow : 0;
    int column = currentIndex().column();
    if (column < 0)
        column = m_currentColumn >= 0 ? m_currentColumn : horizontalHeader()->logicalIndex(0);
    const QModelIndex target = m_model->index(row, std::max(column, 0));
    if (!target.isValid())
        return;
    m_syncingCurrent = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    m_syncingCurrent = false;
    scrollTo(target);
}

void GameGrid::onTitleReleased(int logicalIndex)
{
    if (logicalIndex < 0 || logicalIndex >= GameListTable::FieldCount)
        return;
    emit titleClicked(GameListTable::fieldName(GameListTable::Field(logicalIndex)));
}

void GameGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncingCurrent || !m_model || !current.isValid())
        return;
    if (m_model->isTableRow(current.row()) && current.row() != m_model->table().currentRow()) {
        m_syncingCurrent = true;
        m_model->setCurrentRow(current.row());
        m_syncingCurrent = false;
    }
}

void GameGrid::mousePressEvent(QMouseEvent *event)
{
    // Only the left button moves the current row.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GameGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const bool overCell = indexAt(event->position().toPoint()).isValid();
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && overCell)
        emit cellClicked();
}

void GameGrid::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        event->accept();
        if (!m_model || !m_model->table().isOpen() || m_model->table().rowCount() == 0)
            return;
        if (m_question
            && m_question(this, QStringLiteral("Confirm"), QStringLiteral("Delete record?")))
            m_model->change([](GameListTable &table) { table.deleteCurrentRow(); });
        return;
    }
    QTableView::keyPressEvent(event);
}
