#pragma once

#include <QString>

// Every lobby request address, formed in one place. Values are sent as
// UTF-8 and percent-encoded (RFC 3986 unreserved characters stay as they are),
// so no value can add, drop or cut a query key.
namespace LobbyEndpoints {

QString publicAddress(const QString &baseUrl); // ip.php
QString version(const QString &baseUrl); // version.php
QString gameList(const QString &baseUrl); // send_list.php
QString addGame(const QString &baseUrl, const QString &address, const QString &description,
    bool hasPassword); // add_game.php
QString refreshGame(const QString &baseUrl, const QString &gameId, const QString &token);
QString removeHost(const QString &baseUrl, const QString &gameId, const QString &token);
QString checkGame(const QString &baseUrl, const QString &gameId);
QString stopPlaying(const QString &baseUrl, const QString &gameId);
// check_port.php: asks the lobby to reach the registered game's TCP port.
QString checkPort(
    const QString &baseUrl, const QString &gameId, const QString &token, quint16 port);

} // namespace LobbyEndpoints
