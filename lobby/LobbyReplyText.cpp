#include "lobby/LobbyReplyText.h"

#include <algorithm>

#include <QStringDecoder>

namespace {

const QString NotOk = QStringLiteral("NOT_OK");

} // namespace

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
