#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include <QString>

// An IPv4 address as 4 bytes in network byte order. All zero stands for a
// host text whose lookup failed.
using Ipv4Address = std::array<quint8, 4>;

// How long one echo waits for its reply before the host counts as not answering.
inline constexpr std::chrono::milliseconds PingTimeout { 1000 };

// How long a whole batch may go on starting look-ups and echoes. A list of
// many hosts that do not answer is sent in waves of one time-out each; hosts
// whose echo could not be sent within this bound are left NotMeasured.
inline constexpr std::chrono::milliseconds PingBatchBudget { 5 * PingTimeout };

// Echoes awaiting a reply at one time. Bounds the burst of replies that must
// fit into the socket's receive buffer; a longer list is sent in waves.
inline constexpr std::size_t MaxEchoesInFlight = 256;

// Replies read in one go, so that a flood cannot hold the event loop.
inline constexpr int MaxReadsPerWakeup = 256;

// All zero stands for a host that could not be looked up. Linux answers an
// echo to 0.0.0.0 itself, so such a host must never be sent one.
inline bool isZero(const Ipv4Address &address) noexcept
{
    return address == Ipv4Address {};
}

// The address of a host text in numeric form ("192.0.2.7", also the short
// forms inet_aton takes), found without asking DNS; std::nullopt otherwise.
std::optional<Ipv4Address> parseNumericAddress(const QString &host) noexcept;

// Whether a host text is worth a name look-up at all: not empty and free of
// NUL, which would cut the name short and resolve a prefix.
inline bool isLookupCandidate(const QString &host) noexcept
{
    return !host.isEmpty() && !host.contains(QChar(0));
}
