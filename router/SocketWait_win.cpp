/*
 * Polls one socket with WSAPoll for normal data; only a positive count reports it readable.
 */
#include "router/SocketWait.h"

#include <winsock2.h>

bool waitReadable(std::intptr_t socket, std::chrono::milliseconds wait)
{
    WSAPOLLFD entry {};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = POLLRDNORM;
    return ::WSAPoll(&entry, 1, static_cast<INT>(wait.count())) > 0;
}
