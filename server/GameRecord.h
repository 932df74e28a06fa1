#pragma once

#include <cstdint>
#include <string>

// One registered game as the lobby keeps it. Times are wall-clock
// milliseconds since the epoch, so that they stay meaningful across restarts.
struct GameRecord
{
    std::int64_t id = 0;
    std::string address; // where the game runs, as given by the host
    std::string description; // already made safe for the list
    bool hasPassword = false;
    int players = 1; // the host counts
    std::string token;
    std::string owner; // the caller address that registered it
    std::int64_t createdMs = 0;
    std::int64_t lastSeenMs = 0;
};
