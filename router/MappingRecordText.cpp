/*
 * Turns a PortMapping into one URL query line of key and value pairs, and back. fromText() needs
 * "via" to be "upnp" or "natpmp", a port GamePort accepts, an external port from 1 to 65535 and a
 * parsable router address; a UPnP record must also carry its description URL. Anything else yields
 * no mapping.
 */
#include <QUrl>
#include <QUrlQuery>

#include "router/MappingMemory.h"

// A URL query: every value escaped, the order of the keys free.
namespace MappingRecordText {

QString toText(const PortMapping &mapping)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("via"),
        mapping.protocol == MappingProtocol::Upnp ? QStringLiteral("upnp")
                                                  : QStringLiteral("natpmp"));
    query.addQueryItem(QStringLiteral("port"), mapping.port.toText());
    query.addQueryItem(QStringLiteral("external-port"), QString::number(mapping.externalPort));
    query.addQueryItem(QStringLiteral("router"), mapping.router.toString());
    if (!mapping.upnpDescriptionUrl.isEmpty())
        // QUrlQuery takes a "%41" in a value as encoded already: encode it all.
        query.addQueryItem(QStringLiteral("description"),
            QString::fromLatin1(
                QUrl::toPercentEncoding(QString::fromUtf8(mapping.upnpDescriptionUrl))));
    return query.toString(QUrl::FullyEncoded);
}

std::optional<PortMapping> fromText(const QString &text)
{
    // A missing key reads as empty text, which each check below rejects.
    const QUrlQuery query(text);
    PortMapping mapping;
    const QString via = query.queryItemValue(QStringLiteral("via"));
    // "natpmp" leaves the protocol as PortMapping sets it by default.
    if (via == QLatin1String("upnp"))
        mapping.protocol = MappingProtocol::Upnp;
    else if (via != QLatin1String("natpmp"))
        return std::nullopt;
    const std::optional<GamePort> port
        = GamePort::fromText(query.queryItemValue(QStringLiteral("port")));
    bool numeric = false;
    const uint externalPort
        = query.queryItemValue(QStringLiteral("external-port")).toUInt(&numeric);
    mapping.router = QHostAddress(query.queryItemValue(QStringLiteral("router")));
    if (!port || !numeric || externalPort == 0 || externalPort > 65535 || mapping.router.isNull())
        return std::nullopt;
    mapping.port = *port;
    mapping.externalPort = static_cast<quint16>(externalPort);
    // Decoding fully undoes the whole-value encoding toText() applied, giving back the original
    // bytes.
    mapping.upnpDescriptionUrl
        = query.queryItemValue(QStringLiteral("description"), QUrl::FullyDecoded).toUtf8();
    if (mapping.protocol == MappingProtocol::Upnp && mapping.upnpDescriptionUrl.isEmpty())
        return std::nullopt;
    // The lease and the external address are not stored, so they come back as PortMapping's
    // defaults.
    return mapping;
}

} // namespace MappingRecordText
