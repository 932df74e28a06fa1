#include "lobby/SocketState.h"

#include <winsock2.h>

#include <QtGlobal>

bool connectionIsIdle(qintptr socket)
{
    // libcurl keeps its sockets non-blocking, so the peek never waits.
    char byte;
    const int got = ::recv(SOCKET(socket), &byte, 1, MSG_PEEK);
    return got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK;
}

LobbyFailure windowsSocketFailure(long osError)
{
    // Already the number the players know; the system words every one of them.
    const int number = int(osError);
    return LobbyFailure { LobbyFailure::Kind::Socket, number, qt_error_string(number) };
}
