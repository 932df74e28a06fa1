#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

// A deadline for each whole request: a connection that has not delivered a
// complete request head within `limit` of opening, or of its previous reply,
// is shut down, however it trickles its bytes. The HTTP library's own
// time-out only counts silence, so a byte every few seconds would hold a
// connection forever. Safe to call from any thread.
class RequestDeadlines final
{
public:
    explicit RequestDeadlines(std::chrono::milliseconds limit);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines &) = delete;
    RequestDeadlines &operator=(const RequestDeadlines &) = delete;

    struct Connection;
    // The fd must stay open until closed() is called for it.
    Connection *opened(int fd);
    void requestArrived(Connection *connection); // no deadline while it is answered
    void replied(Connection *connection); // the clock starts again for the next request
    void closed(Connection *connection);

private:
    using Clock = std::chrono::steady_clock;
    void sweep();

    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::unordered_set<Connection *> m_open;
    std::thread m_sweeper;
};
