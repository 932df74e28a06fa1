#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/net/AddressSet.h"

// The reverse proxies whose X-Forwarded-For header is believed. Only a
// request whose peer is one of them has its caller taken from the header;
// anyone else could write any address there.
class TrustedProxies final
{
public:
    // Each entry: an IPv4 or IPv6 address, or a network as address/prefix.
    // Returns nothing when an entry is not one of these.
    static std::optional<TrustedProxies> parse(const std::vector<std::string> &entries);

    bool isEmpty() const { return m_networks.isEmpty(); }
    bool contains(std::string_view address) const { return m_networks.contains(address); }

    struct Caller
    {
        std::string address;
        // Named by a trusted proxy: never this machine, whatever it names.
        bool forwarded = false;
    };
    // The caller of a request from `peer` carrying `forwardedFor` (all its
    // X-Forwarded-For values joined by commas, nothing without the header):
    // the right-most address that is not a trusted proxy, walking only
    // through trusted hops. The peer itself when it is not trusted or sent no
    // header. Nothing when a hop on that walk is not an address: such a
    // request is refused, never taken to come from the proxy.
    std::optional<Caller> caller(
        const std::string &peer, std::optional<std::string_view> forwardedFor) const;

private:
    AddressSet m_networks;
};
