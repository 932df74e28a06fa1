#pragma once

#include <array>

#include <QCollator>
#include <QSet>
#include <QSortFilterProxyModel>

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
//
// Favourite hosts: their games stand above the others in either direction
// (the order above holds within each group, the lobby's order while nothing
// is sorted), no filter hides them, and their address cell carries a star.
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
    // The column sorted by; -1 for the lobby's order, also while favourites
    // are kept above it (which sorts on a column of its own underneath).
    int sortColumn() const;

    // The collation of text columns; the system's locale by default.
    void setSortLocale(const QLocale &locale);

    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    bool hidesPassworded() const { return m_hidePassworded; }
    void setHidePassworded(bool hide);
    bool hidesUnreachable() const { return m_hideUnreachable; }
    void setHideUnreachable(bool hide);

    // Addresses whose games are kept at the top.
    const QSet<QString> &favouriteHosts() const { return m_favourites; }
    void setFavouriteHosts(const QSet<QString> &hosts);
    bool isFavourite(const GameRow &game) const { return m_favourites.contains(game.address); }

    // Whether the filter lets a game of the source model through.
    bool showsGame(int sourceRow) const { return filterAcceptsRow(sourceRow, {}); }

    // The star before a favourite's address.
    static constexpr QStringView FavouriteMark = u"\u2605 ";
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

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
    QSet<QString> m_favourites;
    bool m_lobbyOrder = false; // favourites above the lobby's order
};
