#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// One registered game as the SQLite store keeps it. Times are wall-clock
// milliseconds since the epoch, so that they stay meaningful across restarts.
struct GameRecord
{
    std::int64_t id = 0;
    std::string address; // where the game runs, as given by the host
    std::string description; // already made safe for the list
    bool hasPassword = false;
    int players = 1; // the host counts, and each caller that joined once
    std::string token;
    std::string owner; // the caller address that registered it
    std::string network; // the owner's /24 or /64; not stored, follows from owner
    std::string site; // the owner's /24 or /48; likewise
    std::int64_t createdMs = 0;
    std::int64_t lastSeenMs = 0;
    std::set<std::string> joined; // players (CallerLevels::playerOf) counted in players
    std::map<std::string, int> playersPerSite; // not stored, follows from joined
    std::int64_t keepAliveDueMs = 0; // the game's keep-alive budget; not stored
    // The port checked first (0: none yet) and when the last check was
    // made; not stored, so a restart forgets them as it does the budget.
    std::uint16_t checkedPort = 0;
    std::int64_t portCheckedMs = 0;
};
