#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "Version.h"
#include "server/store/LobbyLimits.h"

// Every setting of the lobby service with its default, in one place. The
// limits against abuse, with theirs, are in LobbyLimits.
struct ServerOptions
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
    std::string versionTitle = ApplicationTitle;

    LobbyLimits limits;
    std::size_t maxQueryLength = 1024;

    // Connections: in all, from one caller address, and from one network (an
    // IPv4 /24 or IPv6 /64; an IPv6 /48 gets twice as many); 0: no limit. A
    // newcomer over a cap takes the place of the oldest idle connection there,
    // so only connections being answered at that moment block it: a LAN party
    // of 60 behind one address refreshing at once stays well within. A /24 is
    // often a provider's shared pool or a campus, where many unrelated players
    // call at once; still no network holds more than a sixteenth of the table.
    int maxConnections = 4000;
    int maxConnectionsPerAddress = 32;
    int maxConnectionsPerNetwork = 256;
    // Time a connection has for a whole request, from its opening or from the
    // previous reply, and for answering it.
    std::chrono::milliseconds requestTimeout { 5000 };
    // A reply may take longer by its size at this rate (bytes per second):
    // the full list (some 700 KB) goes to a 300 kbit/s line within 25 s.
    double minSendRate = 32 * 1024;
    // The request line and headers together; a connection needs no more.
    std::size_t maxRequestSize = 16384;
    // Reverse proxies (addresses or address/prefix) whose X-Forwarded-For
    // names the caller; nobody else's is believed.
    std::vector<std::string> trustedProxies;

    // Checks of a hosted game's port from here (check_port.php): on unless
    // turned off; each connect's bound; how many may be in flight at once;
    // and, for tests only, whether addresses the internet cannot reach
    // (loopback, private, link-local) may be checked.
    bool portChecks = true;
    std::chrono::milliseconds portCheckTimeout { 3000 };
    int maxPortChecks = 64;
    bool portCheckAnyAddress = false;

    // Event loop threads; each holds any number of connections.
    int threads = 2;

    // For the operator: a ban file read at start and on SIGHUP (empty: none),
    // the addresses (or address/prefix) that may read /metrics and unlist
    // games, and how long the owner of an unlisted game may not register.
    std::string banFile;
    std::vector<std::string> metricsFrom { "127.0.0.0/8", "::1" };
    std::chrono::seconds unlistHold { 3600 };
};
