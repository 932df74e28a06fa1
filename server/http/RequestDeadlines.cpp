#include "RequestDeadlines.h"

#include <algorithm>
#include <vector>

#include <sys/socket.h>

struct RequestDeadlines::Connection
{
    int fd = -1;
    Clock::time_point deadline = Clock::time_point::max();
    bool shutDown = false;
};

RequestDeadlines::RequestDeadlines(std::chrono::milliseconds limit)
    : m_limit(limit)
    , m_sweeper([this] { sweep(); })
{ }

RequestDeadlines::~RequestDeadlines()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_sweeper.join();
    for (Connection *connection : m_open)
        delete connection;
}

RequestDeadlines::Connection *RequestDeadlines::opened(int fd)
{
    auto *connection = new Connection { fd, Clock::now() + m_limit };
    const std::lock_guard lock(m_mutex);
    m_open.insert(connection);
    return connection;
}

void RequestDeadlines::requestArrived(Connection *connection)
{
    const std::lock_guard lock(m_mutex);
    connection->deadline = Clock::time_point::max();
}

void RequestDeadlines::replied(Connection *connection)
{
    const std::lock_guard lock(m_mutex);
    connection->deadline = Clock::now() + m_limit;
}

void RequestDeadlines::closed(Connection *connection)
{
    {
        const std::lock_guard lock(m_mutex);
        m_open.erase(connection);
    }
    delete connection;
}

void RequestDeadlines::sweep()
{
    // A tenth of the limit late at most, and never a busy loop.
    const auto period
        = std::clamp(m_limit / 10, std::chrono::milliseconds(20), std::chrono::milliseconds(500));
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, period, [this] { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (Connection *connection : m_open) {
            if (!connection->shutDown && now >= connection->deadline) {
                // The library sees the end of the stream and closes the
                // connection in its own thread; the fd stays valid until then,
                // since closed() comes first and needs this lock.
                ::shutdown(connection->fd, SHUT_RDWR);
                connection->shutDown = true;
            }
        }
    }
}
