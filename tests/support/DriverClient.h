#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "tests/support/ChildProcess.h"

// One run of the program through the test driver (CLIENT_DRIVER_PATH, which
// runs the program's own start-up and takes clicks from its input), with an
// optional invite link.
class DriverClient final : public ChildProcess
{
public:
    DriverClient(const QString &key, const QString &lobbyUrl, const QString &link = {})
        : ChildProcess(QStringLiteral(CLIENT_DRIVER_PATH), arguments(key, link), End::Kill,
            environment(lobbyUrl))
    { }

private:
    static QStringList arguments(const QString &key, const QString &link)
    {
        QStringList arguments { key };
        if (!link.isEmpty())
            arguments << link;
        return arguments;
    }
    static QProcessEnvironment environment(const QString &lobbyUrl)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SKARNELNET_LOBBY_URL"), lobbyUrl);
        return environment;
    }
};
