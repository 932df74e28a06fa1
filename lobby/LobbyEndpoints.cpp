#include "lobby/LobbyEndpoints.h"

#include <algorithm>

#include <QStringDecoder>
#include <QUrl>

namespace {

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

const QString NotOk = QStringLiteral("NOT_OK");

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
    return baseUrl + QStringLiteral("add_game.php?ip_addr=") + encoded(address)
        + QStringLiteral("&desc=") + encoded(description) + QStringLiteral("&pass=")
        + flag(hasPassword);
}

QString refreshGame(const QString &baseUrl, const QString &gameId, const QString &token)
{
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

} // namespace LobbyEndpoints

namespace LobbyReplyText {

QString text(const QByteArray &body)
{
    // A byte-order mark is part of the reply like any other bytes: a version
    // reply that starts with one is not this program's title.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(body);
}

bool isRefusal(const QString &reply)
{
    return reply.contains(NotOk);
}

RegisteredGame registration(const QString &reply)
{
    const qsizetype space = reply.indexOf(QLatin1Char(' '));
    if (space < 0)
        return { QString(), reply };
    return { reply.left(space), reply.mid(space + 1) };
}

std::optional<RegisteredGame> usableRegistration(const QString &reply)
{
    RegisteredGame registration = LobbyReplyText::registration(reply);
    const QString &id = registration.gameId;
    const bool digits = !id.isEmpty()
        && std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || id.count(QLatin1Char('0')) == id.size())
        return std::nullopt;
    return registration;
}

QString refusalText(const QString &reply)
{
    const qsizetype at = reply.indexOf(NotOk);
    return at < 0 ? QString() : reply.mid(at + NotOk.size());
}

} // namespace LobbyReplyText
