#include "lobby/SocketState.h"

#include <cerrno>

#include <sys/socket.h>

#include <QtGlobal>

bool connectionIsIdle(qintptr socket)
{
    char byte;
    const ssize_t got = ::recv(int(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

LobbyFailure windowsSocketFailure(long osError)
{
    const auto windows = [](int number) {
        return LobbyFailure { LobbyFailure::Kind::Socket, number, {} };
    };
    const int error = int(osError);
    switch (error) {
    case ECONNREFUSED:
        return windows(10061);
    case ETIMEDOUT:
        return windows(10060);
    case ECONNRESET:
    case EPIPE:
        return windows(10054);
    case ENETUNREACH:
        return windows(10051);
    case EHOSTUNREACH:
        return windows(10065);
    case ECONNABORTED:
        return windows(10053);
    case ENETDOWN:
        return windows(10050);
    default:
        // No Windows number to stand for it: the errno and its text.
        return LobbyFailure { LobbyFailure::Kind::Socket, error, qt_error_string(error) };
    }
}
