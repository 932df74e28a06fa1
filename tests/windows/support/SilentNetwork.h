#pragma once

// Windows stand-in for tests/support/SilentNetwork.h. Wine has no network
// namespace of its own: scripts/test.sh --windows runs the whole Wine pass
// (wineserver and the services that send ICMP echoes included) in one, with
// the same made-up /24 routed into lo, and says so in SKARNEL_SILENT_NETWORK.
// Elsewhere the cases that need a silent network skip themselves.

#include <QString>
#include <QtGlobal>

namespace SilentNetwork {

inline QString host(int n)
{
    return QStringLiteral("10.78.0.%1").arg(n);
}

// Empty when the silent network is there, else why not.
inline QString setUp()
{
    if (qEnvironmentVariable("SKARNEL_SILENT_NETWORK") == QLatin1String("1"))
        return {};
    return QStringLiteral("no silent network: run through scripts/test.sh --windows");
}

} // namespace SilentNetwork
