// Closing the program, run as a real process against the scripted lobby and
// the stand-in game: the process ends with 0, the lobby hears what it must,
// the game keeps running and the next start is the first copy again.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/ObjectNames.h"
#include "app/SettingsStore.h"
#include "tests/support/DriverClient.h"
#include "tests/support/ScriptedLobby.h"
#include "tests/support/TestGame.h"

using namespace std::chrono_literals;

namespace {

constexpr int WaitMs = 10000;
// A close may wait for a lobby answer and then a withdraw, each bounded by
// the program's lobby time-outs (10 s to connect, 10 s per wait).
constexpr int CloseWaitMs = 25000;

using Client = DriverClient;

QString uniqueKey(const char *name)
{
    return QStringLiteral("close-%1-%2")
        .arg(QLatin1String(name))
        .arg(QCoreApplication::applicationPid());
}

// The request targets, less the list refreshes that follow a host or join.
QStringList withoutListRequests(const QStringList &targets)
{
    QStringList kept;
    for (const QString &target : targets) {
        if (endpointOf(target) != QStringLiteral("send_list.php"))
            kept << target;
    }
    return kept;
}

} // namespace

class TestClientClose : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();
    void closeAfterHostingWithAPortEndsTheProgram_data();
    void closeAfterHostingWithAPortEndsTheProgram();
};

void TestClientClose::init()
{
    QFile::remove(SettingsStore::filePath());
}

void TestClientClose::closeEndsTheProgram_data()
{
    QTest::addColumn<QString>("action"); // "", "host" or "join"
    QTest::addColumn<QByteArray>("removeHostReply"); // empty: the lobby drops the connection
    // The close comes in the same input as the click, before the lobby can answer.
    QTest::addColumn<bool>("closeWithClick");
    QTest::addColumn<QStringList>("heardAtClose");
    QTest::addColumn<bool>("gameRuns");

    const QStringList none;
    const QStringList withdrawn { "/skarnel/remove_host.php?game_id=17&md5sum=00ff" };
    QTest::newRow("nothing running") << "" << QByteArray("OK") << false << none << false;
    QTest::newRow("hosted game") << "host" << QByteArray("OK") << false << withdrawn << true;
    QTest::newRow("hosted game, withdraw unanswered")
        << "host" << QByteArray() << false << withdrawn << true;
    // A joined game is not reported on close.
    QTest::newRow("joined game") << "join" << QByteArray("OK") << false << none << false;
    // The close waits for the answer and withdraws what was registered; the
    // game is never started.
    QTest::newRow("registration unanswered")
        << "host" << QByteArray("OK") << true
        << QStringList { "/skarnel/add_game.php?ip_addr=127.0.0.1&desc=&pass=0", withdrawn.first() }
        << false;
}

void TestClientClose::closeEndsTheProgram()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, removeHostReply);
    QFETCH(bool, closeWithClick);
    QFETCH(QStringList, heardAtClose);
    QFETCH(bool, gameRuns);

    TestGame game;
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "");
    lobby.setRouteBody("check_game.php", "OK");
    lobby.setRouteBody("add_game.php", "17 00ff");
    lobby.setRoute("remove_host.php",
        removeHostReply.isEmpty() ? ScriptedReply::raw({}) : ScriptedReply::ok(removeHostReply));

    const QString key = uniqueKey(QTest::currentDataTag());
    {
        Client client(key, lobby.baseUrl());
        QTRY_VERIFY_WITH_TIMEOUT(client.said("shown"), WaitMs);
        client.send("set " + QByteArray(ObjectNames::GamePathEdit) + ' '
            + QFile::encodeName(TestGame::path()));
        const QByteArray hostClick = "click " + QByteArray(ObjectNames::HostButton);
        if (action == "host" && !closeWithClick) {
            client.send(hostClick);
            QTRY_VERIFY_WITH_TIMEOUT(lobby.endpoints().contains("add_game.php"), WaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
        } else if (action == "join") {
            client.send("set " + QByteArray(ObjectNames::GameIdEdit) + " 17");
            client.send("set " + QByteArray(ObjectNames::JoinAddressEdit) + " 127.0.0.1");
            client.send("click " + QByteArray(ObjectNames::JoinButton));
            QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(client.said("done set " + QByteArray(ObjectNames::GamePathEdit)
                                     + ' ' + QFile::encodeName(TestGame::path())),
            WaitMs);
        lobby.clearRecords();
        // One write: the driver runs both lines before the event loop can
        // send the registration, let alone read its answer.
        if (closeWithClick)
            client.send(hostClick + "\nclose");
        else
            client.send("close");

        QTRY_VERIFY_WITH_TIMEOUT(client.finished(), CloseWaitMs);
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process().exitCode(), 0);
        QCOMPARE(withoutListRequests(lobby.targets()), heardAtClose);
    }
    QCOMPARE(SettingsStore().readGamePath(), TestGame::path());
    if (gameRuns)
        QVERIFY(processRunning(game.pid()));
    else if (action == "host")
        QVERIFY(!game.started());

    // The lock is free: the next start is the first copy and shows its window.
    lobby.clearRecords();
    Client next(key, lobby.baseUrl());
    QTRY_VERIFY_WITH_TIMEOUT(next.said("shown") || next.finished(), WaitMs);
    QVERIFY(next.said("shown"));
    QCOMPARE(lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
    next.send("close");
    QTRY_VERIFY_WITH_TIMEOUT(next.finished(), WaitMs);
    QCOMPARE(next.process().exitCode(), 0);
}

void TestClientClose::closeAfterHostingWithAPortEndsTheProgram_data()
{
    QTest::addColumn<bool>("closeWithClick");
    QTest::newRow("the game runs") << false;
    // The mapping still being asked for is abandoned; the registration is
    // waited for and withdrawn, and the game never starts.
    QTest::newRow("the router is still asked") << true;
}

// The real router mapper in a network of the test's own that holds nothing
// but loopback: no router answers, the game is hosted all the same, and the
// close ends the program with the port kept.
void TestClientClose::closeAfterHostingWithAPortEndsTheProgram()
{
    QFETCH(bool, closeWithClick);
    if (!qEnvironmentVariableIsSet("SKARNEL_IN_NETNS"))
        QSKIP("asks the router: runs only in a network namespace of its own "
              "(tst_clientclose_netns)");
    TestGame game;
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "");
    lobby.setRouteBody("add_game.php", "17 00ff");
    lobby.setRouteBody("remove_host.php", "OK");
    lobby.setRouteBody("check_port.php", "UNREACHABLE");
    Client client(uniqueKey(QTest::currentDataTag()), lobby.baseUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.said("shown"), WaitMs);
    client.send(
        "set " + QByteArray(ObjectNames::GamePathEdit) + ' ' + QFile::encodeName(TestGame::path()));
    client.send("set " + QByteArray(ObjectNames::GamePortEdit) + " 7777/udp");
    const QByteArray hostClick = "click " + QByteArray(ObjectNames::HostButton);
    if (closeWithClick) {
        client.send(hostClick + "\nclose");
    } else {
        client.send(hostClick);
        QTRY_VERIFY_WITH_TIMEOUT(game.started(), CloseWaitMs);
        client.send("close");
    }
    QTRY_VERIFY_WITH_TIMEOUT(client.finished(), CloseWaitMs);
    QCOMPARE(game.started(), !closeWithClick);
    QCOMPARE(client.process().exitCode(), 0);
    QVERIFY(!client.said("box"));
    // Nothing is asked about a UDP port.
    QCOMPARE(withoutListRequests(lobby.targets()).last(),
        "/skarnel/remove_host.php?game_id=17&md5sum=00ff");
    QCOMPARE(SettingsStore().readGamePort(), QStringLiteral("7777/udp"));
    QVERIFY(!SettingsStore().recall());
}

QTEST_GUILESS_MAIN(TestClientClose)
#include "tst_clientclose.moc"
