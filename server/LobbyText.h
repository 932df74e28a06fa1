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

// A game id as the lobby hands it out: decimal digits, no leading zero, in range.
std::optional<std::int64_t> parseGameId(std::string_view text);

// TokenLength lowercase hex characters from the kernel's CSPRNG.
std::string newToken();

// Compares without an early exit, so that timing tells nothing of a token.
bool tokensEqual(std::string_view expected, std::string_view given);

// The levels at which the lobby counts callers, as an allocation really has
// them. Each takes an address, or a prefix this namespace made ("…/64"); any
// other text stands for itself.
//
// The network: an IPv4 /24 ("192.0.2.0/24") or IPv6 /64 ("2001:db8:1:2::/64"),
// one LAN behind one router.
std::string networkOf(std::string_view callerAddress);
// The site: what one customer is given, an IPv6 /48 ("2001:db8:1::/48"; a /56
// lies inside it) or, for IPv4, the /24 again.
std::string siteOf(std::string_view callerAddress);
// The player: one IPv4 address (a household behind NAT), or one IPv6 /64 (a
// household whose every device has addresses of its own).
std::string playerOf(std::string_view callerAddress);

// The caller's address as dotted text; IPv4-mapped IPv6 addresses are unwrapped.
std::string callerAddress(std::string_view remoteAddress);

// The one cleaner for every line the lobby writes (its log, the HTTP
// library's messages, ban reasons) and every reason a client is told: text
// that cannot hide, forge or break a line. Bytes that are not UTF-8, control
// characters (C0, DEL, C1), the line and paragraph separators and the
// bidirectional controls are written as "%HH" for each of their bytes; other
// UTF-8 stays as it is, so that cleaning twice changes nothing. A Field (a
// path, a method: one space-separated item of a log line) also escapes space,
// '"' and '%', so that it reads as the request spelt it.
enum class CleanText
{
    Line,
    Field,
};
// Appends at most `limit` bytes, cut between whole characters and escapes,
// and then "..." when it had to cut.
void appendClean(std::string &out, std::string_view text, CleanText kind = CleanText::Line,
    std::size_t limit = std::string::npos);
std::string clean(
    std::string_view text, CleanText kind = CleanText::Line, std::size_t limit = std::string::npos);

} // namespace LobbyText
