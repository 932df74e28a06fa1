#pragma once

#include "lobby/LobbyFailure.h"

// The failures of the connection itself, under the Windows Sockets numbers
// the lobby's players know (10061…), on either system: Linux's errno in
// SocketFailure_posix.cpp, Windows Sockets in SocketFailure_win.cpp.

// The failure for an error number libcurl reports as CURLINFO_OS_ERRNO (errno
// on Linux, a Windows Sockets code on Windows), with the system's text for a
// number the user texts have no words of their own for.
LobbyFailure windowsSocketFailure(long osError);

// Numbers the client finds itself, whatever the system said.
inline constexpr int WsaConnectionReset = 10054;
inline constexpr int WsaConnectionTimedOut = 10060;
inline constexpr int WsaHostNotFound = 11001;

inline LobbyFailure socketFailure(int windowsNumber)
{
    return LobbyFailure { LobbyFailure::Kind::Socket, windowsNumber, {} };
}
