#pragma once

// Puts the test into a network namespace of its own whose loopback device
// also takes the IPv6 documentation prefix, so that each 127.x.y.z and each
// 2001:db8::/32 address is another caller to a lobby started afterwards (the
// lobby inherits the namespace). Nothing leaves the namespace.

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace PrivateLoopback {

// Empty on success, else why not. Call on the main thread before any other starts.
inline QString enter()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create a network namespace");
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    const auto ip = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("ip"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    if (!ip({ "link", "set", "lo", "up" })
        || !ip({ "-6", "route", "add", "local", "2001:db8::/32", "dev", "lo" }))
        return QStringLiteral("ip could not set up lo");
    return {};
}

} // namespace PrivateLoopback
