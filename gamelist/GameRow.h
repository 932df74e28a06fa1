#pragma once

#include <optional>

#include <QString>

#include "probe/PingResult.h"

// One game as the lobby lists it. Texts are kept as received; the model makes
// the cell texts from them.
struct GameRow
{
    // Cut to MaxAddressLength when read: the host is pinged and joined by the
    // text the list shows.
    QString address;
    PingResult ping;
    std::optional<qint32> gameId; // no value when the lobby sent an empty id
    QString players;
    bool hasPassword = false;
    QString description; // whole; a cell shows its first characters only

    static constexpr int MaxAddressLength = 20;

    friend bool operator==(const GameRow &, const GameRow &) = default;
};
