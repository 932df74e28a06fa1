#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

#include <array>

#include "gamelist/CollationRanks.h"
#include "gamelist/GameListModel.h"

// Sorts and filters the game list.
//
// Sort: text columns compare case-sensitively by the locale's collation of
// what the cell shows (so a ping of 100 sorts before 25, and "Firewalled"
// after every number); Game_ID compares as a number, a game without an id
// first. Rows that compare equal stand in the lobby's order, and descending is
// the exact reverse of ascending, ties included. One direction serves all
// columns: every title click reverses it.
//
// Filter: a text that the address or the whole description contains, ignoring
// case; optionally no games with a password, and none whose host gave no reply
// ("Firewalled"; a machine that cannot ping at all hides nothing).
class GameListSortFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameListSortFilterModel)

public:
    explicit GameListSortFilterModel(QObject *parent = nullptr);
    ~GameListSortFilterModel() override;

    // Only a GameListModel can be the source.
    void setSourceModel(QAbstractItemModel *model) override;
    GameListModel *gameListModel() const { return m_games; }
    // The game at a row of this model.
    const GameRow &game(int proxyRow) const;

    // A title click: reverses the shared direction and sorts on the column.
    // The first click after start sorts ascending.
    void sortByTitleClick(int column);
    // The direction the last sort used; true before any sort.
    bool sortDescending() const { return m_descending; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The collation of text columns; the system's locale by default.
    void setSortLocale(const QLocale &locale);

    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    bool hidesPassworded() const { return m_hidePassworded; }
    void setHidePassworded(bool hide);
    bool hidesUnreachable() const { return m_hideUnreachable; }
    void setHideUnreachable(bool hide);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int compare(const GameRow &left, const GameRow &right, GameListModel::Column column) const;

    void rankSortColumn();
    void refilter();

    GameListModel *m_games = nullptr;
    std::array<QMetaObject::Connection, 4> m_sourceConnections;
    QCollator m_collator;
    CollationRanks m_ranks;
    bool m_descending = true;
    QString m_filterText;
    bool m_hidePassworded = false;
    bool m_hideUnreachable = false;
};
