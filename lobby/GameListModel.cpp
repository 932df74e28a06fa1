/*
 * Presents a GameListTable to Qt views, either one it owns or one the caller keeps alive. Table
 * edits go through change(), whose guard wraps them in a model reset and then calls endReset,
 * which emits currentRowChanged only when the current row differs from the last one announced.
 * setCurrentRow moves the current row directly and repaints only the header sections between the
 * old and the new row.
 */
#include "GameListModel.h"

#include <algorithm>

GameListModel::GameListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_ownTable(std::make_unique<GameListTable>())
    , m_table(m_ownTable.get())
{ }

// Nothing is owned here; starting from the table's current row keeps the first reset from
// announcing a move that never happened.
GameListModel::GameListModel(GameListTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(&table)
    , m_shownCurrent(table.currentRow())
{ }

GameListModel::~GameListModel() = default;

void GameListModel::endReset()
{
    endResetModel();
    // Compared with the last announced row, not the row before the reset: a reload that ends on
    // row 4 after row 4 was announced emits nothing.
    const int current = m_table->currentRow();
    if (current != m_shownCurrent) {
        m_shownCurrent = current;
        emit currentRowChanged(current);
    }
}

void GameListModel::setCurrentRow(int row)
{
    const int previous = m_table->currentRow();
    m_table->setCurrentRow(row);
    const int current = m_table->currentRow();
    // Recorded even when the table refused the move, so a later reset compares against what the
    // views now show.
    m_shownCurrent = current;
    if (current == previous)
        return;
    // previous may be -1; the clamp keeps the range valid, e.g. moving from -1 to 3 refreshes
    // sections 0 to 3.
    emit headerDataChanged(
        Qt::Vertical, std::max(0, std::min(previous, current)), std::max(previous, current));
    emit currentRowChanged(current);
}

int GameListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A closed or empty table still shows one empty row.
    return std::max(1, m_table->rowCount());
}

int GameListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : GameListTable::FieldCount;
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto field = GameListTable::Field(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The extra row of an empty table has no table row behind it, and text() needs an index
        // below rowCount().
        if (!isTableRow(index.row()))
            return QString();
        return m_table->text(index.row(), field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (field == GameListTable::Game_ID ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= GameListTable::FieldCount)
            return {};
        return GameListTable::fieldName(GameListTable::Field(section));
    }
    // With no rows, currentRow() is -1, so the extra row at section 0 gets no marker.
    if (isTableRow(section) && section == m_table->currentRow())
        return QString::fromUtf16(CurrentRowMark);
    return QString();
}

Qt::ItemFlags GameListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
