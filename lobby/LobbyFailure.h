#pragma once

#include <QMetaType>
#include <QString>

// Why one lobby request failed: the kind, and the detail the lobby or the
// transport gave. The words the user reads are made from it in the app.
struct LobbyFailure
{
    enum class Kind
    {
        HostNotFound, // the lobby's name did not resolve
        Socket, // code: the Windows Sockets number; detail: the system's text
        Transport, // detail: libcurl's text (bad address, TLS, ...)
        ReadTimeout, // no data within the read time-out
        TooSlow, // the whole request took longer than its bound
        TooManyCookies,
        Refused, // not a 2xx reply, or a redirect; detail: the status line
        LineTooLong,
        TooManyHeaderLines,
        HeadersTooLarge,
        ClosedEarly, // the lobby closed before the reply was complete
        Undefined, // headers cut off with no way to find the body's end
        ReplyTooLarge,
    };

    Kind kind = Kind::Transport;
    int code = 0;
    QString detail;

    bool operator==(const LobbyFailure &) const = default;
};

Q_DECLARE_METATYPE(LobbyFailure)
