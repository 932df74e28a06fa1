#pragma once

#include <string>
#include <string_view>

// The levels at which the lobby counts callers, as an allocation really has
// them. Each takes an address, or a prefix made here ("…/64"); any other
// text stands for itself.
namespace CallerLevels {

// The network: an IPv4 /24 ("192.0.2.0/24") or IPv6 /64 ("2001:db8:1:2::/64"),
// one LAN behind one router.
std::string networkOf(std::string_view callerAddress);
// The site: what one customer is given, an IPv6 /48 ("2001:db8:1::/48"; a /56
// lies inside it) or, for IPv4, the /24 again.
std::string siteOf(std::string_view callerAddress);
// The player: one IPv4 address (a household behind NAT), or one IPv6 /64 (a
// household whose every device has addresses of its own).
std::string playerOf(std::string_view callerAddress);

} // namespace CallerLevels
