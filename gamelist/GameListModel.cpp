#include "GameListModel.h"

#include "GameIdText.h"

GameListModel::GameListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

GameListModel::~GameListModel() = default;

void GameListModel::setRows(std::vector<GameRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void GameListModel::setPing(int row, const PingResult &ping)
{
    if (row < 0 || row >= rowCount())
        return;
    GameRow &game = m_rows[std::size_t(row)];
    if (game.ping == ping)
        return;
    game.ping = ping;
    const QModelIndex cell = index(row, Ping);
    emit dataChanged(cell, cell, { Qt::DisplayRole });
}

QString GameListModel::pingText(const PingResult &ping)
{
    switch (ping.status) {
    case PingResult::Status::Answered:
        return QString::number(ping.roundTrip.count());
    case PingResult::Status::NoReply:
        return QStringLiteral("Firewalled");
    case PingResult::Status::Unavailable:
        return QStringLiteral("No ping");
    case PingResult::Status::NotMeasured:
        break;
    }
    return QString();
}

QString GameListModel::cellText(const GameRow &row, Column column)
{
    switch (column) {
    case Address:
        return row.address.left(MaxCellLength);
    case Ping:
        return pingText(row.ping);
    case GameId:
        return GameIdText::format(row.gameId);
    case Players:
        return row.players.left(MaxCellLength);
    case Password:
        return row.hasPassword ? QStringLiteral("Yes") : QStringLiteral("No");
    case Description:
        return row.description.left(MaxCellLength);
    case ColumnCount:
        break;
    }
    return QString();
}

QString GameListModel::columnTitle(Column column)
{
    switch (column) {
    case Address:
        return QStringLiteral("IP");
    case Ping:
        return QStringLiteral("PING");
    case GameId:
        return QStringLiteral("Game_ID");
    case Players:
        return QStringLiteral("Players");
    case Password:
        return QStringLiteral("Password");
    case Description:
        return QStringLiteral("Description");
    case ColumnCount:
        break;
    }
    return QString();
}

int GameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GameListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GameRow &game = row(index.row());
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(game, column);
    case Qt::ToolTipRole:
        // The cell shows only the start of a long description.
        if (column == Description && !game.description.isEmpty())
            return game.description;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (column == GameId ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section < 0 || section >= ColumnCount)
            return {};
        return columnTitle(Column(section));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GameListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool GameListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}
