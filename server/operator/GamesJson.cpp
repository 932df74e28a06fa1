/*
 * Turns the listed games into a compact JSON document using Qt's JSON classes, which handle the
 * escaping. It also adds the time of generation in UTC.
 */
#include "server/operator/GamesJson.h"

#include <algorithm>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

namespace GamesJson {

std::string render(const std::vector<ListedGame> &games, std::int64_t nowMs)
{
    QJsonArray list;
    for (const ListedGame &game : games) {
        // age_seconds is clamped to 0 when createdMs is later than nowMs, then truncated to whole
        // seconds: a game created 2,500 ms ago shows 2.
        list.append(QJsonObject {
            { QStringLiteral("id"), qint64(game.id) },
            { QStringLiteral("address"), fromUtf8(game.address) },
            { QStringLiteral("players"), game.players },
            { QStringLiteral("password"), game.hasPassword },
            { QStringLiteral("description"), fromUtf8(game.description) },
            { QStringLiteral("age_seconds"),
                qint64(std::max<std::int64_t>(0, nowMs - game.createdMs) / 1000) },
        });
    }
    // Qt::UTC with ISODate makes the text end in Z.
    const QString generated = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::ISODate);
    const QJsonObject root { { QStringLiteral("games"), list },
        { QStringLiteral("generated"), generated } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace GamesJson
