#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small pure helpers for the texts that cross the lobby protocol.
namespace LobbyText {

inline constexpr std::size_t MaxDescriptionLength = 50;
inline constexpr std::size_t TokenLength = 32;

// A description that can never break a list record: malformed UTF-8 becomes
// U+FFFD, control characters and line separators go, every "<BR>" in any case
// goes (repeatedly, so that a removal cannot form a new one), and the rest is
// cut to maxChars code points.
std::string sanitizeDescription(std::string_view raw, std::size_t maxChars = MaxDescriptionLength);

// A dotted-quad IPv4 literal and nothing else (no names, no IPv6, no padding).
bool isIPv4Literal(std::string_view text);

// A game id as clients send it back: decimal digits only, positive, in range.
std::optional<std::int64_t> parseGameId(std::string_view text);

// TokenLength lowercase hex characters from the kernel's CSPRNG.
std::string newToken();

// Compares without an early exit, so that timing tells nothing of a token.
bool tokensEqual(std::string_view expected, std::string_view given);

// The network a caller address belongs to for the per-network limits: its
// IPv4 /24 ("192.0.2.0/24") or IPv6 /64 ("2001:db8:1:2::/64"); any other text
// stands for itself.
std::string networkOf(std::string_view callerAddress);

// The caller's address as dotted text; IPv4-mapped IPv6 addresses are unwrapped.
std::string callerAddress(std::string_view remoteAddress);

} // namespace LobbyText
