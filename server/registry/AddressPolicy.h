#pragma once

#include <string_view>

// Which address a caller may register a game under. Every client pings every
// listed address, so a public address must be the caller's own; a LAN address
// is fine from anyone, as the client offers its local address for LAN games.
namespace AddressPolicy {

enum class Verdict
{
    Accepted,
    Malformed, // not exactly one dotted IPv4 literal
    NotCallers, // a public address other than the caller's
    Reserved, // unspecified, broadcast, multicast or loopback, from a remote caller
};

// caller: the caller's address as dotted text (IPv4) or IPv6 text.
// given: the ip_addr value exactly as received, every byte of it.
// forwarded: a proxy named the caller; only a direct one can be this machine.
Verdict judge(std::string_view caller, std::string_view given, bool forwarded = false);

} // namespace AddressPolicy
