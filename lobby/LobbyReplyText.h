#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// How the lobby's plain-text replies are read.
namespace LobbyReplyText {

// Reply bytes as text. The lobby speaks UTF-8; malformed bytes never fail and
// a leading byte-order mark is kept.
QString text(const QByteArray &body);

// A reply to add_game.php or check_game.php is a refusal exactly when it
// contains "NOT_OK" anywhere (case-sensitive).
bool isRefusal(const QString &reply);

struct RegisteredGame
{
    QString gameId;
    QString token;
};
// An accepted add_game.php reply: the id before the first space, the token
// after it, unchanged. Without a space: empty id, the whole reply as token.
RegisteredGame registration(const QString &reply);

// An accepted add_game.php reply that can be used: not empty, and its id a
// positive whole number. nullopt for anything else: no game may start then.
std::optional<RegisteredGame> usableRegistration(const QString &reply);

// The text shown for a refused check_game.php: everything after the first
// "NOT_OK", unchanged (empty when nothing follows).
QString refusalText(const QString &reply);

} // namespace LobbyReplyText
