/*
 * Chooses the lobby's base address by precedence and derives the project page address from it by
 * trimming the string.
 */
#include "lobby/LobbyConfig.h"

namespace LobbyConfig {

QString baseUrl(const QString &storedValue)
{
    QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!storedValue.isEmpty())
        return storedValue;
    return QString::fromLatin1(DefaultBaseUrl);
}

QString projectPageAddress(const QString &baseUrl)
{
    QString page = baseUrl;
    const QString scheme = QStringLiteral("http://");
    if (page.startsWith(scheme))
        page.remove(0, scheme.size());
    if (page.endsWith(QLatin1Char('/')))
        page.chop(1);
    return page;
}

} // namespace LobbyConfig
