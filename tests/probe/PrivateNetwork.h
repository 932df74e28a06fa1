#pragma once

// Puts the calling thread into a network namespace of its own, so that pings
// to made-up addresses and failing name lookups never leave this machine.
// Shared by the probe's tests and benchmark.

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include "IcmpSocket.h"

namespace PrivateNetwork {

// Echoes to this /24 are routed into lo, where nothing answers them.
inline constexpr char SilentNetwork[] = "10.78.0.0";
inline QString silentHost(int n)
{
    return QStringLiteral("10.78.0.%1").arg(n);
}

inline QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Returns an empty text on success, else why the namespace could not be had.
// Namespaces belong to threads: call it on the main thread before any other
// thread starts, so that /proc/net and every later socket see the new one.
inline QString enter()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create a network namespace");
    if (::unshare(CLONE_NEWNET) != 0)
        return systemError("unshare(CLONE_NEWNET)");

    const UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!control.isValid())
        return systemError("socket");
    ifreq loopback {};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(control.get(), SIOCGIFFLAGS, &loopback) != 0)
        return systemError("SIOCGIFFLAGS lo");
    loopback.ifr_flags |= IFF_UP;
    if (::ioctl(control.get(), SIOCSIFFLAGS, &loopback) != 0)
        return systemError("SIOCSIFFLAGS lo");

    // Packets to a foreign address that come back in on lo are dropped, since
    // the namespace does not forward: the host simply never answers.
    rtentry route {};
    auto setAddress = [](sockaddr &target, const char *text) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, text, &address.sin_addr);
        std::memcpy(&target, &address, sizeof address);
    };
    setAddress(route.rt_dst, SilentNetwork);
    setAddress(route.rt_genmask, "255.255.255.0");
    route.rt_flags = RTF_UP;
    char device[] = "lo";
    route.rt_dev = device;
    if (::ioctl(control.get(), SIOCADDRT, &route) != 0)
        return systemError("SIOCADDRT");
    return {};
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
