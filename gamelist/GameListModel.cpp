/*
 * Keeps the lobby's games as table rows and turns each row into cell texts. cellView builds a
 * cell's English text without allocating, as a view into the row, at a fixed word or into a
 * caller's buffer. cellText copies that view, displayText swaps in translated words for the
 * password and ping cells, and data() serves display, tooltip, alignment and screen-reader text
 * from them. setRows replaces every row under a model reset, while setPings and removeRows
 * announce only the cells or rows they touch, so attached views and proxies stay in step.
 */
#include "gamelist/GameListModel.h"

#include <algorithm>
#include <charconv>

#include <QStringList>

GameListModel::GameListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

GameListModel::~GameListModel() = default;

void GameListModel::setRows(std::vector<GameRow> rows)
{
    // The reset brackets the move so that views and proxies drop every index into the old rows
    // before the vector changes.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

namespace {

// The digits are written as chars, then each is widened into the buffer. Any integer of up to 64
// bits takes at most 20 characters, within the buffer's 24 slots. The returned view points into
// the buffer.
template <typename Integer> QStringView decimal(Integer value, GameListModel::CellBuffer &buffer)
{
    std::array<char, std::tuple_size_v<GameListModel::CellBuffer>> digits {};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = std::size_t(end - digits.data());
    std::copy(digits.data(), end, buffer.data());
    return QStringView(buffer.data(), qsizetype(length));
}

// A ping that was not measured gives an empty view, so its cell stays blank.
QStringView pingView(const PingResult &ping, GameListModel::CellBuffer &buffer)
{
    switch (ping.status) {
    case PingResult::Status::Answered:
        return decimal(ping.roundTrip.count(), buffer);
    case PingResult::Status::NoReply:
        return u"Firewalled";
    case PingResult::Status::Unavailable:
        return u"No ping";
    case PingResult::Status::NotMeasured:
        break;
    }
    return {};
}

} // namespace

// Collects the lowest and highest changed row and emits one dataChanged over the Ping column for
// that span. Changes at rows 7 and 3 emit rows 3 to 7, unchanged rows between included. Rows out
// of range, and results equal to the stored ping, are skipped. With no change, last stays -1,
// below first, so nothing is emitted.
void GameListModel::setPings(const std::vector<std::pair<int, PingResult>> &results)
{
    int first = rowCount();
    int last = -1;
    for (const auto &[row, ping] : results) {
        if (row < 0 || row >= rowCount() || m_rows[std::size_t(row)].ping == ping)
            continue;
        m_rows[std::size_t(row)].ping = ping;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= first)
        emit dataChanged(index(first, Ping), index(last, Ping), { Qt::DisplayRole });
}

// Texts are cut by left(), which leaves shorter texts whole. A missing id gives an empty view, and
// so does ColumnCount. The view borrows from row or buffer, so both must outlive it.
QStringView GameListModel::cellView(const GameRow &row, Column column, CellBuffer &buffer)
{
    switch (column) {
    case Address:
        return QStringView(row.address).left(MaxCellLength);
    case Ping:
        return pingView(row.ping, buffer);
    case GameId:
        return row.gameId ? decimal(*row.gameId, buffer) : QStringView();
    case Players:
        return QStringView(row.players).left(MaxCellLength);
    case Password:
        return row.hasPassword ? u"Yes" : u"No";
    case Description:
        return QStringView(row.description).left(MaxCellLength);
    case ColumnCount:
        break;
    }
    return {};
}

QString GameListModel::cellText(const GameRow &row, Column column)
{
    CellBuffer buffer;
    // The buffer dies on return, so the view is copied into a QString first.
    return cellView(row, column, buffer).toString();
}

QString GameListModel::displayText(const GameRow &row, Column column)
{
    // The words are translated for the eye; sorting and storing keep the
    // English cell texts, so a sort does not change with the language.
    if (column == Password)
        return row.hasPassword ? tr("Yes") : tr("No");
    if (column == Ping && row.ping.status == PingResult::Status::NoReply)
        return tr("Firewalled");
    if (column == Ping && row.ping.status == PingResult::Status::Unavailable)
        return tr("No ping");
    return cellText(row, column);
}

QString GameListModel::rowAnnouncement(const GameRow &row)
{
    // The description goes in whole rather than through displayText, which would cut it to 20
    // characters. The game id is not announced.
    return QStringList { displayText(row, Address), displayText(row, Ping),
        displayText(row, Players), displayText(row, Password), row.description }
        .join(QStringLiteral(", "));
}

QString GameListModel::columnCaption(Column column)
{
    switch (column) {
    case Address:
        return tr("IP");
    case Ping:
        return tr("PING");
    case GameId:
        return tr("Game_ID");
    case Players:
        return tr("Players");
    case Password:
        return tr("Password");
    case Description:
        return tr("Description");
    case ColumnCount:
        break;
    }
    return QString();
}

QString GameListModel::columnTitle(Column column)
{
    // Must list the same words as columnCaption, untranslated.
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
    // A valid parent asks for a cell's children, and this flat table has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GameListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of another model, out of range, or with a parent, so row(), which uses at(),
    // never sees a bad row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GameRow &game = row(index.row());
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(game, column);
    case Qt::AccessibleTextRole:
        // Each cell tells its whole row: the row is what a player picks.
        return rowAnnouncement(game);
    case Qt::ToolTipRole:
        // The cell shows only the start of a long description.
        if (column == Description && !game.description.isEmpty())
            return game.description;
        return {};
    case Qt::TextAlignmentRole:
        // Game ids align right so that their digits line up, and every cell is centred vertically.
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
        return columnCaption(Column(section));
    }
    // Vertical headers and other roles go to the base class, which numbers rows from 1.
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
    // Rejects a child parent, an empty or negative count, and a range that runs past the end.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    // The begin and end calls around the erase tell the proxy exactly which source rows went.
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}
