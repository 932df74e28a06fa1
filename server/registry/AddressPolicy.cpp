#include "server/registry/AddressPolicy.h"

#include <cstdint>
#include <optional>
#include <string>

#include <arpa/inet.h>

namespace AddressPolicy {

namespace {

// The whole value, not just up to a NUL: inet_pton reads a C string.
std::optional<std::uint32_t> parseIPv4(std::string_view text)
{
    if (text.empty() || text.size() > 15 || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    in_addr parsed {};
    if (inet_pton(AF_INET, copy.c_str(), &parsed) != 1)
        return std::nullopt;
    return ntohl(parsed.s_addr);
}

bool inRange(std::uint32_t address, std::uint32_t network, int prefix)
{
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
    return (address & mask) == network;
}

bool isPrivate(std::uint32_t a)
{
    return inRange(a, 0x0A000000, 8) // 10/8
        || inRange(a, 0xAC100000, 12) // 172.16/12
        || inRange(a, 0xC0A80000, 16) // 192.168/16
        || inRange(a, 0xA9FE0000, 16); // 169.254/16: a LAN without DHCP
}

bool isReserved(std::uint32_t a)
{
    return inRange(a, 0x00000000, 8) // unspecified, "this network"
        || inRange(a, 0x7F000000, 8) // loopback
        || inRange(a, 0xE0000000, 4) // multicast
        || a == 0xFFFFFFFF; // broadcast
}

bool isLoopbackCaller(std::string_view caller)
{
    if (caller == "::1")
        return true;
    const auto address = parseIPv4(caller);
    return address && inRange(*address, 0x7F000000, 8);
}

} // namespace

Verdict judge(std::string_view caller, std::string_view given, bool forwarded)
{
    const auto address = parseIPv4(given);
    if (!address)
        return Verdict::Malformed;
    if (!forwarded && isLoopbackCaller(caller))
        return Verdict::Accepted;
    if (isReserved(*address))
        return Verdict::Reserved;
    if (isPrivate(*address))
        return Verdict::Accepted;
    // inet_pton accepts only the canonical dotted form, so text equality is
    // address equality.
    return given == caller ? Verdict::Accepted : Verdict::NotCallers;
}

} // namespace AddressPolicy
