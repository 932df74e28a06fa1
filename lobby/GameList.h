#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class GameListTable;

// Measures the round trip to each host, one result text per host in the same
// order; nullopt when no ICMP socket can be had at all.
using PingHosts = std::function<std::optional<QStringList>(const QStringList &hosts)>;

// Empties the table and fills it from the lobby's list reply, one row per
// record. All hosts are pinged together once the records have been read, and
// every row's PING is set from the result (unavailableText when the probe has
// no socket). A Game_ID that is no integer throws Failure; the rows read so
// far, the half-filled pending one included, are pinged before it leaves.
void loadGameList(GameListTable &table, const QString &reply, const PingHosts &pingHosts,
    const QString &unavailableText);

// The same for the raw reply body, read as the lobby's UTF-8; malformed bytes
// show as replacement characters and never fail.
void loadGameList(GameListTable &table, const QByteArray &reply, const PingHosts &pingHosts,
    const QString &unavailableText);
