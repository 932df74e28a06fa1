#pragma once

#include <optional>
#include <stdexcept>

#include <QEventLoop>
#include <QTimer>

#include "lobby/LobbyClient.h"

// Sends one request and waits for its end on a local event loop, for tests
// that look at one exchange at a time.
inline LobbyResult fetch(LobbyClient &client, const QString &url, int timeoutMs = 60000)
{
    QObject context;
    QEventLoop loop;
    std::optional<LobbyResult> result;
    client.get(url, &context, [&](const LobbyResult &reply) {
        result = reply;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return result.value_or(LobbyResult { {},
        LobbyFailure { LobbyFailure::Kind::Transport, 0, QStringLiteral("(no reply in time)") } });
}

// The body of a successful request. A failure throws, which fails the test
// that did not expect it; tests of failures look at fetch().failure instead.
inline QByteArray fetchBody(LobbyClient &client, const QString &url)
{
    LobbyResult result = fetch(client, url);
    if (result.failure)
        throw std::runtime_error(QStringLiteral("lobby failure %1 (%2): %3")
                                     .arg(int(result.failure->kind))
                                     .arg(result.failure->code)
                                     .arg(result.failure->detail)
                                     .toStdString());
    return result.body;
}
