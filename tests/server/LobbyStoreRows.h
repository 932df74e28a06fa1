#pragma once

#include <optional>

#include <QStringList>
#include <QTest>

#include "tests/server/RedisServerProcess.h"

// The two stores a lobby test runs on, as the rows of a column "store"
// ("sqlite", "redis"), and the lobby's options that pick a row's store.
namespace LobbyStoreRows {

inline void add()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("redis") << QStringLiteral("redis");
}

// SQLite in memory, or `redis` emptied first; nothing when it could not be.
inline std::optional<QStringList> options(const QString &store, RedisServerProcess &redis)
{
    if (store != QLatin1String("redis"))
        return QStringList { "--db", ":memory:" };
    if (!redis.flush())
        return std::nullopt;
    return QStringList { "--redis", redis.socketPath() };
}

} // namespace LobbyStoreRows
