/*
 * A blocking TCP client for lobby tests, built on plain sockets. The constructor binds to a chosen
 * source address and connects to the lobby on loopback, and every later call works on that one
 * descriptor. Reads poll with a timeout, and once recv reports the end or an error, m_closed stays
 * set and every read returns nothing. lobbyRequest builds a GET request with a fixed set of
 * headers, and replyBodies and statusLines split a stream of HTTP replies by Content-Length.
 */
#include "tests/server/RawConnection.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QList>

RawConnection::RawConnection(const char *fromAddress, quint16 port, int receiveBuffer)
{
    // A colon in the source address picks IPv6. The server is then reached at the IPv6 loopback,
    // otherwise at 127.0.0.1.
    const bool v6 = std::strchr(fromAddress, ':') != nullptr;
    UniqueFd fd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_storage local {};
    sockaddr_storage server {};
    socklen_t length = 0;
    if (v6) {
        auto &from = reinterpret_cast<sockaddr_in6 &>(local);
        from.sin6_family = AF_INET6;
        inet_pton(AF_INET6, fromAddress, &from.sin6_addr);
        auto &to = reinterpret_cast<sockaddr_in6 &>(server);
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        to.sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
        // The address is routed into lo, not assigned to it.
        const int on = 1;
        setsockopt(fd.get(), SOL_IP, IP_FREEBIND, &on, sizeof on);
    } else {
        auto &from = reinterpret_cast<sockaddr_in &>(local);
        from.sin_family = AF_INET;
        inet_pton(AF_INET, fromAddress, &from.sin_addr);
        auto &to = reinterpret_cast<sockaddr_in &>(server);
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        length = sizeof(sockaddr_in);
    }
    // Only a positive size is set. Zero or less keeps the system's default.
    if (fd && receiveBuffer > 0)
        setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Any failure leaves m_fd invalid. Callers then see send return false and every read return
    // nothing.
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr *>(&local), length) != 0
        || ::connect(fd.get(), reinterpret_cast<sockaddr *>(&server), length) != 0)
        return;
    m_fd = std::move(fd);
}

RawConnection::~RawConnection() = default;

void RawConnection::reset()
{
    // Lingering with a zero time makes the close send a reset instead of an orderly end.
    const linger now { 1, 0 };
    setsockopt(m_fd.get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    m_fd = UniqueFd();
}

bool RawConnection::send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    // Partial sends continue from the offset reached. EINTR is retried. MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    while (m_fd.isValid() && sent < bytes.size()) {
        const ssize_t n = ::send(
            m_fd.get(), bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    // False when the connection was never made.
    return m_fd.isValid();
}

void RawConnection::shutdownWrite()
{
    ::shutdown(m_fd.get(), SHUT_WR);
}

bool RawConnection::readSome(QByteArray &into, int waitMs)
{
    pollfd p { m_fd.get(), POLLIN, 0 };
    // Gives false without reading when there is no connection, when the peer has already closed,
    // or when nothing arrives within waitMs.
    if (!m_fd || m_closed || ::poll(&p, 1, waitMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(m_fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) {
        m_closed = true; // the end, or a reset
        return false;
    }
    into.append(buffer, n);
    return true;
}

QByteArray RawConnection::readUpTo(qsizetype bytes, int waitMs)
{
    pollfd p { m_fd.get(), POLLIN, 0 };
    if (!m_fd || m_closed || ::poll(&p, 1, waitMs) <= 0)
        return {};
    // A single recv of at most `bytes`, which may return fewer bytes.
    QByteArray data(bytes, Qt::Uninitialized);
    const ssize_t n = ::recv(m_fd.get(), data.data(), std::size_t(bytes), 0);
    if (n <= 0) {
        m_closed = true;
        return {};
    }
    data.truncate(n);
    return data;
}

QByteArray RawConnection::readAll(int waitMs)
{
    QByteArray data;
    // Keeps reading until a whole waitMs passes with nothing new or the peer closes, so it always
    // costs at least one waitMs after the last data.
    while (readSome(data, waitMs)) { }
    return data;
}

QByteArray RawConnection::readReplies(int count, int waitMs)
{
    QByteArray data;
    // Stops as soon as `count` complete replies are in, instead of waiting out the timeout after
    // them.
    while (replyBodies(data).size() < count && readSome(data, waitMs)) { }
    return data;
}

bool RawConnection::waitForClose(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    QByteArray ignored;
    // readSome's result is ignored. Only m_closed decides.
    while (!m_closed && !deadline.hasExpired())
        readSome(ignored, int(qMax<qint64>(1, deadline.remainingTime())));
    return m_closed;
}

QByteArray lobbyRequest(
    const QByteArray &target, const QByteArray &version, const QByteArray &extraHeaders)
{
    // The blank line closing the head comes after extraHeaders, so each extra header must end in
    // CRLF itself.
    return "GET " + target + " " + version
        + "\r\nConnection: keep-alive\r\nContent-Type: text/html\r\nProxy-Connection: CLOSE\r\n"
          "Host: 127.0.0.1\r\nAccept: text/html, */*\r\n"
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
        + extraHeaders + "\r\n";
}

namespace {

// Walks the replies: calls `each` with the head and body of every complete one.
template <typename Each> void walkReplies(const QByteArray &bytes, Each each)
{
    qsizetype at = 0;
    while (true) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return;
        const QByteArray head = bytes.mid(at, headEnd - at);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            // The header name is matched in any case, and 15 is the length of "content-length:". A
            // head without that header gives an empty body.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        const qsizetype bodyStart = headEnd + 4;
        // A body not yet fully received ends the walk, so only complete replies are passed on.
        if (bytes.size() < bodyStart + length)
            return;
        each(head, bytes.mid(bodyStart, length));
        at = bodyStart + length;
    }
}

} // namespace

QList<QByteArray> replyBodies(const QByteArray &bytes)
{
    QList<QByteArray> bodies;
    walkReplies(bytes, [&](const QByteArray &, const QByteArray &body) { bodies << body; });
    return bodies;
}

QList<QByteArray> statusLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    walkReplies(bytes, [&](const QByteArray &head, const QByteArray &) {
        // A head with no CRLF is taken whole, since indexOf gives -1 and left(-1) returns
        // everything.
        lines << head.left(head.indexOf("\r\n"));
    });
    return lines;
}
