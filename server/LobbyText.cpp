#include "LobbyText.h"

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
    const QString decoded = QString::fromUtf8(raw.data(), qsizetype(raw.size()));

    QString text;
    text.reserve(decoded.size());
    for (const char32_t codePoint : decoded.toUcs4()) {
        if (!breaksARecord(codePoint))
            text.append(QString::fromUcs4(&codePoint, 1));
    }

    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(QStringLiteral("<BR>"), Qt::CaseInsensitive);
    }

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

std::optional<std::int64_t> parseGameId(std::string_view text)
{
    if (text.empty() || text.size() > 18)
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

std::string networkOf(std::string_view callerAddress)
{
    const std::string text(callerAddress);
    in_addr v4 {};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        auto *bytes = reinterpret_cast<unsigned char *>(&v4);
        bytes[3] = 0;
        char buffer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
        return std::string(buffer) + "/24";
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
        char buffer[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &v6, buffer, sizeof buffer);
        return std::string(buffer) + "/64";
    }
    return text;
}

std::string callerAddress(std::string_view remoteAddress)
{
    constexpr std::string_view Mapped = "::ffff:";
    if (remoteAddress.size() > Mapped.size() && remoteAddress.substr(0, Mapped.size()) == Mapped
        && isIPv4Literal(remoteAddress.substr(Mapped.size())))
        remoteAddress.remove_prefix(Mapped.size());
    return std::string(remoteAddress);
}

} // namespace LobbyText
