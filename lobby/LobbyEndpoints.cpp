/*
 * Forms each lobby request address by appending a script name and its query to the base address as
 * given, so the base must end with "/" as the default does. Every free-text or identifier value is
 * percent-encoded, a boolean becomes "1" or "0", and a port is written in decimal.
 */
#include "lobby/LobbyEndpoints.h"

#include <QUrl>

namespace {

QString encoded(const QString &value)
{
    // The value is encoded as UTF-8, and all but the unreserved characters are escaped: "a b&c"
    // becomes "a%20b%26c", so "&" cannot start a new key.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

namespace LobbyEndpoints {

QString publicAddress(const QString &baseUrl)
{
    return baseUrl + QStringLiteral("ip.php");
}

QString version(const QString &baseUrl)
{
    return baseUrl + QStringLiteral("version.php");
}

QString gameList(const QString &baseUrl)
{
    return baseUrl + QStringLiteral("send_list.php");
}

QString addGame(
    const QString &baseUrl, const QString &address, const QString &description, bool hasPassword)
{
    // Only whether a password is set is sent, as pass=1 or pass=0.
    return baseUrl + QStringLiteral("add_game.php?ip_addr=") + encoded(address)
        + QStringLiteral("&desc=") + encoded(description) + QStringLiteral("&pass=")
        + flag(hasPassword);
}

QString refreshGame(const QString &baseUrl, const QString &gameId, const QString &token)
{
    // The token travels under the key "md5sum", as it does in removeHost and checkPort.
    return baseUrl + QStringLiteral("refresh_game.php?game_id=") + encoded(gameId)
        + QStringLiteral("&md5sum=") + encoded(token);
}

QString removeHost(const QString &baseUrl, const QString &gameId, const QString &token)
{
    return baseUrl + QStringLiteral("remove_host.php?game_id=") + encoded(gameId)
        + QStringLiteral("&md5sum=") + encoded(token);
}

QString checkGame(const QString &baseUrl, const QString &gameId)
{
    return baseUrl + QStringLiteral("check_game.php?game_id=") + encoded(gameId);
}

QString stopPlaying(const QString &baseUrl, const QString &gameId)
{
    return baseUrl + QStringLiteral("stop_playing.php?game_id=") + encoded(gameId);
}

QString checkPort(const QString &baseUrl, const QString &gameId, const QString &token, quint16 port)
{
    // For example, port 8661 adds "&port=8661&proto=tcp"; the protocol is always tcp.
    return baseUrl + QStringLiteral("check_port.php?game_id=") + encoded(gameId)
        + QStringLiteral("&md5sum=") + encoded(token) + QStringLiteral("&port=")
        + QString::number(port) + QStringLiteral("&proto=tcp");
}

} // namespace LobbyEndpoints
