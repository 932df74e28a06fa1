#pragma once

// Puts the calling thread into a network namespace of its own, so that pings
// to made-up addresses and failing name lookups never leave this machine.
// Shared by the probe's tests and benchmark.

#include <cerrno>
#include <cstring>

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include "probe/IcmpSocket.h"
#include "tests/support/SilentNetwork.h"

namespace PrivateNetwork {

// Echoes to this host are routed into lo, where nothing answers them.
inline QString silentHost(int n)
{
    return SilentNetwork::host(n);
}

// Returns an empty text on success, else why the namespace could not be had.
// Namespaces belong to threads: call it on the main thread before any other
// thread starts, so that /proc/net and every later socket see the new one.
inline QString enter()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create a network namespace");
    if (::unshare(CLONE_NEWNET) != 0)
        return SilentNetwork::systemError("unshare(CLONE_NEWNET)");
    return SilentNetwork::setUp();
}

inline bool writeProcFile(const char *path, const QByteArray &value)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
}

// Whether unprivileged (datagram) ICMP sockets are allowed to every group.
inline bool allowDatagramPing(bool allow)
{
    return writeProcFile("/proc/sys/net/ipv4/ping_group_range", allow ? "0 2147483647" : "1 0");
}

// Turns CAP_NET_RAW in the effective set off or back on; it stays permitted.
inline bool setRawSocketsAllowed(bool allowed)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    if (allowed)
        data[0].effective |= 1U << CAP_NET_RAW;
    else
        data[0].effective &= ~(1U << CAP_NET_RAW);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The namespace's count of echo requests sent, from /proc/net/snmp; -1 if unreadable.
inline qint64 echoRequestsSent()
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so read until the end instead.
    QList<QByteArray> names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) != "Icmp:")
            continue;
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const qsizetype column = names.indexOf("OutEchos");
        return column > 0 ? fields.value(column).toLongLong() : -1;
    }
    return -1;
}

} // namespace PrivateNetwork
