#pragma once

#include "LobbyError.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

// Bounds on how long one request may block the caller.
struct LobbyTimeouts
{
    std::chrono::milliseconds connect{10000};
    // The longest gap between two arrivals of data once connected.
    std::chrono::milliseconds read{10000};
};

// The program's one HTTP client for the lobby web service: blocking HTTP/1.0
// GET requests with the exact headers the lobby expects, cookies kept in memory
// for the life of the object, and a connection reused only while the lobby asks
// for keep-alive ("Connection" or "Proxy-Connection"). libcurl opens the
// connection; the request and the reply are this client's own bytes, read by
// HttpReplyReader. An https:// lobby is reached over TLS, its certificate
// always verified. Not thread-safe; use it from one thread.
class LobbyClient final
{
public:
    static constexpr qsizetype MaxReplyBytes = 8 * 1024 * 1024;

    // testCaFile: tests only; trusts that certificate authority file instead
    // of the system's store.
    explicit LobbyClient(LobbyTimeouts timeouts = {}, const QString &testCaFile = {});
    ~LobbyClient();
    LobbyClient(const LobbyClient &) = delete;
    LobbyClient &operator=(const LobbyClient &) = delete;

    // Sends one GET for a full lobby address and returns the reply body.
    // Throws LobbyError with the message the user is to see.
    QByteArray LobbyGet(const QString &url);

    // Closes the connection if one is open.
    void LobbyDisconnect();

    // Whether a connection is being kept open for the next request.
    bool isConnected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
