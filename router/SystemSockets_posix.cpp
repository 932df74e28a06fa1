/*
 * POSIX side: waitReadable through poll(), and a SocketLibrary with nothing to start.
 */
#include "router/SystemSockets.h"

#include <cerrno>

#include <poll.h>

bool waitReadable(std::intptr_t socket, std::chrono::milliseconds wait)
{
    pollfd entry { static_cast<int>(socket), POLLIN, 0 };
    int ready = 0;
    // An interrupting signal restarts poll with the whole wait again.
    do
        ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;
