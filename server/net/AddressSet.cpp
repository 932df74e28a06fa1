/*
 * Keeps networks in one hash map per prefix length. A lookup masks the address once for each
 * length that occurs and probes that length's map. parseNetwork turns text into a masked Network,
 * and the constructor files each one under its length. Both lookups walk the lengths longest
 * first.
 */
#include "server/net/AddressSet.h"

#include <algorithm>
#include <charconv>

std::optional<AddressSet::Network> AddressSet::parseNetwork(
    std::string_view text, MappedPrefix mapped)
{
    const std::size_t slash = text.find('/');
    const std::string_view host = text.substr(0, slash);
    const auto address = IpAddress::parse(host);
    if (!address)
        return std::nullopt;
    const bool countsAsIPv4 = mapped == MappedPrefix::AsIPv4
        ? address->isMappedIPv4()
        : host.find(':') == std::string_view::npos;
    int prefix = 128;
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        int bits = -1;
        const auto [last, failed]
            = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (failed != std::errc() || last != digits.data() + digits.size() || digits.empty()
            || bits < 0 || bits > (countsAsIPv4 ? 32 : 128))
            return std::nullopt;
        prefix = countsAsIPv4 ? 96 + bits : bits;
    }
    return Network { address->masked(prefix), prefix };
}

AddressSet::AddressSet(const std::vector<Network> &networks)
    : m_networks(129)
{
    for (std::size_t i = 0; i < networks.size(); ++i) {
        const Network &network = networks[i];
        // try_emplace keeps the first index when two entries name the same network, which
        // firstMatch depends on.
        m_networks[std::size_t(network.prefix)].try_emplace(
            network.address.masked(network.prefix), i);
    }
    for (int prefix = 128; prefix >= 0; --prefix) {
        if (!m_networks[std::size_t(prefix)].empty())
            m_prefixes.push_back(prefix);
    }
}

std::optional<std::size_t> AddressSet::firstMatch(const IpAddress &address) const
{
    std::optional<std::size_t> first;
    for (const int prefix : m_prefixes) {
        const auto &byNetwork = m_networks[std::size_t(prefix)];
        const auto it = byNetwork.find(address.masked(prefix));
        if (it != byNetwork.end() && (!first || it->second < *first))
            first = it->second;
    }
    return first;
}

bool AddressSet::contains(const IpAddress &address) const
{
    for (const int prefix : m_prefixes) {
        const auto &byNetwork = m_networks[std::size_t(prefix)];
        if (byNetwork.contains(address.masked(prefix)))
            return true;
    }
    return false;
}

bool AddressSet::contains(std::string_view address) const
{
    if (m_prefixes.empty())
        return false; // no parse for a lobby that trusts no proxy
    const auto parsed = IpAddress::parse(address);
    return parsed && contains(*parsed);
}
