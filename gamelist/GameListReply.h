#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "gamelist/GameRow.h"

// The lobby's list reply read into rows, one per record, in reply order. No
// ping has been measured for any of them yet.
struct ParsedGameList
{
    std::vector<GameRow> rows;
    // The game id as sent, when a record's id is no integer. Reading stops
    // there: rows holds the records before it and, last, the failed record
    // with only its address, as the list has always shown it.
    std::optional<QString> badGameId;
    // The reply held more records than MaxRows; the ones after it were dropped.
    bool rowsDropped = false;
};

namespace GameListReply {

// The lobby lists at most 10,000 games; twice that leaves a margin for a
// bigger lobby while a reply of nothing but record marks (2 million of them
// fit in the largest reply) stays a list the window holds and pings at ease.
// Reading stops at the cap, so a reply costs at most this many rows of work.
inline constexpr std::size_t MaxRows = 20000;

// A record is "address id players flag description<BR>": the first four parts
// each end at the next space of the whole remaining reply, even past a
// "<BR>", so a short record borrows its missing parts from the next one. The
// flag "1" (exactly) means a password. Text after the last "<BR>" is ignored.
ParsedGameList parse(QStringView reply);

// The reply bytes read as UTF-8, as every lobby reply; malformed bytes show as
// replacement characters and never fail.
ParsedGameList parse(const QByteArray &reply);

} // namespace GameListReply
