/*
 * Decides whether an address is public unicast by ruling out known non-public ranges. IPv4
 * addresses, whether bare or carried inside IPv6, go through one table of IPv4 networks. Plain
 * IPv6 is tested by its leading bytes, and anything not ruled out counts as public.
 */
#include "server/net/PublicAddress.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

bool inRange(std::uint32_t address, std::uint32_t network, int prefix)
{
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
    return (address & mask) == network;
}

bool isPublicIPv4(std::uint32_t a)
{
    return !(inRange(a, 0x00000000, 8) // unspecified, "this network"
        || inRange(a, 0x0A000000, 8) // 10/8
        || inRange(a, 0x64400000, 10) // 100.64/10, shared by carrier-grade NAT
        || inRange(a, 0x7F000000, 8) // loopback
        || inRange(a, 0xA9FE0000, 16) // link-local
        || inRange(a, 0xAC100000, 12) // 172.16/12
        || inRange(a, 0xC0000000, 24) // 192.0.0/24, protocol assignments
        || inRange(a, 0xC0A80000, 16) // 192.168/16
        || inRange(a, 0xC6120000, 15) // 198.18/15, benchmarking
        || inRange(a, 0xE0000000, 4) // multicast
        || inRange(a, 0xF0000000, 4)); // reserved, and the broadcast address
}

std::uint32_t ipv4At(const IpAddress &address, std::size_t offset)
{
    // Reads four bytes at `offset` as one big-endian value with the first byte highest, which is
    // how the networks above are written.
    return std::uint32_t(address.bytes[offset]) << 24
        | std::uint32_t(address.bytes[offset + 1]) << 16
        | std::uint32_t(address.bytes[offset + 2]) << 8 | std::uint32_t(address.bytes[offset + 3]);
}

bool startsWith(const IpAddress &address, std::initializer_list<std::uint8_t> prefix)
{
    // Compares only as many leading bytes as the prefix lists; the bytes after it are not looked
    // at.
    std::size_t at = 0;
    for (const std::uint8_t byte : prefix) {
        if (address.bytes[at++] != byte)
            return false;
    }
    return true;
}

} // namespace

bool isPublicUnicast(const IpAddress &address)
{
    // A mapped address is judged only by its last four bytes, before any IPv6 range is tried.
    if (address.isMappedIPv4())
        return isPublicIPv4(ipv4At(address, 12));
    const std::uint8_t first = address.bytes[0];
    const std::uint8_t second = address.bytes[1];
    if (first == 0xff) // multicast
        return false;
    if ((first & 0xfe) == 0xfc) // fc00::/7, unique local
        return false;
    if (first == 0xfe && (second & 0x80) == 0x80) // fe80::/10 link-local, fec0::/10 site-local
        return false;
    // 64:ff9b::/96 (NAT64) and ::/96 (IPv4-compatible, and :: and ::1) carry
    // an IPv4 address in their last 32 bits, 2002::/16 (6to4) in bits 16-47.
    if (startsWith(address, { 0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0 })
        || startsWith(address, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }))
        return isPublicIPv4(ipv4At(address, 12));
    if (first == 0x20 && second == 0x02)
        return isPublicIPv4(ipv4At(address, 2));
    return true;
}
