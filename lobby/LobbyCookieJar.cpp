#include "lobby/LobbyCookieJar.h"

#include <QNetworkCookie>

namespace {

// Whether a stored cookie belongs to `host`: its own host-only cookie, or one
// set for a domain that the host lies in.
bool belongsTo(const QNetworkCookie &cookie, const QString &host)
{
    const QString domain = cookie.domain();
    // A leading dot matches the bare domain and every host under it: ".b.c" matches "b.c" and
    // "a.b.c", but not "xb.c".
    if (domain.startsWith(QLatin1Char('.')))
        return host.compare(QStringView(domain).mid(1), Qt::CaseInsensitive) == 0
            || host.endsWith(domain, Qt::CaseInsensitive);
    return host.compare(domain, Qt::CaseInsensitive) == 0;
}

} // namespace

LobbyCookieJar::~LobbyCookieJar() = default;

bool LobbyCookieJar::storeFromReply(const QList<QByteArray> &setCookieValues, const QUrl &url)
{
    QList<QNetworkCookie> received;
    for (const QByteArray &value : setCookieValues)
        received << QNetworkCookie::parseCookies(value);
    // No parsable cookie was received, so there is nothing to store and no cap to check.
    if (received.isEmpty())
        return true;

    // The snapshot lets the whole reply be undone when a cap is passed.
    const QList<QNetworkCookie> before = allCookies();
    setCookiesFromUrl(received, url);
    int count = 0;
    qsizetype bytes = 0;
    const QString host = url.host();
    // Cookies already stored count as well. Each cookie adds the sizes of its name and value to
    // the byte total.
    for (const QNetworkCookie &cookie : allCookies()) {
        if (!belongsTo(cookie, host))
            continue;
        ++count;
        bytes += cookie.name().size() + cookie.value().size();
    }
    // For example, 48 stored plus 3 new ones gives 51, which is over 50, so all three are dropped.
    if (count <= MaxCookiesPerLobby && bytes <= MaxCookieBytesPerLobby)
        return true;
    setAllCookies(before);
    return false;
}
