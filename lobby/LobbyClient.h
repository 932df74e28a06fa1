#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "lobby/HttpReplyReader.h"
#include "lobby/LobbyFailure.h"

// Bounds on how long one request may take.
struct LobbyTimeouts
{
    std::chrono::milliseconds connect { 10000 };
    // The longest gap between two arrivals of data once connected.
    std::chrono::milliseconds read { 10000 };
    // The whole request, from connecting to the reply's last byte: a lobby
    // that drips its reply, or sends headers, trailers or a refused body
    // without end, holds a request no longer than this.
    std::chrono::milliseconds total { 30000 };
};

// What one request brought: the reply body, or why it failed.
struct LobbyResult
{
    QByteArray body;
    std::optional<LobbyFailure> failure;

    bool succeeded() const { return !failure.has_value(); }
};

// The program's one HTTP client for the lobby web service, driven by the
// event loop of the thread it lives in: HTTP/1.0 GET requests with the exact
// headers the lobby expects, cookies kept in memory for the life of the
// object, and a connection reused only while the lobby asks for keep-alive
// ("Connection" or "Proxy-Connection"). An https:// lobby is reached over
// TLS, its certificate always verified.
//
// Requests of the shared lane never overlap: they are served one after another
// in the order they were asked for, so each keeps its place in its sequence.
// A request that must not wait behind them (a hosted game's keep-alive, due
// at its time whatever the list request ahead of it does) takes its own lane:
// its own queue and its own connection, closed after each request. libcurl's
// multi-socket interface opens the connection (name look-up, connect
// time-out) on QSocketNotifiers and a QTimer; the request and the reply are
// this client's own bytes, read by HttpReplyReader.
//
// One request, phase by phase (every arrow is an event on the loop):
//
//   get() --queue--> startNext()            one at a time, never inside get()
//     |  connection kept, same host and port, not closed by the lobby?
//     |-- yes -----------------------------------------+
//     |-- no:  connect                                 |
//     |        libcurl CONNECT_ONLY on the multi handle: look-up, connect,
//     |        TLS; its sockets on notifiers, its timer a QTimer; bounded
//     |        by the connect time-out
//     |          fails --> fail(): connection dropped, handler gets the failure
//     v          done                                  |
//   exchange   <-----------------------------------------+
//     send     request bytes by curl_easy_send() on our own write notifier
//     receive  bytes by curl_easy_recv() on the read notifier into
//              HttpReplyReader; each wait bounded by the read time-out
//     done     cookies kept; the connection kept only if the reply allows it;
//              the handler runs (unless its context went), then the next job
//
// cancel() and closeConnection() act between or inside these phases: a
// cancelled running request drops its connection, and no handler runs.
class LobbyClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LobbyClient)

public:
    // The longest reply body taken; a longer one fails the request.
    static constexpr qsizetype MaxReplyBytes = HttpReplyReader::MaxBodyBytes;

    using Handler = std::function<void(const LobbyResult &)>;

    enum class Lane
    {
        Shared, // one after another on the kept connection
        Own, // beside the shared lane, on a connection of its own
    };

    explicit LobbyClient(LobbyTimeouts timeouts = {}, QObject *parent = nullptr);
    // Tests only: trusts the certificate authority in `testCaFile` instead of
    // the system's store.
    LobbyClient(LobbyTimeouts timeouts, const QString &testCaFile, QObject *parent = nullptr);
    ~LobbyClient() override;

    // Queues one GET for a full lobby address. `handler` runs on the event
    // loop once the reply has been read or the request has failed, never
    // inside this call, and not at all once `context` is gone or cancelled.
    void get(const QString &url, QObject *context, Handler handler, Lane lane = Lane::Shared);

    // Closes the shared lane's connection once the requests queued so far
    // have ended.
    void closeConnection();

    // Drops the requests of `context` in both lanes, also running ones (their
    // connections are closed); their handlers do not run.
    void cancel(QObject *context);

    // Whether a request is running or waiting, in either lane.
    bool isBusy() const;
    // How many requests of the shared lane run or wait ahead of the first one
    // of `context`; -1 when `context` has none there.
    int sharedQueuePosition(const QObject *context) const;
    // Whether the shared lane keeps a connection open for the next request.
    bool isConnected() const;

signals:
    // Every request has ended and nothing waits.
    void idle();

private:
    // The own lane: a client that shares this one's settings and cookies.
    explicit LobbyClient(LobbyClient &sharedWith);

    struct Impl;
    std::unique_ptr<Impl> d;
};
