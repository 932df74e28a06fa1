#pragma once

#include <QtGlobal>

// What the lobby client asks of the system about its connection: Linux in
// SocketState_posix.cpp, Windows Sockets in SocketState_win.cpp.

// True while the kept connection (libcurl's socket) is open with nothing to
// read: the lobby has neither closed it nor sent anything unasked.
bool connectionIsIdle(qintptr socket);
