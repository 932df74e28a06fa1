#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

// Where one request goes, split from its address as the lobby's client always
// split it, and the GET it sends there.
struct LobbyTarget
{
    QString host;
    bool secure = false; // https: TLS with the lobby's certificate verified
    int port = 80;
    QByteArray path; // the request target, from the '/' after the host
    bool valid = false;

    // Backslashes become slashes and nothing from a '#' on is sent.
    static LobbyTarget of(const QString &url);

    int defaultPort() const { return secure ? 443 : 80; }
    QString scheme() const { return secure ? QStringLiteral("https") : QStringLiteral("http"); }
    // Whether a connection made for `other` leads here too.
    bool sameServer(const LobbyTarget &other) const
    {
        return host == other.host && port == other.port && secure == other.secure;
    }

    // The server alone, for libcurl to connect to.
    QByteArray serverUrl() const;
    // The whole address, for the cookies kept for it.
    QUrl url() const;
    // The request with the exact headers the lobby expects, and `cookies`.
    QByteArray requestBytes(const QList<QNetworkCookie> &cookies) const;

private:
    QByteArray hostHeader() const;
};
