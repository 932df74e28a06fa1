#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Every setting of the lobby service with its default, in one place.
struct LobbySettings
{
    std::string listenAddress = "127.0.0.1";
    // The client's built-in lobby address points at this port.
    int port = 8661;
    // ":memory:" keeps nothing across restarts.
    std::string databasePath = "skarnel-lobby.db";
    // A registration not refreshed for this long is dropped.
    std::chrono::seconds expiry { 90 };
    // The title of the newest client; clients with another title are told to update.
    std::string versionTitle = "SkarnelNet v.1.3";

    // Limits against abuse; 0 switches a limit off.
    int maxGamesPerAddress = 5;
    int maxGames = 10000;
    double requestsPerSecond = 5.0;
    double requestBurst = 30.0;
    std::size_t maxQueryLength = 1024;

    int threads = 8;
};
