// Close requests as a session manager or a tool sends them, from another X
// client right after the window maps or while one of its boxes is open,
// against the program as a real process on an X server of the test's own
// (with and without a window manager): each one ends the program with 0 and
// the game path stored.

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
    void closeWhileABoxIsOpen_data();
    void closeWhileABoxIsOpen();

private:
    // Starts a window manager when asked, and waits until it has the screen
    // (as on a desktop); null without one.
    std::unique_ptr<ChildProcess> startManager(bool windowManager);
    ScriptedLobby m_lobby;
    std::unique_ptr<ChildProcess> m_server;
    QByteArray m_display;
};

void TestCloseRequest::initTestCase()
{
    m_lobby.setRouteBody("ip.php", "127.0.0.1");
    m_lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    m_lobby.setRouteBody("send_list.php", "");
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

std::unique_ptr<ChildProcess> TestCloseRequest::startManager(bool windowManager)
{
    qputenv("DISPLAY", m_display);
    if (!windowManager)
        return {};
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        return {};
    auto manager
        = std::make_unique<ChildProcess>(openbox, QStringList(), ChildProcess::End::TerminateFirst);
    ChildProcess ready(QStringLiteral(CLOSE_REQUEST_PATH), { "--window-manager" });
    if (!QTest::qWaitFor([&ready] { return ready.finished(); }, WaitMs)
        || ready.process().exitCode() != 0)
        manager.reset();
    return manager;
}

void TestCloseRequest::closeRightAfterTheWindowMaps()
{
    QFETCH(bool, windowManager);
    const std::unique_ptr<ChildProcess> manager = startManager(windowManager);
    if (windowManager && !manager)
        QSKIP("no window manager took the screen");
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
        DriverClient client(key, m_lobby.baseUrl());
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

// The window is blocked while a box is open, and the toolkit drops a close
// sent to a blocked window: the program must take it all the same, put the
// boxes away as Esc would (also one that the dismissed one leads to) and
// close.
void TestCloseRequest::closeWhileABoxIsOpen_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QString>("gamePath");
    QTest::addColumn<QByteArray>("press");
    QTest::addColumn<QByteArray>("box");
    QTest::newRow("notice") << false << "/games/notice" << QByteArray("click joinButton")
                            << QByteArray("box Select game from");
    QTest::newRow("file dialog") << false << "/games/browse" << QByteArray("click browseButton")
                                 << QByteArray("box openDialog");
    QTest::newRow("notice, then the file dialog")
        << false << "" << QByteArray("click hostButton") << QByteArray("box Select game path");
    QTest::newRow("notice, openbox") << true << "/games/notice" << QByteArray("click joinButton")
                                     << QByteArray("box Select game from");
    QTest::newRow("notice, then the file dialog, openbox")
        << true << "" << QByteArray("click hostButton") << QByteArray("box Select game path");
}

void TestCloseRequest::closeWhileABoxIsOpen()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, gamePath);
    QFETCH(QByteArray, press);
    QFETCH(QByteArray, box);
    const std::unique_ptr<ChildProcess> manager = startManager(windowManager);
    if (windowManager && !manager)
        QSKIP("no window manager took the screen");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QFile::remove(SettingsStore::filePath());
    SettingsStore().writeGamePath(gamePath);

    DriverClient client(
        QStringLiteral("close-box-%1").arg(QCoreApplication::applicationPid()), m_lobby.baseUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.said("shown") || client.finished(), WaitMs);
    client.send(press);
    QTRY_VERIFY_WITH_TIMEOUT(!client.linesStartingWith(box).isEmpty(), WaitMs);
    // To the window itself: the box carries the same title.
    const QByteArray window = client.linesStartingWith("window ").value(0).mid(7);
    QVERIFY(!window.isEmpty());
    ChildProcess request(
        QStringLiteral(CLOSE_REQUEST_PATH), { "--window", QString::fromLatin1(window) });
    QTRY_VERIFY_WITH_TIMEOUT(request.finished(), WaitMs);
    QCOMPARE(request.process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(client.finished(), WaitMs);
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 0);
    QCOMPARE(SettingsStore().readGamePath(), gamePath);
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QTEST_GUILESS_MAIN(TestCloseRequest)
#include "tst_closerequest.moc"
