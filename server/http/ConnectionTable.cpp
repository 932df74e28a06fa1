#include "server/http/ConnectionTable.h"

#include <algorithm>

#include <sys/socket.h>

#include "server/LobbyText.h"

struct ConnectionTable::Connection
{
    int fd = -1;
    Clock::time_point deadline;
    Clock::time_point idleSince;
    bool busy = false;
    bool shutDown = false;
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
        connection->keys[Network] = LobbyText::networkOf(caller);
        // An IPv4 site is its network again: counting it twice would change nothing.
        if (std::string site = LobbyText::siteOf(caller); site != connection->keys[Network])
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

void ConnectionTable::requestArrived(Connection *connection)
{
    const std::lock_guard lock(m_mutex);
    connection->busy = true;
    connection->deadline = Clock::now() + m_limits.requestTimeout;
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

void ConnectionTable::replied(Connection *connection)
{
    const Clock::time_point now = Clock::now();
    const std::lock_guard lock(m_mutex);
    connection->busy = false;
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

bool ConnectionTable::makeRoom(std::unordered_set<Connection *> &group, int cap)
{
    while (group.size() >= std::size_t(cap)) {
        Connection *oldest = nullptr;
        for (Connection *candidate : group) {
            if (!candidate->busy && (!oldest || candidate->idleSince < oldest->idleSince))
                oldest = candidate;
        }
        if (!oldest)
            return false;
        // May erase the group itself when it was the last: check before the loop goes on.
        const bool last = group.size() == 1;
        shutDown(oldest);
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
            if (connection->shutDown || now < connection->deadline)
                continue;
            // A reply still queued goes too: the close resets the connection
            // instead of leaving the kernel to trickle the rest out. The fd
            // stays valid until then, since closed() comes first and needs this lock.
            if (connection->busy) {
                const linger reset { 1, 0 };
                setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            shutDown(connection);
        }
    }
}
