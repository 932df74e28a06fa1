#include "server/http/ConnectionTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "server/net/CallerLevels.h"

struct ConnectionTable::Connection
{
    int fd = -1;
    Clock::time_point deadline;
    Clock::time_point idleSince;
    bool busy = false;
    bool shutDown = false;
    // Since the reply was queued: what the peer had acknowledged at the last
    // sweep, and when that last grew. Stalled: nothing for the grace.
    bool answered = false;
    bool sampled = false;
    bool stalled = false;
    std::uint64_t acked = 0;
    Clock::time_point progressAt;
    std::string keys[LevelCount]; // empty: not counted at that level
};

ConnectionTable::ConnectionTable(const Limits &limits)
    : m_limits(limits)
    , m_sweeper([this] { sweep(); })
{ }

ConnectionTable::~ConnectionTable()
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

ConnectionTable::Connection *ConnectionTable::opened(int fd, const std::string &caller)
{
    const Clock::time_point now = Clock::now();
    auto *connection = new Connection;
    connection->fd = fd;
    connection->deadline = now + m_limits.requestTimeout;
    connection->idleSince = now;
    if (!caller.empty()) {
        connection->keys[Address] = caller;
        connection->keys[Network] = CallerLevels::networkOf(caller);
        // An IPv4 site is its network again: counting it twice would change nothing.
        if (std::string site = CallerLevels::siteOf(caller); site != connection->keys[Network])
            connection->keys[Site] = std::move(site);
    }
    const int caps[LevelCount] = { m_limits.perAddress, m_limits.perNetwork, m_limits.perSite };

    const std::lock_guard lock(m_mutex);
    m_open.insert(connection);
    bool room = true;
    for (int level = 0; level < LevelCount && room; ++level) {
        const std::string &key = connection->keys[level];
        if (key.empty() || caps[level] <= 0)
            continue;
        const auto group = m_groups[level].find(key);
        room = group == m_groups[level].end() || makeRoom(group->second, caps[level]);
    }
    room = room && (m_limits.total <= 0 || makeRoom(m_counted, m_limits.total));
    if (!room) {
        shutDown(connection);
        return connection;
    }
    m_counted.insert(connection);
    for (int level = 0; level < LevelCount; ++level) {
        if (!connection->keys[level].empty())
            m_groups[level][connection->keys[level]].insert(connection);
    }
    return connection;
}

bool ConnectionTable::requestArrived(Connection *connection)
{
    const std::lock_guard lock(m_mutex);
    if (connection->shutDown)
        return false;
    connection->busy = true;
    connection->deadline = Clock::now() + m_limits.requestTimeout;
    return true;
}

void ConnectionTable::answered(Connection *connection)
{
    const Clock::time_point now = Clock::now();
    const std::lock_guard lock(m_mutex);
    if (!connection->busy)
        return; // the whole reply has gone already
    connection->answered = true;
    connection->sampled = false;
    connection->stalled = false;
    connection->progressAt = now;
}

void ConnectionTable::replying(Connection *connection, std::size_t bytes)
{
    if (m_limits.minSendRate <= 0)
        return;
    const auto sending = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(bytes) / m_limits.minSendRate));
    const std::lock_guard lock(m_mutex);
    connection->deadline = Clock::now() + m_limits.requestTimeout + sending;
}

void ConnectionTable::awaiting(Connection *connection, std::chrono::milliseconds wait)
{
    const std::lock_guard lock(m_mutex);
    connection->deadline = Clock::now() + m_limits.requestTimeout + wait;
}

void ConnectionTable::replied(Connection *connection)
{
    const Clock::time_point now = Clock::now();
    const std::lock_guard lock(m_mutex);
    connection->busy = false;
    connection->answered = false;
    connection->stalled = false;
    connection->idleSince = now;
    connection->deadline = now + m_limits.requestTimeout;
}

void ConnectionTable::closed(Connection *connection)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!connection->shutDown)
            shutDown(connection); // only uncounts: the library closes it anyway
        m_open.erase(connection);
    }
    delete connection;
}

void ConnectionTable::shutDown(Connection *connection)
{
    ::shutdown(connection->fd, SHUT_RDWR);
    connection->shutDown = true;
    m_counted.erase(connection);
    for (int level = 0; level < LevelCount; ++level) {
        const std::string &key = connection->keys[level];
        if (key.empty())
            continue;
        const auto group = m_groups[level].find(key);
        if (group == m_groups[level].end())
            continue;
        group->second.erase(connection);
        if (group->second.empty())
            m_groups[level].erase(group);
    }
}

void ConnectionTable::cutOff(Connection *connection)
{
    // The fd stays valid until then, since closed() comes first and needs this lock.
    if (connection->busy) {
        const linger reset { 1, 0 };
        setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    shutDown(connection);
}

bool ConnectionTable::makeRoom(std::unordered_set<Connection *> &group, int cap)
{
    const auto idleSince
        = [](const Connection *c) { return c->busy ? c->progressAt : c->idleSince; };
    while (group.size() >= std::size_t(cap)) {
        Connection *oldest = nullptr;
        for (Connection *candidate : group) {
            if ((!candidate->busy || candidate->stalled)
                && (!oldest || idleSince(candidate) < idleSince(oldest)))
                oldest = candidate;
        }
        if (!oldest)
            return false;
        // May erase the group itself when it was the last: check before the loop goes on.
        const bool last = group.size() == 1;
        cutOff(oldest);
        if (last)
            return true;
    }
    return true;
}

void ConnectionTable::sweep()
{
    // A tenth of the limit late at most, and never a busy loop.
    const auto period = std::clamp(m_limits.requestTimeout / 10, std::chrono::milliseconds(20),
        std::chrono::milliseconds(500));
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, period, [this] { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (Connection *connection : m_open) {
            if (connection->shutDown)
                continue;
            // A reply still queued goes too: the close resets the connection
            // instead of leaving the kernel to trickle the rest out.
            if (now >= connection->deadline)
                cutOff(connection);
            else if (connection->busy && connection->answered)
                watchProgress(connection, now);
        }
    }
}

void ConnectionTable::watchProgress(Connection *connection, Clock::time_point now)
{
    // What the peer has acknowledged grows as it reads; a peer that reads
    // nothing leaves it where its window ended.
    tcp_info info {};
    socklen_t size = sizeof info;
    if (getsockopt(connection->fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0
        || size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return;
    if (!connection->sampled || info.tcpi_bytes_acked != connection->acked) {
        if (connection->sampled)
            connection->progressAt = now;
        connection->sampled = true;
        connection->acked = info.tcpi_bytes_acked;
        connection->stalled = false;
    } else if (now - connection->progressAt >= m_limits.stallGrace) {
        connection->stalled = true;
    }
}
