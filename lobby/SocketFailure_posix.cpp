/*
 * Maps the errno that libcurl reports on Linux to the Windows Sockets numbers the lobby's players
 * know. 10061 stands for a refused connection, and only the listed errors get a Windows number.
 */
#include "lobby/SocketFailure.h"

#include <cerrno>

#include <QtGlobal>

LobbyFailure windowsSocketFailure(long osError)
{
    const int error = int(osError);
    switch (error) {
    case ECONNREFUSED:
        return socketFailure(10061);
    case ETIMEDOUT:
        return socketFailure(WsaConnectionTimedOut);
    case ECONNRESET:
    // Writing to a connection the peer has closed counts as a reset too.
    case EPIPE:
        return socketFailure(WsaConnectionReset);
    case ENETUNREACH:
        return socketFailure(10051);
    case EHOSTUNREACH:
        return socketFailure(10065);
    case ECONNABORTED:
        return socketFailure(10053);
    case ENETDOWN:
        return socketFailure(10050);
    default:
        // No Windows number to stand for it: the errno and its text.
        return LobbyFailure { LobbyFailure::Kind::Socket, error, qt_error_string(error) };
    }
}
