#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fields of a game as the lobby protocol carries them.
namespace LobbyText {

inline constexpr std::size_t MaxDescriptionLength = 50;

// A description that can never break a list record: malformed UTF-8 becomes
// U+FFFD, control characters and line separators go, every "<BR>" in any case
// goes (repeatedly, so that a removal cannot form a new one), and the rest is
// cut to maxChars code points.
std::string sanitizeDescription(std::string_view raw, std::size_t maxChars = MaxDescriptionLength);

// A dotted-quad IPv4 literal and nothing else (no names, no IPv6, no padding).
bool isIPv4Literal(std::string_view text);

// A game id as the lobby hands it out: decimal digits, no leading zero, in range.
std::optional<std::int64_t> parseGameId(std::string_view text);

} // namespace LobbyText
