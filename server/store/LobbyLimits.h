#pragma once

#include <chrono>

// The limits a store enforces, atomically with the change they guard; 0
// switches a limit off. A network is an IPv4 /24 or an IPv6 /64.
//
// The defaults keep a LAN party behind one public address working: some 60
// players there host up to about a dozen games, send a keep-alive every 30 s
// per hosted game and refresh their lists together when a round ends. The
// network limits are twice the address ones, so a party shares its /24 with
// neighbours, yet filling the lobby takes hundreds of networks, not one.
struct LobbyLimits
{
    std::chrono::milliseconds expiry { std::chrono::seconds(90) };
    int maxGames = 10000;
    int maxGamesPerAddress = 16;
    int maxGamesPerNetwork = 32;
    double requestsPerSecond = 10.0;
    double requestBurst = 100.0;
    double networkRequestsPerSecond = 30.0;
    double networkRequestBurst = 300.0;
};
