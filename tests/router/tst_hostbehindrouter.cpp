// Hosting from behind a router, end to end and with real parts only: the
// program (its window on an X server of the test's own) and the stand-in game
// on the home host, miniupnpd on the router, the real lobby on the outside
// host, each in a network namespace the test makes (tests/router/TestRouter.h).
// The user types the game's port and hosts; what the router, a player
// outside, the lobby and the status line then see is checked. Skips where no
// namespace can be made.

#include <csignal>
#include <memory>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/SettingsStore.h"
#include "tests/router/TestRouter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DriverClient.h"
#include "tests/support/TestGame.h"

namespace {

constexpr int WaitMs = 20000;
constexpr quint16 LobbyPort = 8661;
const QString LobbyUrl = QStringLiteral("http://203.0.113.50:8661/skarnel/");
const QString PublicAddress = TestRouter::Wan.toString();

} // namespace

class TestHostBehindRouter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void hostedGameIsListedUnderTheRouter();

private:
    // The program, started as the user starts it, on the test's X server.
    std::unique_ptr<DriverClient> startClient(const QByteArray &listen);
    // The lobby's list as a player outside reads it.
    QByteArray listedGames();
    bool sawStatus(DriverClient &client, const QString &part);
    static bool windowManagerRuns();

    std::unique_ptr<ChildProcess> m_display;
    std::unique_ptr<ChildProcess> m_windowManager;
    std::unique_ptr<TestRouter> m_router;
    std::unique_ptr<ChildProcess> m_lobby;
    QByteArray m_displayName;
    int m_clients = 0;
};

void TestHostBehindRouter::initTestCase()
{
    if (const QString why = TestRouter::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    // From here on this thread and what it starts is the home host. An X
    // client in another network namespace still reaches the server through
    // its socket file in /tmp/.X11-unix.
    m_router = std::make_unique<TestRouter>();
    if (!m_router->up() && m_router->noNamespace())
        QSKIP(qPrintable(m_router->error()));
    QVERIFY2(m_router->error().isEmpty(), qPrintable(m_router->error()));

    // The server picks a free display and names it on its output.
    m_display = std::make_unique<ChildProcess>(xvfb,
        QStringList { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
        ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_display->linesStartingWith("").value(0).isEmpty() || m_display->finished(), WaitMs);
    QVERIFY2(!m_display->finished(), "Xvfb did not start");
    m_displayName = ':' + m_display->linesStartingWith("").value(0);
    // A desktop's window manager, so that the window is active and takes
    // keys as it does for a user.
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        QSKIP("openbox is not installed");
    qputenv("DISPLAY", m_displayName);
    m_windowManager
        = std::make_unique<ChildProcess>(openbox, QStringList(), ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), WaitMs);

    // The lobby, on the outside host; it ends with the test however the
    // test ends.
    m_lobby = std::make_unique<ChildProcess>(QStringLiteral("setpriv"),
        QStringList { "--pdeathsig", "KILL", "nsenter", "--target",
            QString::number(m_router->outsideId()), "--net", SKARNEL_LOBBY_EXECUTABLE, "--listen",
            TestRouter::Outside.toString(), "--port", QString::number(LobbyPort), "--db",
            ":memory:" },
        ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_lobby->linesStartingWith("listening on").isEmpty() || m_lobby->finished(), WaitMs);
    QVERIFY2(!m_lobby->finished(), "the lobby did not start");
}

void TestHostBehindRouter::init()
{
    QFile::remove(SettingsStore::filePath());
    QVERIFY(!SettingsStore().writeGamePath(TestGame::path()));
}

void TestHostBehindRouter::cleanup()
{
    if (m_router)
        m_router->stop();
}

void TestHostBehindRouter::cleanupTestCase()
{
    m_lobby.reset();
    m_windowManager.reset();
    m_display.reset();
    m_router.reset();
}

std::unique_ptr<DriverClient> TestHostBehindRouter::startClient(const QByteArray &listen)
{
    qputenv("DISPLAY", m_displayName);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("SKARNEL_TESTGAME_LISTEN", listen);
    const QString key = QStringLiteral("router-%1-%2").arg(++m_clients).arg(::getpid());
    auto client = std::make_unique<DriverClient>(key, LobbyUrl);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("SKARNEL_TESTGAME_LISTEN");
    return client;
}

// A manager that has taken the screen names its check window on the root.
bool TestHostBehindRouter::windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { "-root", "_NET_SUPPORTING_WM_CHECK" });
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
}

QByteArray TestHostBehindRouter::listedGames()
{
    QProcess curl;
    curl.start(QStringLiteral("nsenter"),
        { QStringLiteral("--target"), QString::number(m_router->outsideId()),
            QStringLiteral("--net"), QStringLiteral("curl"), QStringLiteral("-s"),
            QStringLiteral("--max-time"), QStringLiteral("10"),
            LobbyUrl + QStringLiteral("send_list.php") });
    return curl.waitForFinished(15000) ? curl.readAllStandardOutput() : QByteArray();
}

bool TestHostBehindRouter::sawStatus(DriverClient &client, const QString &part)
{
    for (const QByteArray &line : client.linesStartingWith("status "))
        if (QString::fromUtf8(line).contains(part))
            return true;
    return false;
}

void TestHostBehindRouter::hostedGameIsListedUnderTheRouter()
{
    QVERIFY2(m_router->start(true, true), qPrintable(m_router->error()));
    TestGame game;
    std::unique_ptr<DriverClient> client = startClient("7777/tcp");
    QTRY_VERIFY_WITH_TIMEOUT(client->said("shown"), WaitMs);
    client->send("key Alt+H");
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(listedGames().contains(PublicAddress.toLatin1()), WaitMs);

    client->send("close");
    QTRY_VERIFY_WITH_TIMEOUT(client->finished(), WaitMs);
    QCOMPARE(client->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client->process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!listedGames().contains(PublicAddress.toLatin1()), WaitMs);
}

QTEST_GUILESS_MAIN(TestHostBehindRouter)
#include "tst_hostbehindrouter.moc"
