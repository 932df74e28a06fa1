#include "lobby/SocketState.h"

#include <winsock2.h>

bool connectionIsIdle(qintptr socket)
{
    // libcurl keeps its sockets non-blocking, so the peek never waits.
    char byte;
    const int got = ::recv(SOCKET(socket), &byte, 1, MSG_PEEK);
    return got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK;
}
