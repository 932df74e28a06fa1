#pragma once

#include <QByteArray>

#include "common/UniqueFd.h"

// One TCP connection to a loopback server from a chosen loopback address,
// written and read byte for byte. Each 127.x.y.z is another caller to the
// server. From an IPv6 address it connects to ::1, which needs a network
// namespace where that address is routed into lo (PrivateLoopback.h).
// Blocking with bounded waits; the socket closes with the object.
class RawConnection final
{
public:
    // receiveBuffer > 0: the socket's receive buffer, so small that the
    // server can only send as fast as this side reads.
    RawConnection(const char *fromAddress, quint16 port, int receiveBuffer = 0);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool isConnected() const { return m_fd.isValid(); }
    // False once the server has closed or reset the connection.
    bool send(const QByteArray &bytes);
    void shutdownWrite();
    // Closes with a reset at once, as a caller that gives up does.
    void reset();

    // Reads at most `bytes` of what has arrived, waiting up to waitMs for some.
    QByteArray readUpTo(qsizetype bytes, int waitMs = 5000);
    // Reads until the server closes the connection or waitMs pass without data.
    QByteArray readAll(int waitMs = 5000);
    // Reads until `count` replies (by Content-Length) have arrived, or as readAll.
    QByteArray readReplies(int count, int waitMs = 5000);
    // Whether the server has closed the connection (a read saw the end).
    bool closedByServer() const { return m_closed; }
    // Waits up to waitMs for the server to close; data that comes is dropped.
    bool waitForClose(int waitMs);

private:
    // Appends what arrives within waitMs; false on a time-out.
    bool readSome(QByteArray &into, int waitMs);

    UniqueFd m_fd;
    bool m_closed = false;
};

// A GET request as the program's client sends it, for a target like
// "/skarnel/ip.php", with extra header lines (each ending in CR LF).
QByteArray lobbyRequest(const QByteArray &target, const QByteArray &version = "HTTP/1.1",
    const QByteArray &extraHeaders = {});

// The bodies of the replies in `bytes`, in order, read by Content-Length.
QList<QByteArray> replyBodies(const QByteArray &bytes);
// The status lines of the replies in `bytes`, in order.
QList<QByteArray> statusLines(const QByteArray &bytes);
