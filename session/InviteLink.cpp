#include "session/InviteLink.h"

#include <QList>

#include "session/JoinAddress.h"

namespace {

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// A decimal number without leading zeros, at most `max`.
bool isPlainNumber(QStringView text, qint64 max)
{
    if (!isDigits(text) || text.size() > 10 || (text.size() > 1 && text.front() == u'0'))
        return false;
    return text.toLongLong() <= max;
}

// A lobby id is a positive signed 32-bit number.
bool isGameId(QStringView text)
{
    return isPlainNumber(text, 2147483647) && text != u"0";
}

} // namespace

std::optional<InviteLink> InviteLink::parse(QStringView text)
{
    if (text.size() > MaxLength)
        return std::nullopt;
    // Scheme and host ("join") are case-insensitive in any URL (RFC 3986); the path is exact.
    const QString prefix = Scheme.toString() + QStringLiteral("://join/");
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QList<QStringView> parts = text.mid(prefix.size()).split(u'/');
    if (parts.size() != 2 || !JoinAddress::isDottedIpv4(parts.at(0)) || !isGameId(parts.at(1)))
        return std::nullopt;
    return InviteLink { parts.at(0).toString(), parts.at(1).toString() };
}

std::optional<QString> InviteLink::format(const QString &address, const QString &gameId)
{
    if (!JoinAddress::isDottedIpv4(address) || !isGameId(gameId))
        return std::nullopt;
    return InviteLink { address, gameId }.toString();
}

QString InviteLink::toString() const
{
    return Scheme.toString() + QStringLiteral("://join/") + address + u'/' + gameId;
}
