/*
 * Peeks one byte without waiting or consuming it. Only "would block" means idle. Data, or 0 for a
 * closed peer, does not.
 */
#include "lobby/SocketState.h"

#include <cerrno>

#include <sys/socket.h>

bool connectionIsIdle(qintptr socket)
{
    char byte;
    const ssize_t got = ::recv(int(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}
