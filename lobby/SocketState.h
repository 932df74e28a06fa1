#pragma once

#include <curl/curl.h>

// What the lobby client asks of the system about its connection: Linux in
// SocketState_posix.cpp, Windows Sockets in SocketState_win.cpp.

// True while the kept connection is open with nothing to read: the lobby has
// neither closed it nor sent anything unasked.
bool connectionIsIdle(curl_socket_t socket);

// The errno value (ECONNREFUSED…) for an error number libcurl reports as
// CURLINFO_OS_ERRNO, which is errno on Linux and a Windows Sockets code on
// Windows; other numbers come back unchanged.
int errnoOfSocketError(long osError);
