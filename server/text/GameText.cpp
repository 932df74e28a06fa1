/*
 * Cleans the text fields of the lobby protocol. A description is decoded as UTF-8, stripped of
 * characters that could split a record and of "<BR>", and cut to a number of code points. IPv4
 * literals are checked with inet_pton, and game ids are parsed strictly so that each id has
 * exactly one spelling.
 */
#include "server/text/GameText.h"

#include <charconv>

#include <arpa/inet.h>

#include <QChar>
#include <QList>
#include <QString>

namespace LobbyText {

namespace {

bool breaksARecord(char32_t codePoint)
{
    // The Qt categories tested are Cc, Zl and Zp: control characters, line separators and
    // paragraph separators.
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
    const QString decoded = QString::fromUtf8(raw.data(), qsizetype(raw.size()));

    QString text;
    text.reserve(decoded.size());
    for (const char32_t codePoint : decoded.toUcs4()) {
        if (!breaksARecord(codePoint))
            text.append(QString::fromUcs4(&codePoint, 1));
    }

    // The removal repeats until the size stops changing: "<B<BR>R>" becomes "<BR>" and then "".
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(QStringLiteral("<BR>"), Qt::CaseInsensitive);
    }

    QList<uint> codePoints = text.toUcs4();
    // The cut counts code points after the removals, so removed text does not use up the limit.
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
    // The copy gives inet_pton the NUL-terminated string it needs.
    const std::string copy(text);
    in_addr parsed {};
    return inet_pton(AF_INET, copy.c_str(), &parsed) == 1;
}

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

} // namespace LobbyText
