/*
 * Makes untrusted text safe to write into log lines. utf8Sequence decodes one well-formed UTF-8
 * sequence, and appendClean copies each sequence or percent-escapes its bytes when it is
 * malformed, could hide or reorder text, or, for a Field, would break the field apart. Output is
 * capped in bytes and marked "..." where it is cut. logTimestamp formats milliseconds as a UTC ISO
 * 8601 time.
 */
#include "server/text/LogText.h"

#include <ctime>

namespace LobbyText {

namespace {

// The length of the UTF-8 sequence that starts text at `at`, with its code
// point; 0 where the bytes are none (overlong, a surrogate, past U+10FFFF, cut).
std::size_t utf8Sequence(std::string_view text, std::size_t at, char32_t &codePoint)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Starting at 0xc2 refuses the lead bytes 0xc0 and 0xc1, which could only begin overlong
    // two-byte forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1fu;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fu;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3fu);
    }
    // Overlong three- and four-byte forms are caught by the minimum: e0 80 80 decodes to 0, which
    // is below 0x800, so it returns 0.
    if (codePoint < least || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

// What could end a line, hide text or turn it around on an operator's screen.
bool hides(char32_t c)
{
    // The checks cover C0 and C1 controls, DEL, line and paragraph separators, and the
    // bidirectional marks, embeddings, overrides and isolates.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x061c
        || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

void appendClean(std::string &out, std::string_view text, CleanText kind, std::size_t limit)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    static constexpr std::string_view Cut = "...";
    const std::size_t start = out.size();
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(text, at, codePoint);
        // A Field also escapes space, '"' and '%', so the value stays one token and a literal '%'
        // cannot pass for an escape.
        const bool escaped = length == 0 || hides(codePoint)
            || (kind == CleanText::Field
                && (codePoint == ' ' || codePoint == '"' || codePoint == '%'));
        // A malformed byte is escaped alone and the scan moves one byte on.
        const std::size_t bytes = std::max<std::size_t>(length, 1);
        // The limit counts output bytes from start, at three per escaped byte. With limit 5,
        // "abcdef" gives "abcde...". The "..." is added beyond the limit.
        if (out.size() - start + (escaped ? 3 * bytes : bytes) > limit) {
            out += Cut;
            return;
        }
        if (escaped) {
            for (std::size_t i = 0; i < bytes; ++i) {
                const auto byte = static_cast<unsigned char>(text[at + i]);
                out += '%';
                out += Hex[byte >> 4];
                out += Hex[byte & 0x0f];
            }
        } else {
            out.append(text.substr(at, length));
        }
        at += bytes;
    }
}

std::string clean(std::string_view text, CleanText kind, std::size_t limit)
{
    std::string out;
    appendClean(out, text, kind, limit);
    return out;
}

std::string logTimestamp(std::int64_t wallMs)
{
    // Milliseconds are truncated to whole seconds; the time is formatted in UTC with a trailing Z.
    const std::time_t seconds = std::time_t(wallMs / 1000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace LobbyText
