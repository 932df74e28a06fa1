#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace LobbyText {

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

// A log line's stamp: the wall time in UTC, to the second (ISO 8601).
std::string logTimestamp(std::int64_t wallMs);

} // namespace LobbyText
