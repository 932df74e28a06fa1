#include "router/SystemSockets.h"

#include <winsock2.h>

bool waitReadable(std::intptr_t socket, std::chrono::milliseconds wait)
{
    WSAPOLLFD entry {};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = POLLRDNORM;
    return ::WSAPoll(&entry, 1, static_cast<INT>(wait.count())) > 0;
}

// Winsock counts its starts: each one here is matched by its own clean-up.
SocketLibrary::SocketLibrary()
{
    WSADATA data {};
    m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketLibrary::~SocketLibrary()
{
    if (m_started)
        ::WSACleanup();
}
