#pragma once

// A bare HTTP/1.0 GET over a socket of the test's own, for what the lobby
// client cannot do: send from a chosen loopback address (each 127.x.y.z is a
// different caller to the lobby), and run from many threads at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QByteArray>

namespace RawHttp {

struct Reply
{
    int status = -1; // -1: no reply at all
    QByteArray body;
    QByteArray head; // status line and headers

    // The value of one header, found by its name in any case; empty when absent.
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

inline Reply send(quint16 port, const QByteArray &method, const QByteArray &target,
    const char *from = "127.0.0.1")
{
    Reply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reply;
    const timeval limit { 10, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    QByteArray raw;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
        && ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) == 0) {
        const QByteArray request = method + ' ' + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL)
            == request.size()) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                raw.append(buffer, qsizetype(got));
        }
    }
    ::close(fd);
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (!raw.startsWith("HTTP/1.") || headerEnd < 0)
        return reply;
    reply.status = raw.mid(9, 3).toInt();
    reply.head = raw.left(headerEnd);
    reply.body = raw.mid(headerEnd + 4);
    return reply;
}

inline Reply get(quint16 port, const QByteArray &target, const char *from = "127.0.0.1")
{
    return send(port, "GET", target, from);
}

// "/skarnel/<endpoint>", as the lobby client would send it.
inline Reply lobby(quint16 port, const QByteArray &endpoint, const char *from = "127.0.0.1")
{
    return get(port, "/skarnel/" + endpoint, from);
}

} // namespace RawHttp
