#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own: no service of the machine is
// started on it. Its address is what DBUS_SESSION_BUS_ADDRESS names for the
// programs the test starts (and for the test itself, once set).
class PrivateSessionBus final
{
    Q_DISABLE_COPY_MOVE(PrivateSessionBus)

public:
    static constexpr int WaitMs = 10000;

    PrivateSessionBus() = default;
    ~PrivateSessionBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(WaitMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished(WaitMs);
        }
    }

    // Starts dbus-daemon; the address, or empty when it could not start.
    QByteArray start()
    {
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir="
            + QFile::encodeName(m_folder.path())
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { "--config-file=" + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(WaitMs))
            return {};
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(WaitMs)) { }
        return m_daemon.readLine().trimmed();
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
};
