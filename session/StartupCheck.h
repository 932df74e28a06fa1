#pragma once

#include <QObject>
#include <QString>

#include "session/FlowError.h"

class LobbyClient;
struct LobbyResult;

// The check before the window shows: the lobby tells the player's public
// address (ip.php), then the version it offers (version.php). Each step's
// result is signalled as it arrives; the check ends with versionChecked() or
// error(), whichever comes, and asks nothing after an error.
class StartupCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupCheck)

public:
    // runningVersion: what the lobby's version text is compared with.
    StartupCheck(
        LobbyClient &lobby, QString baseUrl, QString runningVersion, QObject *parent = nullptr);
    // A check still asking is dropped without further signals.
    ~StartupCheck() override;

    void start();

signals:
    // The address the lobby sees the player at.
    void publicAddressKnown(const QString &address);
    // The end of a check that went through: newer is true when the lobby
    // offers another version than the one running.
    void versionChecked(bool newer);
    // The end of a check whose request failed.
    void error(const FlowError &error);

private:
    void publicAddressReceived(const LobbyResult &result);
    void versionReceived(const LobbyResult &result);

    LobbyClient &m_lobby;
    QString m_baseUrl;
    QString m_runningVersion;
};
