#include "ScriptedLobby.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

ScriptedReply ScriptedReply::ok(const QByteArray &body, bool keepAlive)
{
    QByteArray bytes = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n";
    if (keepAlive)
        bytes += "Connection: keep-alive\r\n";
    bytes += "\r\n" + body;
    ScriptedReply reply;
    reply.bytes = bytes;
    reply.keepOpen = keepAlive;
    return reply;
}

ScriptedReply ScriptedReply::raw(const QByteArray &bytes, bool keepOpen)
{
    ScriptedReply reply;
    reply.bytes = bytes;
    reply.keepOpen = keepOpen;
    return reply;
}

quint16 unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

QString endpointOf(const QString &target)
{
    QString path = target.section(QLatin1Char('?'), 0, 0);
    return path.section(QLatin1Char('/'), -1);
}

ScriptedLobby::ScriptedLobby()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_listenFd, 16) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("scripted lobby: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

ScriptedLobby::~ScriptedLobby()
{
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    for (std::thread &connection : m_connectionThreads)
        connection.join();
    ::close(m_wakeFd);
    ::close(m_listenFd);
}

QString ScriptedLobby::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/skarnel/").arg(m_port);
}

void ScriptedLobby::enqueue(const ScriptedReply &reply)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(reply);
}

void ScriptedLobby::setRoute(const QString &endpoint, const ScriptedReply &reply)
{
    std::lock_guard lock(m_mutex);
    m_routes.insert(endpoint, reply);
}

void ScriptedLobby::setRouteBody(const QString &endpoint, const QByteArray &body)
{
    setRoute(endpoint, ScriptedReply::ok(body));
}

QList<QByteArray> ScriptedLobby::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QStringList ScriptedLobby::targets() const
{
    QStringList result;
    for (const QByteArray &request : requests())
        result << QString::fromUtf8(request.split(' ').value(1));
    return result;
}

QStringList ScriptedLobby::endpoints() const
{
    QStringList result;
    for (const QString &target : targets())
        result << endpointOf(target);
    return result;
}

void ScriptedLobby::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_connections = 0;
    m_closed = 0;
}

bool ScriptedLobby::waitReadable(int fd, int timeoutMs) const
{
    pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
    const int ready = ::poll(fds, 2, timeoutMs);
    return ready > 0 && !m_stopping && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

// A client that stops reading must not keep the lobby from stopping.
bool ScriptedLobby::waitWritable(int fd) const
{
    pollfd fds[2] = { { fd, POLLOUT, 0 }, { m_wakeFd, POLLIN, 0 } };
    const int ready = ::poll(fds, 2, -1);
    return ready > 0 && !m_stopping && (fds[0].revents & POLLOUT);
}

// False when the lobby is stopping.
bool ScriptedLobby::pause(std::chrono::milliseconds duration) const
{
    pollfd wake { m_wakeFd, POLLIN, 0 };
    ::poll(&wake, 1, int(duration.count()));
    return !m_stopping;
}

// False once the client has gone or the lobby is stopping.
bool ScriptedLobby::sendBytes(
    int fd, QByteArrayView bytes, std::chrono::milliseconds dripInterval) const
{
    const qsizetype step = dripInterval.count() > 0 ? 1 : bytes.size();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (dripInterval.count() > 0 && !pause(dripInterval))
            return false;
        qsizetype end = std::min(bytes.size(), sent + step);
        while (sent < end) {
            if (!waitWritable(fd))
                return false;
            const ssize_t n
                = ::send(fd, bytes.data() + sent, size_t(end - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                return false;
            sent += n;
        }
    }
    return true;
}

ScriptedReply ScriptedLobby::replyFor(const QByteArray &request)
{
    std::lock_guard lock(m_mutex);
    m_requests << request;
    if (!m_queue.empty()) {
        ScriptedReply reply = m_queue.front();
        m_queue.pop_front();
        return reply;
    }
    const QString endpoint = endpointOf(QString::fromUtf8(request.split(' ').value(1)));
    if (m_routes.contains(endpoint))
        return m_routes.value(endpoint);
    return ScriptedReply::raw("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

void ScriptedLobby::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listenFd, -1))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_connectionThreadsMutex);
        m_connectionThreads.emplace_back([this, fd] {
            serveConnection(fd);
            ::close(fd);
            ++m_closed;
        });
    }
}

void ScriptedLobby::serveConnection(int fd)
{
    QByteArray pending;
    while (!m_stopping) {
        // Read one request: a GET has no body, so it ends at the empty line.
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) < 0) {
            if (!waitReadable(fd, -1))
                return;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            pending.append(buffer, got);
        }
        const QByteArray request = pending.left(end + 4);
        pending.remove(0, end + 4);
        const ScriptedReply reply = replyFor(request);

        if (reply.stall) {
            // Answer nothing; return once the client closes or the server stops.
            while (waitReadable(fd, -1)) {
                char buffer[256];
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    return;
            }
            return;
        }
        if (reply.delay.count() > 0 && !pause(reply.delay))
            return;
        if (reply.reset) {
            linger abort { 1, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
        if (!sendBytes(fd, reply.bytes, reply.dripInterval))
            return;
        if (!reply.repeat.isEmpty()) {
            while (sendBytes(fd, reply.repeat, reply.dripInterval)) { }
            return;
        }
        if (!reply.keepOpen)
            return;
    }
}
