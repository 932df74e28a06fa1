// Hosting from behind a router, end to end and with real parts only: the
// program (its window on an X server of the test's own) and the stand-in game
// on the home host, miniupnpd on the router, the real lobby on the outside
// host, each in a network namespace the test makes (tests/router/TestRouter.h).
// The user types the game's port and hosts; what the router, a player
// outside, the lobby and the status line then see is checked. Skips where no
// namespace can be made.

#include <csignal>
#include <memory>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/ObjectNames.h"
#include "app/SettingsStore.h"
#include "router/GamePort.h"
#include "tests/router/TestRouter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DriverClient.h"
#include "tests/support/TestGame.h"

namespace {

constexpr int WaitMs = 20000;
// The X server, its window manager and the lobby, on a machine that may be
// busy building.
constexpr int SetUpWaitMs = 60000;

// Run on the outside host: whether the peer closed the connection in order
// (a read that ends) rather than resetting it, within a second.
bool endsOrderly(int socket)
{
    pollfd entry { socket, POLLIN, 0 };
    char byte = 0;
    return ::poll(&entry, 1, 1000) == 1 && ::recv(socket, &byte, 1, 0) == 0;
}

// Run on the outside host: the datagram that comes back within a second.
QByteArray answer(int socket)
{
    pollfd entry { socket, POLLIN, 0 };
    QByteArray datagram(64, '\0');
    if (::poll(&entry, 1, 1000) != 1)
        return {};
    const ssize_t got = ::recv(socket, datagram.data(), size_t(datagram.size()), 0);
    datagram.resize(got > 0 ? got : 0);
    return datagram;
}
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

    void forwardedAndReached_data();
    void forwardedAndReached();
    void closeWhileHostingRemovesTheMapping();
    void routerWithoutMappingStillHosts();
    void silentRouterCostsTheWindowNothing();

private:
    // The program, started as the user starts it, on the test's X server.
    std::unique_ptr<DriverClient> startClient(const QByteArray &listen);
    // The lobby's list as a player outside reads it.
    QByteArray listedGames();
    bool sawStatus(DriverClient &client, const QString &part);
    static bool windowManagerRuns();
    // The program started, shown, the port typed and Host pressed.
    std::unique_ptr<DriverClient> hostWithPort(const QString &port);
    void verifyGameReachedFromOutside(const GamePort &port);
    static void closeAndVerifyEnded(DriverClient &client);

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
    // The server picks a free display and names it on its output. It runs
    // outside the test's namespaces, where the displays in use are seen: a
    // server in a namespace of its own sees none of them, takes one that is
    // in use and gives up. The program in the home namespace reaches it
    // through its socket file in /tmp/.X11-unix.
    m_display = std::make_unique<ChildProcess>(xvfb,
        QStringList { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
        ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_display->linesStartingWith("").value(0).isEmpty() || m_display->finished(), SetUpWaitMs);
    QVERIFY2(!m_display->finished(), "Xvfb did not start");
    m_displayName = ':' + m_display->linesStartingWith("").value(0);
    // From here on this thread and what it starts is the home host.
    m_router = std::make_unique<TestRouter>();
    if (!m_router->up() && m_router->noNamespace())
        QSKIP(qPrintable(m_router->error()));
    QVERIFY2(m_router->error().isEmpty(), qPrintable(m_router->error()));

    // A desktop's window manager, so that the window is active and takes
    // keys as it does for a user.
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        QSKIP("openbox is not installed");
    qputenv("DISPLAY", m_displayName);
    m_windowManager
        = std::make_unique<ChildProcess>(openbox, QStringList(), ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns() || m_windowManager->finished(), SetUpWaitMs);
    QVERIFY2(!m_windowManager->finished(),
        qPrintable(QStringLiteral("openbox ended on %1: status %2, code %3")
                       .arg(QString::fromLatin1(m_displayName))
                       .arg(int(m_windowManager->process().exitStatus()))
                       .arg(m_windowManager->process().exitCode())));

    // The lobby, on the outside host; it ends with the test however the
    // test ends. Every game here is hosted from the router's one address,
    // so the network's limit on port checks is lifted.
    m_lobby = std::make_unique<ChildProcess>(QStringLiteral("setpriv"),
        QStringList { "--pdeathsig", "KILL", "nsenter", "--target",
            QString::number(m_router->outsideId()), "--net", SKARNEL_LOBBY_EXECUTABLE, "--listen",
            TestRouter::Outside.toString(), "--port", QString::number(LobbyPort), "--db",
            ":memory:", "--port-checks-per-network", "0" },
        ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_lobby->linesStartingWith("listening on").isEmpty() || m_lobby->finished(), SetUpWaitMs);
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

// What a player outside gets from the router's external address: TCP taken
// by the stand-in game and closed at once (no reset, which is what the router
// itself answers), a datagram sent back by the game.
void TestHostBehindRouter::verifyGameReachedFromOutside(const GamePort &port)
{
    if (port.carriesTcp()) {
        const UniqueFd player = m_router->outside().run(
            [&port] { return TestRouter::sendFromOutside(SOCK_STREAM, port.number, {}); });
        QVERIFY2(player.isValid(), "no connection through the router");
        QVERIFY(m_router->outside().run([&player] { return endsOrderly(player.get()); }));
    }
    if (port.carriesUdp()) {
        const UniqueFd player = m_router->outside().run(
            [&port] { return TestRouter::sendFromOutside(SOCK_DGRAM, port.number); });
        QVERIFY(player.isValid());
        QCOMPARE(m_router->outside().run([&player] { return answer(player.get()); }),
            QByteArray("hello\n"));
    }
}

void TestHostBehindRouter::forwardedAndReached_data()
{
    QTest::addColumn<bool>("natPmpOn");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("forwarded");
    QTest::addColumn<QString>("reached");

    QTest::newRow("NAT-PMP, TCP and UDP")
        << true << "7777"
        << "Port 7777 (TCP and UDP) forwarded by the router at 192.0.2.1"
        << "Players can reach your game on port 7777";
    QTest::newRow("UPnP, TCP") << false << "7777/tcp"
                               << "Port 7777/TCP forwarded by the router at 192.0.2.1"
                               << "Players can reach your game on port 7777/TCP";
}

// Host with a port set: the router forwards it, a player outside reaches the
// game, the lobby's check says so; the game's end takes the forwarding away.
void TestHostBehindRouter::forwardedAndReached()
{
    QFETCH(bool, natPmpOn);
    QFETCH(QString, port);
    QFETCH(QString, forwarded);
    QFETCH(QString, reached);

    QVERIFY2(m_router->start(natPmpOn, true), qPrintable(m_router->error()));
    const GamePort gamePort = *GamePort::fromText(port);
    TestGame game;
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<DriverClient> client = hostWithPort(port);
    QTRY_VERIFY_WITH_TIMEOUT(sawStatus(*client, forwarded), WaitMs);
    qInfo("%s: from the start to \"forwarded\" in %lld ms", QTest::currentDataTag(),
        qint64(clock.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    const QStringList rules = m_router->mappings();
    QCOMPARE(rules.size(), gamePort.transport == GamePort::Transport::Both ? 2 : 1);
    for (const QString &rule : rules)
        QVERIFY2(rule.contains(QLatin1String("dport 7777 dnat ip to 192.0.2.10:7777")),
            qPrintable(rule));
    verifyGameReachedFromOutside(gamePort);
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(sawStatus(*client, reached), WaitMs);
    QVERIFY(listedGames().contains(PublicAddress.toLatin1()));

    // The player quits the game: the forwarding goes with the registration.
    game.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_router->mappings(), QStringList(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!listedGames().contains(PublicAddress.toLatin1()), WaitMs);
    QVERIFY(!client->finished());
    closeAndVerifyEnded(*client);
}

// A close while hosting takes the forwarding away before the program ends.
void TestHostBehindRouter::closeWhileHostingRemovesTheMapping()
{
    QVERIFY2(m_router->start(true, true), qPrintable(m_router->error()));
    TestGame game;
    const std::unique_ptr<DriverClient> client = hostWithPort(QStringLiteral("7777/udp"));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QCOMPARE(m_router->mappings().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        sawStatus(*client, QStringLiteral("Port 7777/UDP cannot be checked")), WaitMs);

    closeAndVerifyEnded(*client);
    QCOMPARE(m_router->mappings(), QStringList());
    QVERIFY(!listedGames().contains(PublicAddress.toLatin1()));
}

// A router that forwards nothing: the plain message, and the game is hosted
// all the same; the lobby's check then finds the port closed, the one case
// that has the player act, so a notice says it.
void TestHostBehindRouter::routerWithoutMappingStillHosts()
{
    QVERIFY2(m_router->start(false, false), qPrintable(m_router->error()));
    TestGame game;
    const std::unique_ptr<DriverClient> client = hostWithPort(QStringLiteral("7777/tcp"));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(sawStatus(*client,
                                 QStringLiteral("The router did not forward port 7777/TCP (UPnP is "
                                                "off or not offered)")),
        WaitMs);
    QVERIFY(listedGames().contains(PublicAddress.toLatin1()));
    QTRY_VERIFY_WITH_TIMEOUT(
        !client->linesStartingWith("box The lobby could not reach your game on port 7777/TCP")
             .isEmpty(),
        WaitMs);
    client->send("dismiss");
    closeAndVerifyEnded(*client);
}

// A router that never answers: the window keeps serving the user while the
// router is asked, and the game starts once the bounded wait is out.
void TestHostBehindRouter::silentRouterCostsTheWindowNothing()
{
    QVERIFY2(m_router->start(true, true), qPrintable(m_router->error()));
    QVERIFY(m_router->silence());
    TestGame game;
    const std::unique_ptr<DriverClient> client = hostWithPort(QStringLiteral("7777/tcp"));
    QTRY_VERIFY_WITH_TIMEOUT(
        sawStatus(*client, QStringLiteral("Asking the router to forward port 7777")), WaitMs);
    client->send("key F5");
    QTRY_VERIFY_WITH_TIMEOUT(client->said("done key F5"), WaitMs);
    // Served while the router was still being asked: the game waits for it.
    QVERIFY(!game.started());

    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(sawStatus(*client,
                                 QStringLiteral("No router answered: if you are behind one, "
                                                "forward port 7777")),
        WaitMs);
    QVERIFY(listedGames().contains(PublicAddress.toLatin1()));
    closeAndVerifyEnded(*client);
}

std::unique_ptr<DriverClient> TestHostBehindRouter::hostWithPort(const QString &port)
{
    std::unique_ptr<DriverClient> client = startClient(port.toLatin1());
    // Keys go to the window once the window manager has made it the active one.
    if (!QTest::qWaitFor([&client] { return client->said("active"); }, WaitMs))
        return client;
    client->send("set " + QByteArray(ObjectNames::GamePortEdit) + ' ' + port.toLatin1());
    client->send("key Alt+H");
    return client;
}

void TestHostBehindRouter::closeAndVerifyEnded(DriverClient &client)
{
    client.send("close");
    QTRY_VERIFY_WITH_TIMEOUT(client.finished(), WaitMs);
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestHostBehindRouter)
#include "tst_hostbehindrouter.moc"
