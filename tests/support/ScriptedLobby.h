#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One scripted answer of the fake lobby.
struct ScriptedReply
{
    QByteArray bytes; // written once the request has been read
    bool keepOpen = false; // keep the connection for the next request
    std::chrono::milliseconds delay { 0 }; // wait before answering
    bool stall = false; // never answer; wait until the client gives up
    bool reset = false; // abort the connection (RST) instead of answering
    // Sent after `bytes` over and over until the client closes: endless
    // headers, trailers or bodies.
    QByteArray repeat;
    // Write one byte at a time with this gap between them (a lobby that drips).
    std::chrono::milliseconds dripInterval { 0 };

    // "HTTP/1.0 200 OK" with Content-Length, optionally asking for keep-alive.
    static ScriptedReply ok(const QByteArray &body, bool keepAlive = false);
    static ScriptedReply raw(const QByteArray &bytes, bool keepOpen = false);
};

// A real TCP server on 127.0.0.1 (ephemeral port) that plays the lobby: it
// records the bytes of every request and answers with canned bytes. It serves
// each connection from a thread of its own, so a client that blocks the
// test's thread still gets its answer and a second connection is served
// while the first one hangs. Replies come from the queue first, else from the route of the
// requested endpoint with its query ("check_game.php?game_id=19"), else from the route of the
// endpoint ("send_list.php"), else a 404.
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
    bool sendBytes(qintptr fd, QByteArrayView bytes, std::chrono::milliseconds dripInterval) const;

    // The platform's sockets (ScriptedLobby_posix.cpp, ScriptedLobby_win.cpp).
    bool waitReadable(qintptr fd, int timeoutMs) const;
    bool waitWritable(qintptr fd) const;
    bool pause(std::chrono::milliseconds duration) const; // false when stopping
    qintptr acceptConnection() const; // -1 when none came
    qint64 receive(qintptr fd, char *buffer, qint64 size) const; // <= 0: gone
    // Bytes sent, 0 when the socket's buffer is full, -1 when the client is gone.
    qint64 sendSome(qintptr fd, const char *data, qint64 size) const;
    void abortConnection(qintptr fd) const; // RST on close
    void closeConnection(qintptr fd) const;

    // Sockets: descriptors on Linux, Windows Sockets handles on Windows.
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
    std::mutex m_connectionThreadsMutex;
    std::vector<std::thread> m_connectionThreads;
};

// A port on 127.0.0.1 with nothing listening on it: connecting is refused.
quint16 unusedLoopbackPort();

// The endpoint file of a request target: "/skarnel/add_game.php?x=1" -> "add_game.php".
QString endpointOf(const QString &target);
