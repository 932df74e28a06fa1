#include "server/http/TrustedProxies.h"

#include <charconv>
#include <cstring>

#include <arpa/inet.h>

namespace {

using Bytes = std::array<std::uint8_t, 16>;

std::optional<Bytes> parseAddress(std::string_view text)
{
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN || text.find('\0') != text.npos)
        return std::nullopt;
    const std::string copy(text);
    Bytes bytes {};
    in_addr v4 {};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

bool isMappedIPv4(const Bytes &bytes)
{
    static constexpr std::uint8_t Prefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
    return std::memcmp(bytes.data(), Prefix, 12) == 0;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> canonicalAddress(std::string_view text)
{
    const auto bytes = parseAddress(text);
    if (!bytes)
        return std::nullopt;
    char out[INET6_ADDRSTRLEN] = {};
    if (isMappedIPv4(*bytes))
        inet_ntop(AF_INET, bytes->data() + 12, out, sizeof out);
    else
        inet_ntop(AF_INET6, bytes->data(), out, sizeof out);
    return std::string(out);
}

bool isLoopback(std::string_view address)
{
    const auto bytes = parseAddress(address);
    if (!bytes)
        return false;
    static constexpr Bytes One = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    return (isMappedIPv4(*bytes) && (*bytes)[12] == 127) || *bytes == One;
}

std::optional<TrustedProxies> TrustedProxies::parse(const std::vector<std::string> &entries)
{
    TrustedProxies proxies;
    for (const std::string &entry : entries) {
        const std::size_t slash = entry.find('/');
        const auto bytes = parseAddress(std::string_view(entry).substr(0, slash));
        if (!bytes)
            return std::nullopt;
        const bool v4 = isMappedIPv4(*bytes);
        int prefix = 128;
        if (slash != std::string::npos) {
            const char *first = entry.data() + slash + 1;
            const char *last = entry.data() + entry.size();
            int bits = -1;
            const auto [end, error] = std::from_chars(first, last, bits);
            if (error != std::errc() || end != last || first == last || bits < 0
                || bits > (v4 ? 32 : 128))
                return std::nullopt;
            prefix = v4 ? 96 + bits : bits;
        }
        proxies.m_networks.push_back({ *bytes, prefix });
    }
    return proxies;
}

bool TrustedProxies::contains(std::string_view address) const
{
    const auto bytes = parseAddress(address);
    if (!bytes)
        return false;
    for (const Network &network : m_networks) {
        int bits = network.prefix;
        bool match = true;
        for (std::size_t i = 0; bits > 0 && match; ++i, bits -= 8) {
            const std::uint8_t mask = bits >= 8 ? 0xff : std::uint8_t(0xff << (8 - bits));
            match = ((*bytes)[i] & mask) == (network.bytes[i] & mask);
        }
        if (match)
            return true;
    }
    return false;
}

std::optional<TrustedProxies::Caller> TrustedProxies::caller(
    const std::string &peer, std::optional<std::string_view> forwardedFor) const
{
    Caller caller { peer, false };
    if (!forwardedFor || !contains(peer))
        return caller;
    std::string_view hops = *forwardedFor;
    do {
        const std::size_t comma = hops.rfind(',');
        const std::string_view hop = trimmed(comma == hops.npos ? hops : hops.substr(comma + 1));
        hops = comma == hops.npos ? std::string_view() : hops.substr(0, comma);
        auto address = canonicalAddress(hop);
        if (!address)
            return std::nullopt;
        caller = { std::move(*address), true };
    } while (contains(caller.address) && !hops.empty());
    return caller;
}
