/*
 * Checks the text a player joins before it reaches the game. isDottedIpv4 splits on dots and wants
 * exactly four canonical octets. isJoinable sends text with a colon to Qt's address parser and
 * everything else to the IPv4 or host-name rules.
 */
#include "session/JoinAddress.h"

#include <algorithm>

#include <QHostAddress>
#include <QList>

namespace {

constexpr qsizetype MaxNameLength = 253;
constexpr qsizetype MaxLabelLength = 63;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isOctet(QStringView part)
{
    // Leading zeros are refused, so "010" fails even though its value fits; three digits at most
    // keeps toInt far from overflow before the 255 test.
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
        return false;
    for (const QChar c : part) {
        if (!isDigit(c))
            return false;
    }
    return part.toInt() <= 255;
}

bool isLabel(QStringView label)
{
    // An empty label fails, which rejects "a..b", a leading or trailing dot, and the empty text.
    if (label.isEmpty() || label.size() > MaxLabelLength || label.front() == u'-'
        || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && !isDigit(c) && c != u'-')
            return false;
    }
    return true;
}

bool isHostName(QStringView text)
{
    if (text.size() > MaxNameLength)
        return false;
    const QList<QStringView> labels = text.split(u'.');
    for (const QStringView label : labels) {
        if (!isLabel(label))
            return false;
    }
    return !std::all_of(labels.back().begin(), labels.back().end(), isDigit);
}

} // namespace

namespace JoinAddress {

bool isDottedIpv4(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), isOctet);
}

bool isJoinable(QStringView text)
{
    // A colon means IPv6 only, so such text never falls through to the name rules; the protocol
    // check rejects anything the parser reads as another protocol.
    if (text.contains(u':')) {
        // No zone ("%eth0"): it names an interface of this machine only.
        QHostAddress address;
        return !text.contains(u'%') && address.setAddress(text.toString())
            && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    return isDottedIpv4(text) || isHostName(text);
}

} // namespace JoinAddress
