/*
 * Text rules for the lobby. These turn client descriptions into one-line records, check IPv4
 * literals and game ids, make and compare ownership tokens, reduce caller addresses to network
 * prefixes, and escape caller-supplied text for logs or screens. The functions keep no state and
 * do not depend on one another's order. sanitizeDescription classifies characters with Qt's
 * Unicode tables. appendClean decodes UTF-8 itself, so it escapes invalid bytes instead of
 * replacing them.
 */
#include "server/LobbyText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>

#include <arpa/inet.h>
#include <sys/random.h>

#include <QChar>
#include <QList>
#include <QString>

namespace LobbyText {

namespace {

// Control characters, tab and newline among them, and the line and paragraph separator categories
// are dropped from descriptions.
bool breaksARecord(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string sanitizeDescription(std::string_view raw, std::size_t maxChars)
{
    // Invalid UTF-8 does not fail here; Qt turns it into replacement characters.
    const QString decoded = QString::fromUtf8(raw.data(), qsizetype(raw.size()));

    QString text;
    text.reserve(decoded.size());
    for (const char32_t codePoint : decoded.toUcs4()) {
        if (!breaksARecord(codePoint))
            text.append(QString::fromUcs4(&codePoint, 1));
    }

    // Repeats until nothing is removed, because one removal can join pieces into a new marker. For
    // example, "<B<BR>R>" becomes "<BR>" and then "".
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(QStringLiteral("<BR>"), Qt::CaseInsensitive);
    }

    // The limit counts code points, not bytes or UTF-16 units. The cut comes after the removals,
    // so the result holds at most maxChars code points.
    QList<uint> codePoints = text.toUcs4();
    if (std::size_t(codePoints.size()) > maxChars)
        codePoints.resize(qsizetype(maxChars));
    const QByteArray utf8 = QString::fromUcs4(
        reinterpret_cast<const char32_t *>(codePoints.constData()), codePoints.size())
                                .toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

bool isIPv4Literal(std::string_view text)
{
    // inet_pton already refuses leading zeros, short forms and trailing text.
    if (text.empty() || text.size() > 15)
        return false;
    const std::string copy(text);
    in_addr parsed {};
    return inet_pton(AF_INET, copy.c_str(), &parsed) == 1;
}

// Eighteen digits always fit in int64, so from_chars cannot overflow. "42" gives 42, while "042",
// "0" and "+1" give nothing.
std::optional<std::int64_t> parseGameId(std::string_view text)
{
    // One spelling per id: "007" would name game 7 under another text.
    if (text.empty() || text.size() > 18 || text.front() == '0')
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

std::string newToken()
{
    // TokenLength/2 random bytes, each written as two lowercase hex digits. A short read continues
    // from where it stopped, and an interrupted call is retried.
    unsigned char bytes[TokenLength / 2];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += std::size_t(got);
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string token;
    token.reserve(TokenLength);
    for (const unsigned char b : bytes) {
        token.push_back(Hex[b >> 4]);
        token.push_back(Hex[b & 0x0f]);
    }
    return token;
}

// Every byte difference is ORed into one value; a byte missing from the shorter given is compared
// against 0. With expected "ab" and given "abc", difference starts at 1, so the result is false.
// An empty expected token never matches, even an empty given one.
bool tokensEqual(std::string_view expected, std::string_view given)
{
    // Walk the expected token whatever the given length, so only the outcome differs.
    unsigned difference = expected.size() == given.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(expected[i]) ^ other;
    }
    return difference == 0 && !expected.empty();
}

namespace {

// The address with all but its first `bits` bits cleared, written as
// "<address>/<bits>"; nothing when the text is no address of that family.
std::optional<std::string> prefixOf(std::string_view callerAddress, int v4Bits, int v6Bits)
{
    // A prefix made here parses as its address.
    const std::string text(callerAddress.substr(0, callerAddress.find('/')));
    // Byte i keeps its first bits-8i bits, clamped to 0..8, through the low byte of 0xff00 shifted
    // right. With 20 bits: byte 1 keeps all 8 (0xff), byte 2 keeps 4 (0xff0 becomes 0xf0), byte 3
    // keeps none.
    const auto clear = [](unsigned char *bytes, int size, int bits) {
        for (int i = 0; i < size; ++i) {
            const int kept = std::clamp(bits - 8 * i, 0, 8);
            bytes[i] &= static_cast<unsigned char>(0xff00 >> kept);
        }
    };
    in_addr v4 {};
    // A v4Bits of 0 skips IPv4 and tries only IPv6.
    if (v4Bits > 0 && inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        clear(reinterpret_cast<unsigned char *>(&v4), 4, v4Bits);
        char buffer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
        // A full-length IPv4 prefix is written as the bare address; IPv6 always carries its
        // suffix.
        return std::string(buffer) + (v4Bits == 32 ? "" : "/" + std::to_string(v4Bits));
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        clear(v6.s6_addr, 16, v6Bits);
        char buffer[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &v6, buffer, sizeof buffer);
        return std::string(buffer) + "/" + std::to_string(v6Bits);
    }
    return std::nullopt;
}

} // namespace

std::string networkOf(std::string_view callerAddress)
{
    return prefixOf(callerAddress, 24, 64).value_or(std::string(callerAddress));
}

// Like networkOf for IPv4, but groups IPv6 callers by the wider /48.
std::string siteOf(std::string_view callerAddress)
{
    return prefixOf(callerAddress, 24, 48).value_or(std::string(callerAddress));
}

// A whole IPv4 address, or an IPv6 /64.
std::string playerOf(std::string_view callerAddress)
{
    return prefixOf(callerAddress, 32, 64).value_or(std::string(callerAddress));
}

std::string callerAddress(std::string_view remoteAddress)
{
    constexpr std::string_view Mapped = "::ffff:";
    if (remoteAddress.size() > Mapped.size() && remoteAddress.substr(0, Mapped.size()) == Mapped
        && isIPv4Literal(remoteAddress.substr(Mapped.size())))
        remoteAddress.remove_prefix(Mapped.size());
    return std::string(remoteAddress);
}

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
    // Lead bytes 0x80 to 0xc1 and above 0xf4 are refused here. The least check below refuses
    // overlong forms: E0 80 80 decodes to 0, which is under 0x800.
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
    // A sequence cut short by the end of the text is refused.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        // Each continuation byte must have the form 10xxxxxx.
        if ((next & 0xc0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3fu);
    }
    if (codePoint < least || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

// What could end a line, hide text or turn it around on an operator's screen.
bool hides(char32_t c)
{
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
        // An invalid sequence escapes only its lead byte, and decoding resumes at the next byte.
        // Field text also escapes space, '"' and '%', so the value stays one token.
        const bool escaped = length == 0 || hides(codePoint)
            || (kind == CleanText::Field
                && (codePoint == ' ' || codePoint == '"' || codePoint == '%'));
        const std::size_t bytes = std::max<std::size_t>(length, 1);
        // limit counts only what this call appends, and an escaped byte costs three. With limit 5,
        // "ab\n" gives "ab%0A", but "abc\n" gives "abc..." because 3+3 exceeds 5. The added "..."
        // can take the output three bytes past limit.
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

} // namespace LobbyText
