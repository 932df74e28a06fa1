// Close requests as a session manager or a tool sends them, from another X
// client right after the window maps, against the program as a real process
// on an X server of the test's own (with and without a window manager): each
// one ends the program with 0 and the game path stored.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/SettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DriverClient.h"
#include "tests/support/ScriptedLobby.h"

namespace {

constexpr int WaitMs = 20000;
constexpr int Rounds = 6;

} // namespace

class TestCloseRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closeRightAfterTheWindowMaps_data();
    void closeRightAfterTheWindowMaps();

private:
    std::unique_ptr<ChildProcess> m_server;
    QByteArray m_display;
};

void TestCloseRequest::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    // The server picks a free display and names it on its output.
    m_server = std::make_unique<ChildProcess>(xvfb,
        QStringList { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
        ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_server->linesStartingWith("").value(0).isEmpty() || m_server->finished(), WaitMs);
    QVERIFY2(!m_server->finished(), "Xvfb did not start");
    m_display = ':' + m_server->linesStartingWith("").value(0);
}

void TestCloseRequest::cleanupTestCase()
{
    m_server.reset();
}

void TestCloseRequest::closeRightAfterTheWindowMaps_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

void TestCloseRequest::closeRightAfterTheWindowMaps()
{
    QFETCH(bool, windowManager);
    qputenv("DISPLAY", m_display);
    std::unique_ptr<ChildProcess> manager;
    if (windowManager) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("openbox is not installed");
        manager = std::make_unique<ChildProcess>(
            openbox, QStringList(), ChildProcess::End::TerminateFirst);
        // As on a desktop, the manager has the screen before the program starts.
        ChildProcess ready(QStringLiteral(CLOSE_REQUEST_PATH), { "--window-manager" });
        QTRY_VERIFY_WITH_TIMEOUT(ready.finished(), WaitMs);
        QCOMPARE(ready.process().exitCode(), 0);
    }
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "");
    // The program on the test's X server.
    qputenv("QT_QPA_PLATFORM", "xcb");

    for (int round = 0; round < Rounds; ++round) {
        QFile::remove(SettingsStore::filePath());
        const QString path = QStringLiteral("/games/round %1").arg(round);
        SettingsStore().writeGamePath(path);
        const QString key = QStringLiteral("close-%1-%2-%3")
                                .arg(windowManager)
                                .arg(round)
                                .arg(QCoreApplication::applicationPid());
        DriverClient client(key, lobby.baseUrl());
        ChildProcess request(QStringLiteral(CLOSE_REQUEST_PATH), { "SkarnelNet v.1.3" });
        QTRY_VERIFY_WITH_TIMEOUT(request.finished(), WaitMs);
        QCOMPARE(request.process().exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(client.finished(), WaitMs);
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process().exitCode(), 0);
        QCOMPARE(SettingsStore().readGamePath(), path);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QTEST_GUILESS_MAIN(TestCloseRequest)
#include "tst_closerequest.moc"
