/*
 * Splits a lobby address into scheme, host, port and path, and builds the raw HTTP/1.0 GET the
 * lobby is sent. of() leaves valid false unless the scheme, port and host all parse, so callers
 * check valid before using the other members.
 */
#include "lobby/LobbyTarget.h"

LobbyTarget LobbyTarget::of(const QString &url)
{
    QString address = url;
    address.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        address.truncate(hash);
    LobbyTarget target;
    const QString plain = QStringLiteral("http://");
    const QString secure = QStringLiteral("https://");
    target.secure = address.startsWith(secure, Qt::CaseInsensitive);
    // Any scheme but http or https returns here with valid false.
    if (!target.secure && !address.startsWith(plain, Qt::CaseInsensitive))
        return target;
    // The port follows the scheme first, so an explicit port can replace it later.
    target.port = target.defaultPort();
    const QString rest = address.mid(target.secure ? secure.size() : plain.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString hostPort = slash < 0 ? rest : rest.left(slash);
    target.path = slash < 0 ? QByteArray("/") : rest.mid(slash).toUtf8();
    // The last colon splits host from port, so "h:1:81" gives host "h:1" and port 81.
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    target.host = colon < 0 ? hostPort : hostPort.left(colon);
    if (colon >= 0) {
        bool ok = false;
        target.port = hostPort.mid(colon + 1).toInt(&ok);
        // A port that is not a number, or is outside 1 to 65535, leaves valid false.
        if (!ok || target.port <= 0 || target.port > 65535)
            return target;
    }
    target.valid = !target.host.isEmpty();
    return target;
}

QByteArray LobbyTarget::serverUrl() const
{
    return QStringLiteral("%1://%2:%3/").arg(scheme(), host).arg(port).toUtf8();
}

QUrl LobbyTarget::url() const
{
    return QUrl(
        QStringLiteral("%1://%2:%3").arg(scheme(), host).arg(port) + QString::fromUtf8(path));
}

QByteArray LobbyTarget::hostHeader() const
{
    QByteArray value = host.toUtf8();
    // The default port is left out, so a secure target on 443 gives "host" and one on 8080 gives
    // "host:8080".
    if (port != defaultPort())
        value += ':' + QByteArray::number(port);
    return value;
}

QByteArray LobbyTarget::requestBytes(const QList<QNetworkCookie> &cookies) const
{
    QByteArray bytes = "GET " + path
        + " HTTP/1.0\r\n"
          "Connection: keep-alive\r\n"
          "Content-Type: text/html\r\n"
          "Proxy-Connection: CLOSE\r\n"
          "Host: "
        + hostHeader()
        + "\r\n"
          "Accept: text/html, */*\r\n"
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    if (!cookies.isEmpty()) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : cookies)
            pairs << cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        bytes += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    // The empty line ends the headers.
    return bytes + "\r\n";
}
