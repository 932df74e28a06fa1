#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookieJar>
#include <QUrl>

// The cookies lobbies set, kept in memory for the life of the client and
// capped per lobby host, so that a lobby cannot make the client hold (and
// send back) more than a lobby needs. Nothing in the lobby protocol depends
// on cookies.
class LobbyCookieJar final : public QNetworkCookieJar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LobbyCookieJar)

public:
    static constexpr int MaxCookiesPerLobby = 50;
    // Names and values together: the "Cookie" header stays well inside what
    // a lobby accepts for a whole request.
    static constexpr qsizetype MaxCookieBytesPerLobby = qsizetype { 8 } * 1024;

    using QNetworkCookieJar::QNetworkCookieJar;
    ~LobbyCookieJar() override;

    // Stores the cookies of a reply's "Set-Cookie" header values. False, and
    // nothing stored, when they would bring the lobby past a cap.
    bool storeFromReply(const QList<QByteArray> &setCookieValues, const QUrl &url);
};
