#pragma once

#include <chrono>
#include <cstdint>

// What the exchanges need of the system's sockets beyond the libraries.

// Waits until a socket has something to read, at most wait. False on time-out
// or error. The socket is an int on POSIX and a SOCKET on Windows.
bool waitReadable(std::intptr_t socket, std::chrono::milliseconds wait);

// Holds the socket library open for one exchange on a worker: Winsock must
// be started before libnatpmp or miniupnpc open a socket. Nothing on POSIX.
class SocketLibrary
{
public:
    SocketLibrary();
    SocketLibrary(const SocketLibrary &) = delete;
    SocketLibrary &operator=(const SocketLibrary &) = delete;
    // Not defaulted here: the Windows one cleans Winsock up.
    ~SocketLibrary(); // NOLINT(performance-trivially-destructible)

private:
    bool m_started = false;
};
