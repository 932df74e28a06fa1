#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An IPv4 or IPv6 address as its 16 bytes, IPv4 as IPv4-mapped IPv6, so that
// both families share one table.
struct IpAddress
{
    std::array<std::uint8_t, 16> bytes {};

    // A numeric address and nothing else (no names, no brackets, no prefix).
    static std::optional<IpAddress> parse(std::string_view text);

    bool isMappedIPv4() const;
    // IPv4-mapped IPv6 written as plain IPv4.
    std::string text() const;
    // All but the first `prefix` bits (of the 128) cleared.
    IpAddress masked(int prefix) const;

    bool operator==(const IpAddress &) const = default;
};

struct IpAddressHash
{
    std::size_t operator()(const IpAddress &address) const noexcept;
};

// An address as text, IPv4-mapped IPv6 written as plain IPv4; nothing when
// the text is no address.
std::optional<std::string> canonicalAddress(std::string_view text);

// 127.0.0.0/8 and ::1, also written as IPv4-mapped IPv6: this machine, when a
// connection comes from it.
bool isLoopback(std::string_view address);
