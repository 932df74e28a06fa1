/*
 * Resolves a host text to an IPv4 address with getaddrinfo limited to numeric forms, so no DNS
 * query is made. Any failure or exception yields std::nullopt.
 */
#include "probe/Ping.h"

#include <cstring>
#include <memory>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

struct AddrInfoDeleter
{
    void operator()(addrinfo *info) const noexcept { ::freeaddrinfo(info); }
};

} // namespace

std::optional<Ipv4Address> parseNumericAddress(const QString &host) noexcept
{
    // The function is noexcept, so an exception from the text conversion or allocation is
    // swallowed and turned into std::nullopt.
    try {
        if (!isLookupCandidate(host))
            return std::nullopt;
        addrinfo hints {};
        hints.ai_family = AF_INET;
        // Fixing one socket type keeps the results to one entry per address; only the first is
        // read.
        hints.ai_socktype = SOCK_RAW;
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo *found = nullptr;
        if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
            return std::nullopt;
        // From here the list is freed on every return, including the early ones below.
        const std::unique_ptr<addrinfo, AddrInfoDeleter> owner(found);
        if (found->ai_family != AF_INET || found->ai_addrlen < sizeof(sockaddr_in))
            return std::nullopt;
        const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
        Ipv4Address bytes {};
        std::memcpy(bytes.data(), &address->sin_addr.s_addr, bytes.size());
        return bytes;
    } catch (...) { }
    return std::nullopt;
}
