/*
 * Parses the trusted-proxy list into one AddressSet. It then walks an X-Forwarded-For chain from
 * its right end, stepping left only while the address just read is itself trusted.
 */
#include "server/net/TrustedProxies.h"

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<TrustedProxies> TrustedProxies::parse(const std::vector<std::string> &entries)
{
    std::vector<AddressSet::Network> networks;
    networks.reserve(entries.size());
    // One bad entry rejects the whole list rather than leaving the remaining entries in use.
    for (const std::string &entry : entries) {
        // Read narrowly: a mapped address's prefix counts in IPv4's bits.
        auto network = AddressSet::parseNetwork(entry, AddressSet::MappedPrefix::AsIPv4);
        if (!network)
            return std::nullopt;
        networks.push_back(*network);
    }
    TrustedProxies proxies;
    proxies.m_networks = AddressSet(networks);
    return proxies;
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
