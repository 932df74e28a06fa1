// parseNumericAddress() of Ping.h for Windows, with inet_addr; Ping.cpp holds
// the POSIX one, with getaddrinfo.
#include <cstring>

#include <winsock2.h>

#include "probe/Ping.h"

std::optional<Ipv4Address> parseNumericAddress(const QString &host) noexcept
{
    try {
        if (!isLookupCandidate(host))
            return std::nullopt;
        // inet_addr takes the same forms as inet_aton ("10.1", hex, octal),
        // but cannot tell the broadcast address from a failure.
        const QByteArray text = host.toLatin1();
        if (host != QLatin1String(text) || text.contains(' '))
            return std::nullopt;
        const unsigned long value = ::inet_addr(text.constData());
        if (value == INADDR_NONE && text != "255.255.255.255")
            return std::nullopt;
        Ipv4Address address;
        std::memcpy(address.data(), &value, address.size());
        return address;
    } catch (...) { }
    return std::nullopt;
}
