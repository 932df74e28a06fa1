#include "ScriptedLobby.h"

// What the scripted lobby does on every platform; its sockets are in
// ScriptedLobby_posix.cpp and ScriptedLobby_win.cpp.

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
