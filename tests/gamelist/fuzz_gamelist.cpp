// libFuzzer harness for the list reply parser: any bytes must parse without a
// crash or hang; a failure may only be the Game_ID conversion, and it comes
// with the failed record as the last row; no row holds more records than the
// reply has marks, no more rows than the cap, and no address is longer than
// the list keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "gamelist/GameListReply.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedGameList parsed = GameListReply::parse(reply);
    const qsizetype marks = QString::fromUtf8(reply).count(QStringLiteral("<BR>"));
    check(qsizetype(parsed.rows.size()) <= marks);
    check(parsed.rows.size() <= GameListReply::MaxRows);
    check(
        !parsed.rowsDropped || (parsed.rows.size() == GameListReply::MaxRows && !parsed.badGameId));
    if (parsed.badGameId) {
        check(!parsed.rows.empty());
        const GameRow &failed = parsed.rows.back();
        check(!failed.gameId && failed.players.isEmpty() && failed.description.isEmpty());
    }
    for (const GameRow &row : parsed.rows) {
        check(row.address.size() <= GameRow::MaxAddressLength);
        check(row.ping.status == PingResult::Status::NotMeasured);
        check(!row.description.contains(QLatin1String("<BR>")));
    }
    return 0;
}
