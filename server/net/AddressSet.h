#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/net/IpAddress.h"

// A set of addresses and networks, as the trusted proxies and the bans name
// them. A lookup costs one hash probe per distinct prefix length (a few in
// practice, 129 at most), whatever the number of networks. Immutable once
// built, so safe to read from any thread.
class AddressSet final
{
public:
    struct Network
    {
        IpAddress address; // masked to the prefix
        int prefix = 128; // in bits of the 128
    };

    // Whose bits an IPv4 prefix counts in when the address is written as
    // IPv4-mapped IPv6 ("::ffff:192.0.2.0/…").
    enum class MappedPrefix
    {
        // The 128 of IPv6, as written: "::ffff:0:0/96" is every IPv4 address.
        AsWritten,
        // The 32 of IPv4: "::ffff:192.0.2.0/24" is 192.0.2.0/24.
        AsIPv4,
    };
    // "address" or "address/bits"; nothing when the text is neither. An IPv4
    // prefix written as IPv4 counts in its own 32 bits.
    static std::optional<Network> parseNetwork(std::string_view text, MappedPrefix mapped);

    AddressSet() = default;
    explicit AddressSet(const std::vector<Network> &networks);

    bool isEmpty() const { return m_prefixes.empty(); }
    // The first of the networks, in the order they were given, that holds
    // the address.
    std::optional<std::size_t> firstMatch(const IpAddress &address) const;
    bool contains(const IpAddress &address) const;
    // False for text that is no address.
    bool contains(std::string_view address) const;

private:
    std::vector<int> m_prefixes; // the lengths that occur, longest first
    // By prefix length: each network to the first index that names it.
    std::vector<std::unordered_map<IpAddress, std::size_t, IpAddressHash>> m_networks;
};
