#include "lobby/SocketState.h"

#include <cerrno>

#include <sys/socket.h>

bool connectionIsIdle(curl_socket_t socket)
{
    char byte;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

int errnoOfSocketError(long osError)
{
    return int(osError);
}
