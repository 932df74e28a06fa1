#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

// One scripted answer of the fake lobby.
struct ScriptedReply
{
    QByteArray bytes; // written once the request has been read
    bool keepOpen = false; // keep the connection for the next request
    std::chrono::milliseconds delay { 0 }; // wait before answering
    bool stall = false; // never answer; wait until the client gives up
    bool reset = false; // abort the connection (RST) instead of answering

    // "HTTP/1.0 200 OK" with Content-Length, optionally asking for keep-alive.
    static ScriptedReply ok(const QByteArray &body, bool keepAlive = false);
    static ScriptedReply raw(const QByteArray &bytes, bool keepOpen = false);
};

// A real TCP server on 127.0.0.1 (ephemeral port) that plays the lobby: it
// records the bytes of every request and answers with canned bytes. It serves
// from its own thread, so a client that blocks the test's thread still gets
// its answer. Replies come from the queue first, else from the route of the
// requested endpoint ("send_list.php"), else a 404.
class ScriptedLobby final
{
public:
    ScriptedLobby();
    ~ScriptedLobby();
    ScriptedLobby(const ScriptedLobby &) = delete;
    ScriptedLobby &operator=(const ScriptedLobby &) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/skarnel/"

    void enqueue(const ScriptedReply &reply);
    void setRoute(const QString &endpoint, const ScriptedReply &reply);
    void setRouteBody(const QString &endpoint, const QByteArray &body);

    QList<QByteArray> requests() const;
    // The request targets in order, e.g. "/skarnel/ip.php".
    QStringList targets() const;
    // The endpoint files requested, in order, e.g. "ip.php".
    QStringList endpoints() const;
    int connections() const { return m_connections.load(); }
    // Connections the lobby has closed on its side.
    int closedConnections() const { return m_closed.load(); }
    void clearRecords();

private:
    void serve();
    void serveConnection(qintptr fd);
    ScriptedReply replyFor(const QByteArray &request);
    bool waitReadable(qintptr fd, int timeoutMs) const;

    // Sockets: descriptors on Linux (ScriptedLobby.cpp), Windows Sockets
    // handles on Windows (ScriptedLobby_win.cpp).
    qintptr m_listenFd = -1;
    qintptr m_wakeFd = -1; // Linux: an eventfd that wakes the serving thread
    quint16 m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_connections { 0 };
    std::atomic<int> m_closed { 0 };
    mutable std::mutex m_mutex;
    std::deque<ScriptedReply> m_queue;
    QMap<QString, ScriptedReply> m_routes;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};

// A port on 127.0.0.1 with nothing listening on it: connecting is refused.
quint16 unusedLoopbackPort();

// The endpoint file of a request target: "/skarnel/add_game.php?x=1" -> "add_game.php".
QString endpointOf(const QString &target);
