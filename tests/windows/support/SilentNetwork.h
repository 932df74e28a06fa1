#pragma once

// Windows stand-in for tests/support/SilentNetwork.h: Wine has no network
// namespace of its own, so the cases that need a silent network stay Linux
// tests and skip themselves here.

#include <QString>

namespace SilentNetwork {

inline QString host(int n)
{
    return QStringLiteral("10.78.0.%1").arg(n);
}

inline QString setUp()
{
    return QStringLiteral("no private network under Windows");
}

} // namespace SilentNetwork
