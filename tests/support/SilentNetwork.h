#pragma once

// Under Wine the tests use the Windows stand-in.
#ifdef _WIN32
#include "tests/windows/support/SilentNetwork.h"
#else

// Inside a network namespace of the test's own: brings the loopback device up
// and routes a made-up /24 into it, where nothing answers. Echoes and TCP
// connection attempts to that network go unanswered without ever leaving the
// machine. Needs CAP_NET_ADMIN in the namespace (root, or unshare -r).

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

namespace SilentNetwork {

inline constexpr char Network[] = "10.78.0.0";

inline QString host(int n)
{
    return QStringLiteral("10.78.0.%1").arg(n);
}

inline QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Returns an empty text on success, else what went wrong.
inline QString setUp()
{
    struct Fd
    {
        int fd;
        ~Fd()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } control { ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) };
    if (control.fd < 0)
        return systemError("socket");
    ifreq loopback {};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(control.fd, SIOCGIFFLAGS, &loopback) != 0)
        return systemError("SIOCGIFFLAGS lo");
    loopback.ifr_flags |= IFF_UP;
    if (::ioctl(control.fd, SIOCSIFFLAGS, &loopback) != 0)
        return systemError("SIOCSIFFLAGS lo");
    // Packets to a foreign address that come back in on lo are dropped, since
    // the namespace does not forward: the host simply never answers.
    rtentry route {};
    const auto setAddress = [](sockaddr &target, const char *text) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, text, &address.sin_addr);
        std::memcpy(&target, &address, sizeof address);
    };
    setAddress(route.rt_dst, Network);
    setAddress(route.rt_genmask, "255.255.255.0");
    route.rt_flags = RTF_UP;
    char device[] = "lo";
    route.rt_dev = device;
    if (::ioctl(control.fd, SIOCADDRT, &route) != 0 && errno != EEXIST)
        return systemError("SIOCADDRT");
    return {};
}

} // namespace SilentNetwork

#endif // _WIN32
