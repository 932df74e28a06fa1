#include "lobby/SocketState.h"

#include <cerrno>

#include <winsock2.h>

bool connectionIsIdle(curl_socket_t socket)
{
    // libcurl keeps its sockets non-blocking, so the peek never waits.
    char byte;
    const int got = ::recv(socket, &byte, 1, MSG_PEEK);
    return got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK;
}

int errnoOfSocketError(long osError)
{
    switch (osError) {
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAECONNABORTED:
        return ECONNABORTED;
    case WSAENETDOWN:
        return ENETDOWN;
    default:
        return int(osError);
    }
}
