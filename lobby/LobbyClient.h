#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "lobby/HttpReplyReader.h"
#include "lobby/LobbyExchange.h"

class LobbyCookieJar;
class LobbyQueue;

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
// a second queue of the same kind with a connection of its own, closed after
// each request. Both lanes share the cookies.
//
//   LobbyClient        the two lanes, cancel, queue positions, idle()
//     LobbyQueue       one lane: its requests one after another
//       LobbyConnection  one exchange at a time: connect, request bytes,
//                        the reply through HttpReplyReader, the time-outs
//         CurlMultiSocket  libcurl's multi-socket interface on
//                          QSocketNotifiers and a QTimer (connecting only)
//
// cancel() and closeConnection() act between or inside the phases of a
// request: a cancelled running request drops its connection, and no handler
// runs.
class LobbyClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LobbyClient)

public:
    // The longest reply body taken; a longer one fails the request.
    static constexpr qsizetype MaxReplyBytes = HttpReplyReader::MaxBodyBytes;

    using Handler = LobbyHandler;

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
    void laneDrained();

    const std::unique_ptr<LobbyCookieJar> m_cookies; // outlives both lanes
    const std::unique_ptr<LobbyQueue> m_shared;
    const std::unique_ptr<LobbyQueue> m_own;
};
