#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of the program through the test driver (CLIENT_DRIVER_PATH, which
// runs the program's own start-up and takes clicks from its input), with an
// optional invite link. Never leaves a process behind, whatever the test's
// outcome.
class DriverClient final
{
    Q_DISABLE_COPY_MOVE(DriverClient)

public:
    static constexpr int StopWaitMs = 10000;

    DriverClient(const QString &key, const QString &lobbyUrl, const QString &link = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SKARNELNET_LOBBY_URL"), lobbyUrl);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
            [this] { m_output += m_process.readAllStandardOutput(); });
        QStringList arguments { key };
        if (!link.isEmpty())
            arguments << link;
        m_process.start(QStringLiteral(CLIENT_DRIVER_PATH), arguments);
    }
    ~DriverClient()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(StopWaitMs);
    }

    QProcess &process() { return m_process; }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    bool said(const QByteArray &line)
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.split('\n').contains(line);
    }
    void send(const QByteArray &line) { m_process.write(line + '\n'); }

private:
    QProcess m_process;
    QByteArray m_output;
};
