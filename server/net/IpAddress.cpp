/*
 * Parses numeric IPv4 and IPv6 text into one 16-byte form, with IPv4 stored as ::ffff:a.b.c.d.
 * From that form it derives masking, hashing, canonical text and the loopback test. Every helper
 * that takes text goes through parse, so text that parse refuses is never an address.
 */
#include "server/net/IpAddress.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <arpa/inet.h>

std::optional<IpAddress> IpAddress::parse(std::string_view text)
{
    char copy[INET6_ADDRSTRLEN] = {};
    // inet_pton needs a NUL-terminated string, so the text is copied into a zeroed buffer. Text
    // too long to fit with its terminator is refused, and so is text holding a NUL that would cut
    // it short.
    if (text.empty() || text.size() >= sizeof copy || text.find('\0') != text.npos)
        return std::nullopt;
    std::memcpy(copy, text.data(), text.size());
    IpAddress address;
    in_addr v4 {};
    if (inet_pton(AF_INET, copy, &v4) == 1) {
        address.bytes[10] = address.bytes[11] = 0xff;
        std::memcpy(address.bytes.data() + 12, &v4, 4);
        return address;
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, copy, &v6) == 1) {
        std::memcpy(address.bytes.data(), &v6, 16);
        return address;
    }
    return std::nullopt;
}

bool IpAddress::isMappedIPv4() const
{
    static constexpr std::uint8_t Prefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
    return std::memcmp(bytes.data(), Prefix, 12) == 0;
}

IpAddress IpAddress::masked(int prefix) const
{
    IpAddress out = *this;
    for (int byte = 0; byte < 16; ++byte) {
        const int bits = std::clamp(prefix - byte * 8, 0, 8);
        // The low byte of 0xff00 >> bits keeps the top `bits` bits: 0 gives 0x00, 3 gives 0xe0 and
        // 8 gives 0xff. Prefix 120 keeps bytes 0 to 14 and clears byte 15.
        out.bytes[std::size_t(byte)] &= std::uint8_t(0xff00 >> bits);
    }
    return out;
}

std::size_t IpAddressHash::operator()(const IpAddress &address) const noexcept
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, address.bytes.data(), 8);
    std::memcpy(&low, address.bytes.data() + 8, 8);
    // Folds both 8-byte halves into one word before hashing, so every byte of the address feeds
    // the hash.
    return std::hash<std::uint64_t>()(high * 0x9e3779b97f4a7c15ULL ^ low);
}

std::string IpAddress::text() const
{
    char out[INET6_ADDRSTRLEN] = {};
    if (isMappedIPv4())
        inet_ntop(AF_INET, bytes.data() + 12, out, sizeof out);
    else
        inet_ntop(AF_INET6, bytes.data(), out, sizeof out);
    return out;
}

std::optional<std::string> canonicalAddress(std::string_view text)
{
    const auto address = IpAddress::parse(text);
    if (!address)
        return std::nullopt;
    return address->text();
}

bool isLoopback(std::string_view address)
{
    const auto parsed = IpAddress::parse(address);
    if (!parsed)
        return false;
    static constexpr std::array<std::uint8_t, 16> One
        = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    return (parsed->isMappedIPv4() && parsed->bytes[12] == 127) || parsed->bytes == One;
}
