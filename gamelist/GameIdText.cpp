/*
 * Parses a game id typed as text into a qint32: an optional sign, then decimal digits, or hex
 * digits after "$", "x", "X" or "0x". Empty text is valid and means no id.
 */
#include "gamelist/GameIdText.h"

#include <cstdint>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<qint32> parseInteger(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a prefix alone, such as "-" or "0x", fails.
    if (i == s.size())
        return std::nullopt;

    if (hex) {
        // A 32-bit pattern: "$FFFFFFFF" is -1. Leading zeros are not significant.
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < s.size(); ++i) {
            const int d = hexDigit(s[i]);
            if (d < 0)
                return std::nullopt;
            // Leading zeros are not counted, so "$000000001" passes while nine significant digits
            // fail.
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | std::uint32_t(d);
        }
        // Negation wraps in 32 bits: "-$1" gives 0xFFFFFFFF, that is -1.
        if (negative)
            value = 0u - value;
        return qint32(value);
    }

    // The magnitude in 64 bits; the sign decides the upper bound.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
        // The limit depends on the sign, so "-2147483648" passes and "2147483648" fails.
        if (value > limit)
            return std::nullopt;
    }
    return qint32(negative ? -value : value);
}

} // namespace

namespace GameIdText {

std::optional<qint32> parse(QStringView text, bool *ok)
{
    if (text.isEmpty()) {
        *ok = true;
        return std::nullopt;
    }
    const std::optional<qint32> value = parseInteger(text);
    *ok = value.has_value();
    return value;
}

} // namespace GameIdText
