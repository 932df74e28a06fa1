#include "lobby/SocketFailure.h"

#include <QtGlobal>

LobbyFailure windowsSocketFailure(long osError)
{
    // Already the number the players know; the system words every one of them.
    const int number = int(osError);
    return LobbyFailure { LobbyFailure::Kind::Socket, number, qt_error_string(number) };
}
