#pragma once

#include <cerrno>
#include <cstring>

#include <QString>

// A made-up /24, 10.78.0.0, where nothing answers: echoes and TCP connection
// attempts to it go unanswered without ever leaving the machine. On Linux
// (SilentNetwork_posix.cpp) the test makes it inside a network namespace of
// its own; under Wine (SilentNetwork_win.cpp) the Windows pass runs in one
// that has it.
namespace SilentNetwork {

inline QString host(int n)
{
    return QStringLiteral("10.78.0.%1").arg(n);
}

inline QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Empty when the silent network is there, else why not.
QString setUp();

} // namespace SilentNetwork
