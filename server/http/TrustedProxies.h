#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The reverse proxies whose X-Forwarded-For header is believed. Only a
// request whose peer is one of them has its caller taken from the header;
// anyone else could write any address there.
class TrustedProxies final
{
public:
    // Each entry: an IPv4 or IPv6 address, or a network as address/prefix.
    // Returns nothing when an entry is not one of these.
    static std::optional<TrustedProxies> parse(const std::vector<std::string> &entries);

    bool isEmpty() const { return m_networks.empty(); }
    bool contains(std::string_view address) const;

    // The caller of a request from `peer` carrying `forwardedFor` (all its
    // X-Forwarded-For values joined by commas): the right-most address that is
    // not a trusted proxy, walking only through trusted hops. The peer itself
    // when it is not trusted, and the last trusted hop when the header ends in
    // something that is not an address.
    std::string caller(const std::string &peer, std::string_view forwardedFor) const;

private:
    struct Network
    {
        std::array<std::uint8_t, 16> bytes {}; // IPv4 as IPv4-mapped IPv6
        int prefix = 0; // in bits of the 128
    };
    std::vector<Network> m_networks;
};

// An address as text, IPv4-mapped IPv6 written as plain IPv4; nothing when
// the text is no address.
std::optional<std::string> canonicalAddress(std::string_view text);
