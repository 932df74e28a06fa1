#include "tests/support/SilentNetwork.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "common/UniqueFd.h"

namespace {

constexpr char Network[] = "10.78.0.0";

} // namespace

// Brings the loopback device up and routes the /24 into it. Needs
// CAP_NET_ADMIN in the namespace (root, or unshare -r).
QString SilentNetwork::setUp()
{
    const UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!control)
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
    if (::ioctl(control.get(), SIOCADDRT, &route) != 0 && errno != EEXIST)
        return systemError("SIOCADDRT");
    return {};
}
