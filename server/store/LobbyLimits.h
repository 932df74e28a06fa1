#pragma once

#include <chrono>

// The limits a store enforces, atomically with the change they guard; 0
// switches a limit off. Callers are counted at the levels an allocation has
// (net/CallerLevels.h): the address, the network (an IPv4 /24 or IPv6 /64) and, for
// IPv6, the site (the /48 a customer is given).
//
// The defaults keep a LAN party behind one public address working: some 60
// players there host up to about a dozen games, send a keep-alive every 30 s
// per hosted game and refresh their lists together when a round ends. The
// network limits are twice the address ones, so a party shares its /24 with
// neighbours, yet filling the lobby takes hundreds of networks, not one. A
// site gets twice a network's share: a household with a few /64s (wired,
// guest, a VPN) plays as freely as one LAN, yet a /48's 65,536 networks count
// as two.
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
    // A keep-alive with the game's token is charged to the game, not to its
    // network, so that neighbours cannot use up an honest host's requests: a
    // few at once, then one per interval (clients send one every 30 s).
    std::chrono::milliseconds keepAliveInterval { std::chrono::seconds(5) };
    int keepAliveBurst = 3;
    // Port checks, on top of a keep-alive's charge to the game: one a
    // minute per game, and a few a minute per network, whatever its games.
    std::chrono::milliseconds portCheckInterval { std::chrono::minutes(1) };
    int portChecksPerNetwork = 4;

    // A site's live games; and the players that one site's callers add to
    // any one game, so that a household cannot look like a crowd.
    int maxGamesPerSite() const { return 2 * maxGamesPerNetwork; }
    int maxPlayersPerSite() const { return 2 * maxGamesPerNetwork; }
};
