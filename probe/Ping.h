#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

// An IPv4 address as 4 bytes in network byte order. All zero stands for a
// host text whose lookup failed.
using Ipv4Address = std::array<quint8, 4>;

// How long one echo waits for its reply before the host counts as not answering.
inline constexpr std::chrono::milliseconds PingTimeout { 1000 };

// How long a whole batch may go on starting look-ups and echoes. A list of
// many hosts that do not answer is sent in waves of one time-out each; hosts
// whose echo could not be sent within this bound are left without a result
// (empty text here, NotMeasured from PingBatch).
inline constexpr std::chrono::milliseconds PingBatchBudget{5 * PingTimeout};

// The result for a host that gave no reply in time, or could not be looked up.
inline constexpr QLatin1String PingFirewalledText { "Firewalled" };

// What the PING column shows when this machine cannot send ICMP echoes at all
// (no unprivileged ICMP socket and no raw socket).
inline constexpr QLatin1String PingUnavailableText { "No ping" };

// The address of a host text in numeric form ("192.0.2.7", also the short
// forms inet_aton takes), found without asking DNS; std::nullopt otherwise.
std::optional<Ipv4Address> parseNumericAddress(const QString &host) noexcept;

// Whether a host text is worth a name look-up at all: not empty and free of
// NUL, which would cut the name short and resolve a prefix.
bool isLookupCandidate(const QString &host) noexcept;

// Looks the host text up (IPv4 only, first address). A dotted address is taken
// as it is, without asking DNS. On any failure `out` is all zero. Never throws.
void ResolveAddress(const QString &host, Ipv4Address &out) noexcept;

// The blocking forms below wait on the caller's thread; PingBatch does the
// same work on the event loop.

// Sends one ICMP echo to the host and writes the round trip in milliseconds as
// decimal digits, or exactly "Firewalled" when no reply came in time or the host
// could not be looked up (then nothing is sent). When no ICMP socket can be
// opened, `result` is left as it was. Never throws.
void PingAddress(const QString &host, QString &result) noexcept;

// Pings every host at once over one socket and returns one result per host, in
// input order, by the same rules as PingAddress; duplicates get their own echo.
// Takes about one time-out however many hosts there are (up to a few hundred),
// and never much longer than PingBatchBudget.
// std::nullopt when no ICMP socket can be opened. Never throws.
std::optional<QStringList> PingAddresses(const QStringList &hosts) noexcept;
