#pragma once

#include <QtGlobal>

#include "lobby/LobbyFailure.h"

// What the lobby client asks of the system about its connection: Linux in
// SocketState_posix.cpp, Windows Sockets in SocketState_win.cpp.

// True while the kept connection (libcurl's socket) is open with nothing to
// read: the lobby has neither closed it nor sent anything unasked.
bool connectionIsIdle(qintptr socket);

// The failure for an error number libcurl reports as CURLINFO_OS_ERRNO (errno
// on Linux, a Windows Sockets code on Windows), under the Windows Sockets
// number the lobby's players know (10061…) and with the system's text for a
// number the user texts have no words of their own for.
LobbyFailure windowsSocketFailure(long osError);
