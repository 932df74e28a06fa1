#include "gamelist/GameListSortFilterModel.h"

GameListSortFilterModel::GameListSortFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setSortLocale(QLocale::system());
}

GameListSortFilterModel::~GameListSortFilterModel() = default;

void GameListSortFilterModel::setSourceModel(QAbstractItemModel *model)
{
    auto *games = qobject_cast<GameListModel *>(model);
    Q_ASSERT(games || !model);
    if (games == m_games)
        return;
    for (QMetaObject::Connection &connection : m_sourceConnections)
        disconnect(connection);
    m_games = games;
    // Connected before the base class connects its own, so the ranks are in
    // step before it sorts changed rows into place.
    if (games) {
        m_sourceConnections = {
            connect(games, &QAbstractItemModel::modelReset, this, [this] { rankSortColumn(); }),
            connect(games, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    m_ranks.rowsChanged(
                        topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
                }),
            connect(games, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    m_ranks.rowsRemoved(first, last);
                }),
            // The model never inserts or moves rows; should it, every row collates.
            connect(games, &QAbstractItemModel::rowsInserted, this, [this] { m_ranks.clear(); }),
        };
    }
    QSortFilterProxyModel::setSourceModel(games);
    rankSortColumn();
}

void GameListSortFilterModel::rankSortColumn()
{
    if (m_games)
        m_ranks.rank(m_games->rows(), sortColumn(), m_collator);
    else
        m_ranks.clear();
}

const GameRow &GameListSortFilterModel::game(int proxyRow) const
{
    return m_games->row(mapToSource(index(proxyRow, 0)).row());
}

void GameListSortFilterModel::sortByTitleClick(int column)
{
    sort(column, m_descending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void GameListSortFilterModel::sort(int column, Qt::SortOrder order)
{
    m_descending = order == Qt::DescendingOrder;
    // Unsorted, the proxy would keep the lobby's order as it is: favourites
    // then need a sort of their own, on any column with every tie kept.
    m_lobbyOrder = column < 0 && !m_favourites.isEmpty();
    if (m_lobbyOrder) {
        column = GameListModel::Address;
        order = Qt::AscendingOrder;
    }
    if (m_games)
        m_ranks.rank(m_games->rows(), m_lobbyOrder ? -1 : column, m_collator);
    QSortFilterProxyModel::sort(column, order);
}

int GameListSortFilterModel::sortColumn() const
{
    return m_lobbyOrder ? -1 : QSortFilterProxyModel::sortColumn();
}

void GameListSortFilterModel::setFavouriteHosts(const QSet<QString> &hosts)
{
    if (hosts == m_favourites)
        return;
    m_favourites = hosts;
    sort(sortColumn(), m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    invalidate();
}

QVariant GameListSortFilterModel::data(const QModelIndex &index, int role) const
{
    QVariant value = QSortFilterProxyModel::data(index, role);
    if (!m_games || m_favourites.isEmpty() || !isFavourite(game(index.row())))
        return value;
    if (role == Qt::DisplayRole && index.column() == GameListModel::Address)
        return FavouriteMark.toString() + value.toString();
    // A reader is told what the star shows.
    if (role == Qt::AccessibleTextRole)
        return tr("Favourite host, %1").arg(value.toString());
    return value;
}

void GameListSortFilterModel::setSortLocale(const QLocale &locale)
{
    m_collator = QCollator(locale);
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setNumericMode(false);
    if (sortColumn() >= 0) {
        rankSortColumn();
        invalidate();
    }
}

void GameListSortFilterModel::refilter()
{
    // One layout change instead of a removal or insertion per run of rows: in
    // a sorted list the shown rows come back scattered, and a view takes each
    // run on its own: with 100,000 sorted rows that was some 40 times slower.
    invalidate();
}

void GameListSortFilterModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    refilter();
}

void GameListSortFilterModel::setHidePassworded(bool hide)
{
    if (hide == m_hidePassworded)
        return;
    m_hidePassworded = hide;
    refilter();
}

void GameListSortFilterModel::setHideUnreachable(bool hide)
{
    if (hide == m_hideUnreachable)
        return;
    m_hideUnreachable = hide;
    refilter();
}

int GameListSortFilterModel::compare(
    const GameRow &left, const GameRow &right, GameListModel::Column column) const
{
    if (column == GameListModel::GameId) {
        if (left.gameId == right.gameId)
            return 0;
        return left.gameId < right.gameId ? -1 : 1; // no id before every id
    }
    GameListModel::CellBuffer leftBuffer;
    GameListModel::CellBuffer rightBuffer;
    return m_collator.compare(GameListModel::cellView(left, column, leftBuffer),
        GameListModel::cellView(right, column, rightBuffer));
}

bool GameListSortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_favourites.isEmpty()) {
        const bool leftFavourite = isFavourite(m_games->row(left.row()));
        if (leftFavourite != isFavourite(m_games->row(right.row()))) {
            // A descending sort reads this backwards: favourites stay first.
            return sortOrder() == Qt::AscendingOrder ? leftFavourite : !leftFavourite;
        }
        if (m_lobbyOrder)
            return left.row() < right.row();
    }
    std::optional<int> ranked;
    if (left.column() == m_ranks.column())
        ranked = m_ranks.compare(left.row(), right.row());
    const int order = ranked ? *ranked
                             : compare(m_games->row(left.row()), m_games->row(right.row()),
                                 GameListModel::Column(left.column()));
    if (order != 0)
        return order < 0;
    // The lobby's order breaks ties. The order is then total, so the stable
    // descending sort is the ascending one read backwards.
    return left.row() < right.row();
}

bool GameListSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const GameRow &game = m_games->row(sourceRow);
    if (isFavourite(game))
        return true;
    if (m_hidePassworded && game.hasPassword)
        return false;
    if (m_hideUnreachable && game.ping.status == PingResult::Status::NoReply)
        return false;
    return m_filterText.isEmpty() || game.address.contains(m_filterText, Qt::CaseInsensitive)
        || game.description.contains(m_filterText, Qt::CaseInsensitive);
}
