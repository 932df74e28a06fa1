#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "lobby/CurlMultiSocket.h"
#include "lobby/HttpReplyReader.h"
#include "lobby/LobbyExchange.h"
#include "lobby/LobbyTarget.h"

class LobbyCookieJar;

// One connection to a lobby and the exchanges on it, one at a time:
//
//   exchange() --> connection kept, same host and port, not closed by the lobby?
//     |-- yes -----------------------------------------+
//     |-- no:  connect                                 |
//     |        libcurl CONNECT_ONLY through CurlMultiSocket: look-up, connect,
//     |        TLS; bounded by the connect time-out
//     |          fails --> the connection is dropped, `done` gets the failure
//     v          done                                  |
//   send     <-----------------------------------------+
//            request bytes by curl_easy_send() on our own write notifier
//   receive  bytes by curl_easy_recv() on the read notifier into
//            HttpReplyReader; each wait bounded by the read time-out
//   done     cookies kept; the connection kept only if the reply allows it;
//            then `done` runs
//
// The whole exchange is bounded by the total time-out. The request and the
// reply are this class's own bytes; libcurl only opens the connection.
class LobbyConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LobbyConnection)

public:
    // `caFile` empty: the system's certificate store. `cookies` outlives this.
    LobbyConnection(LobbyTimeouts timeouts, QByteArray caFile, LobbyCookieJar &cookies,
        QObject *parent = nullptr);
    ~LobbyConnection() override;

    // Starts one exchange for a full lobby address; none may be running.
    // `done` runs once at its end, and may start the next one.
    void exchange(const QString &url, LobbyHandler done);
    // Ends the running exchange, if any, without running its `done`, and
    // drops the connection.
    void abort();
    // Drops the connection kept for the next exchange.
    void close();

    bool isExchanging() const { return bool(m_done); }
    // Whether a connection is open, kept or in use.
    bool isOpen() const { return m_connected; }

private:
    void finished(CURL *easy, CURLcode result);
    bool reusable() const;
    void beginConnecting();
    void connectDone(CURLcode code);
    void beginSending();
    void trySend();
    void tryReceive();
    void armReadTimer();
    void completeReply();
    void fail(const LobbyFailure &failure);
    void finish(const LobbyResult &result);
    void stopExchange();
    curl_socket_t socket() const;

    struct EasyDeleter
    {
        void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
    };

    const LobbyTimeouts m_timeouts;
    const QByteArray m_caFile;
    LobbyCookieJar &m_cookies;
    CurlMultiSocket m_curl;

    // The connection: a CONNECT_ONLY transfer that stays in the multi handle
    // for as long as the connection is used.
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    bool m_connected = false;
    LobbyTarget m_connectedTo;

    // The running exchange.
    LobbyHandler m_done;
    LobbyTarget m_target;
    QByteArray m_request;
    qsizetype m_sent = 0;
    std::unique_ptr<HttpReplyReader> m_reader;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_readTimer;
    QTimer m_deadlineTimer;
};
