/*
 * Plays the HTTP side of the fake lobby. One serving thread accepts connections and gives each its
 * own thread, which reads GET requests up to their blank line and records them under m_mutex.
 * replyFor picks the reply, and the reply's fields then choose between stalling, delaying,
 * resetting, writing once, repeating without end, or keeping the connection for the next request.
 * The waits go through the platform helpers, which return false once m_stopping is set, so each
 * loop ends when the destructor stops the lobby.
 */
#include "tests/support/ScriptedLobby.h"

// What the scripted lobby does on every platform; its sockets are in
// ScriptedLobby_posix.cpp and ScriptedLobby_win.cpp.

#include <algorithm>

// Content-Length lets the client find the end of the body even when keep-alive leaves the
// connection open; a body "abc" gives "Content-Length: 3".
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

QString endpointOf(const QString &target)
{
    // The query is dropped before the last path segment is taken: "/skarnel/ip.php?x=1" gives
    // "ip.php", and a target ending in '/' gives an empty endpoint.
    QString path = target.section(QLatin1Char('?'), 0, 0);
    return path.section(QLatin1Char('/'), -1);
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
    // The target is the second space-separated word of the request line; a request with no space
    // yields an empty target.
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

// Clears the records and both counters but not the queue or the routes, so the scripted answers
// stay in place.
void ScriptedLobby::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_connections = 0;
    m_closed = 0;
}

// False once the client has gone or the lobby is stopping.
bool ScriptedLobby::sendBytes(
    qintptr fd, QByteArrayView bytes, std::chrono::milliseconds dripInterval) const
{
    // With a drip interval the bytes go out one per pause, otherwise as one chunk. Either may take
    // several sendSome calls, because it returns 0 while the socket's buffer is full.
    const qsizetype step = dripInterval.count() > 0 ? 1 : bytes.size();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (dripInterval.count() > 0 && !pause(dripInterval))
            return false;
        const qsizetype end = std::min(bytes.size(), sent + step);
        while (sent < end) {
            // A client that stops reading must not keep the lobby from stopping.
            if (!waitWritable(fd))
                return false;
            const qint64 n = sendSome(fd, bytes.data() + sent, end - sent);
            if (n < 0)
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
    // A queued reply is taken before any route, whatever the endpoint, and the request has already
    // been recorded.
    if (!m_queue.empty()) {
        ScriptedReply reply = m_queue.front();
        m_queue.pop_front();
        return reply;
    }
    const QString target = QString::fromUtf8(request.split(' ').value(1));
    const QString endpoint = endpointOf(target);
    // A route for the endpoint with this very query wins.
    const QString withQuery = target.mid(target.indexOf(endpoint + u'?'));
    if (target.contains(endpoint + u'?') && m_routes.contains(withQuery))
        return m_routes.value(withQuery);
    if (m_routes.contains(endpoint))
        return m_routes.value(endpoint);
    // Neither queued nor routed: an empty 404, and keepOpen stays false, so the connection then
    // closes.
    return ScriptedReply::raw("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

void ScriptedLobby::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listenFd, -1))
            continue;
        const qintptr fd = acceptConnection();
        if (fd < 0)
            continue;
        // Counted before its thread starts, while m_closed grows only after closeConnection, so
        // the two counts match once every connection thread has ended.
        ++m_connections;
        std::lock_guard lock(m_connectionThreadsMutex);
        m_connectionThreads.emplace_back([this, fd] {
            serveConnection(fd);
            closeConnection(fd);
            ++m_closed;
        });
    }
}

void ScriptedLobby::serveConnection(qintptr fd)
{
    QByteArray pending;
    while (!m_stopping) {
        // Read one request: a GET has no body, so it ends at the empty line.
        qsizetype end;
        // Bytes past the blank line stay in pending as the start of the next request on a kept
        // connection.
        while ((end = pending.indexOf("\r\n\r\n")) < 0) {
            if (!waitReadable(fd, -1))
                return;
            char buffer[4096];
            const qint64 got = receive(fd, buffer, sizeof buffer);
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
                if (receive(fd, buffer, sizeof buffer) <= 0)
                    return;
            }
            return;
        }
        if (reply.delay.count() > 0 && !pause(reply.delay))
            return;
        // Checked after the delay. abortConnection only sets the socket up; the RST goes out when
        // the thread's closeConnection runs.
        if (reply.reset) {
            abortConnection(fd);
            return;
        }
        if (!sendBytes(fd, reply.bytes, reply.dripInterval))
            return;
        if (!reply.repeat.isEmpty()) {
            // The repeat ends only when sending fails, that is, when the client has gone or the
            // lobby is stopping.
            while (sendBytes(fd, reply.repeat, reply.dripInterval)) { }
            return;
        }
        if (!reply.keepOpen)
            return;
    }
}
