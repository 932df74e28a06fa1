// libFuzzer harness for the list reply: any bytes must read without a crash
// or hang, a failure may only be the Game_ID conversion, and the reply parser
// must give exactly the rows of the table loader it replaces.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Failure.h"
#include "GameList.h"
#include "GameListReply.h"
#include "GameListTable.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The parsed row shows what the table row holds.
void compareRow(const GameListTable &table, int row, const GameRow &parsed, bool complete)
{
    using F = GameListTable::Field;
    check(table.text(row, F::IP) == parsed.address);
    if (!complete)
        return;
    check(table.text(row, F::Game_ID)
        == (parsed.gameId ? QString::number(*parsed.gameId) : QString()));
    check(table.text(row, F::Players) == parsed.players.left(20));
    check(table.text(row, F::Password) == QLatin1String(parsed.hasPassword ? "Yes" : "No"));
    check(table.text(row, F::Description) == parsed.description.left(20));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    GameListTable table;
    qsizetype pinged = -1;
    const PingHosts ping = [&](const QStringList &hosts) -> std::optional<QStringList> {
        pinged = hosts.size();
        if (hosts.size() % 2)
            return std::nullopt;
        return hosts;
    };
    QString failure;
    try {
        loadGameList(table, reply, ping, QStringLiteral("No ping"));
        check(!table.hasPendingRow());
    } catch (const Failure &f) {
        failure = f.message();
        check(failure.endsWith(QLatin1String("for field 'Game_ID'")) && table.hasPendingRow());
    }
    check(table.rowCount() == 0 || pinged == table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int f = 0; f < GameListTable::FieldCount; ++f)
            check(table.text(row, GameListTable::Field(f)).size() <= GameListTable::MaxTextLength);
    }

    const ParsedGameList parsed = GameListReply::parse(reply);
    check(parsed.error.value_or(QString()) == failure);
    check(parsed.rows.size() == std::size_t(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row)
        compareRow(
            table, row, parsed.rows[std::size_t(row)], !parsed.error || row + 1 < table.rowCount());

    if (table.isOpen() && table.rowCount() > 0) {
        table.sort(GameListTable::Players, false, true);
        table.sort(GameListTable::Game_ID, false, false);
    }
    return 0;
}
