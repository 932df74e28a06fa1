#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Every open connection, with two jobs that need the same bookkeeping.
//
// Slots: connections are capped in all, per caller address, per network (an
// IPv4 /24 or IPv6 /64) and per site (an IPv6 /48). A newcomer over a cap
// takes the place of the oldest idle connection within that cap (one waiting
// for a request), so that whoever fills the slots with idle connections
// cannot shut anyone else out; only when every one there is busy is the
// newcomer turned away. A connection whose reply is queued but whose peer
// has taken none of it for `stallGrace` counts as idle here too: a caller
// who sends whole requests and never reads cannot hold the slots either.
// A connection turned away or shut down runs no request that reaches it.
//
// Deadlines: a connection that has not delivered a complete request head
// within `requestTimeout` of opening, or of its previous reply, is shut down,
// however it trickles its bytes; so is one whose reply is not sent within
// `requestTimeout` plus its size at `minSendRate`, however slowly it reads. The
// HTTP library's own time-out only counts silence, so a byte every few
// seconds would hold a connection forever.
//
// A connection is shut down, never closed here: the library sees the end of
// the stream and closes it in its own thread. Safe to call from any thread.
class ConnectionTable final
{
public:
    struct Limits
    {
        int total = 0;
        // 0: no limit.
        int perAddress = 0;
        int perNetwork = 0;
        int perSite = 0;
        std::chrono::milliseconds requestTimeout { 5000 };
        double minSendRate = 0; // bytes per second; 0: the reply shares the request's time
        std::chrono::milliseconds stallGrace { 1000 };
    };

    explicit ConnectionTable(const Limits &limits);
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable &) = delete;
    ConnectionTable &operator=(const ConnectionTable &) = delete;

    struct Connection;
    // The fd must stay open until closed() is called for it. caller: the
    // peer's address, or empty for a peer whose callers are counted
    // elsewhere (a trusted proxy): then only the total applies.
    Connection *opened(int fd, const std::string &caller);
    // Busy from now on; false when the connection is shut down already
    // (turned away, or overdue), so that its request must not run.
    bool requestArrived(Connection *connection);
    void replying(Connection *connection, std::size_t bytes); // the reply's size sets its time
    // The request waits for work bounded by `wait` (a port check): its reply may come that much
    // later.
    void awaiting(Connection *connection, std::chrono::milliseconds wait);
    // The reply is queued: from now on the peer must take some of it now and then.
    void answered(Connection *connection);
    void replied(Connection *connection); // idle again; the clock starts for the next request
    void closed(Connection *connection);

private:
    using Clock = std::chrono::steady_clock;
    enum Level
    {
        Address,
        Network,
        Site,
        LevelCount,
    };

    void sweep();
    // All expect m_mutex held.
    void shutDown(Connection *connection);
    // A busy connection's reply is reset rather than trickled out by the kernel.
    void cutOff(Connection *connection);
    void watchProgress(Connection *connection, Clock::time_point now);
    // Makes room for the newcomer under one cap; false when everyone there is busy.
    bool makeRoom(std::unordered_set<Connection *> &group, int cap);

    const Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::unordered_set<Connection *> m_open;
    // The counted connections (not yet shut down) in all and per key of each level.
    std::unordered_set<Connection *> m_counted;
    std::unordered_map<std::string, std::unordered_set<Connection *>> m_groups[LevelCount];
    std::thread m_sweeper;
};
