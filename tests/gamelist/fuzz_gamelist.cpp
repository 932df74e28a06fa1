// libFuzzer harness for the list reply loader: any bytes must load without a
// crash or hang, and a failure may only be the Game_ID conversion.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Failure.h"
#include "GameList.h"
#include "GameListTable.h"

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
    try {
        loadGameList(table, reply, ping, QStringLiteral("No ping"));
        if (table.hasPendingRow())
            std::abort();
    } catch (const Failure &failure) {
        if (!failure.message().endsWith(QLatin1String("for field 'Game_ID'"))
            || !table.hasPendingRow())
            std::abort();
    }
    if (table.rowCount() > 0 && pinged != table.rowCount())
        std::abort();
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int f = 0; f < GameListTable::FieldCount; ++f) {
            if (table.text(row, GameListTable::Field(f)).size() > GameListTable::MaxTextLength)
                std::abort();
        }
    }
    if (table.isOpen() && table.rowCount() > 0) {
        table.sort(GameListTable::Players, false, true);
        table.sort(GameListTable::Game_ID, false, false);
    }
    return 0;
}
