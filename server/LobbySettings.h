#pragma once

#include "store/LobbyLimits.h"

#include <chrono>
#include <cstddef>
#include <string>

// Every setting of the lobby service with its default, in one place. The
// limits against abuse, with theirs, are in LobbyLimits.
struct LobbySettings
{
    std::string listenAddress = "127.0.0.1";
    // The client's built-in lobby address points at this port.
    int port = 8661;
    // ":memory:" keeps nothing across restarts.
    std::string databasePath = "skarnel-lobby.db";
    // Set: the games live in this Redis, shared with other nodes, and the
    // database is not used.
    std::string redis;
    // The longest wait for Redis: connecting, and each command.
    std::chrono::milliseconds redisTimeout { 1000 };
    // The title of the newest client; clients with another title are told to update.
    std::string versionTitle = "SkarnelNet v.1.3";

    LobbyLimits limits;
    std::size_t maxQueryLength = 1024;

    int threads = 8;
};
