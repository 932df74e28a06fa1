#include "tests/support/SilentNetwork.h"

#include <QtGlobal>

// Wine has no network namespace of its own: tests/windows/run.sh runs the
// whole Wine pass (wineserver and the services that send ICMP echoes
// included) in one, with the same /24 routed into lo, and says so in
// SKARNEL_SILENT_NETWORK. Elsewhere the cases that need it skip themselves.
QString SilentNetwork::setUp()
{
    if (qEnvironmentVariable("SKARNEL_SILENT_NETWORK") == QLatin1String("1"))
        return {};
    return QStringLiteral("no silent network: run through scripts/test.sh --windows");
}
