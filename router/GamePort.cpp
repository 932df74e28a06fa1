/*
 * Parses and prints the settings text of a game port: digits for 1 to 65535, optionally followed
 * by a slash and "udp" or "tcp" in any case, with no suffix meaning both transports; toText()
 * writes the same form back, so any port with a nonzero number survives the round trip.
 */
#include "router/GamePort.h"

#include <algorithm>

std::optional<GamePort> GamePort::fromText(QStringView text)
{
    text = text.trimmed();
    GamePort port;
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0) {
        const QStringView transport = text.sliced(slash + 1).trimmed();
        if (transport.compare(u"udp", Qt::CaseInsensitive) == 0)
            port.transport = Transport::Udp;
        else if (transport.compare(u"tcp", Qt::CaseInsensitive) == 0)
            port.transport = Transport::Tcp;
        else
            return std::nullopt;
        text = text.first(slash).trimmed();
    }
    // toUShort() would take a sign or spaces inside; only digits are a port.
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](QChar c) {
            // Only ASCII digits pass, and at most five of them, so the number below always fits a
            // uint.
            return c.isDigit() && c < u'\x80';
        }))
        return std::nullopt;
    const uint number = text.toUInt();
    // Five digits still allow up to 99999; "70000" gets this far and is turned away here.
    if (number == 0 || number > 65535)
        return std::nullopt;
    port.number = static_cast<quint16>(number);
    return port;
}

QString GamePort::toText() const
{
    switch (transport) {
    case Transport::Udp:
        return QStringLiteral("%1/udp").arg(number);
    case Transport::Tcp:
        return QStringLiteral("%1/tcp").arg(number);
    case Transport::Both:
        break;
    }
    // Both carries no suffix, so port 7777 on both transports reads "7777".
    return QString::number(number);
}
