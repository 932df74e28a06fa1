// An invite link given to the program as it starts, run as real processes
// against the scripted lobby and the stand-in game: the first start joins the
// link's game once its window is shown; a later start hands its link to the
// running copy and ends with 0, and the running copy joins.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/ObjectNames.h"
#include "app/SettingsStore.h"
#include "tests/support/DriverClient.h"
#include "tests/support/ScriptedLobby.h"
#include "tests/support/TestGame.h"

namespace {

constexpr int WaitMs = 10000;

using Client = DriverClient;

} // namespace

class TestLinkHandover : public QObject
{
    Q_OBJECT

private slots:
    void linkJoinsTheGame_data();
    void linkJoinsTheGame();
};

void TestLinkHandover::linkJoinsTheGame_data()
{
    QTest::addColumn<bool>("toRunningCopy");
    QTest::newRow("first start") << false;
    QTest::newRow("to the running copy") << true;
}

void TestLinkHandover::linkJoinsTheGame()
{
    QFETCH(bool, toRunningCopy);
    const QString link = QStringLiteral("skarnelnet://join/127.0.0.5/17");
    TestGame game;
    QFile::remove(SettingsStore::filePath());
    SettingsStore().writeGamePath(TestGame::path());
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "127.0.0.5 17 2 0 Tonight<BR>127.0.0.6 18 1 0 Later<BR>");
    lobby.setRouteBody("check_game.php", "OK");
    lobby.setRouteBody("stop_playing.php", "OK");

    const QString key = QStringLiteral("link-%1-%2")
                            .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                            .arg(QCoreApplication::applicationPid());
    Client first(key, lobby.baseUrl(), toRunningCopy ? QString() : link);
    QTRY_VERIFY_WITH_TIMEOUT(first.said("shown"), WaitMs);
    if (toRunningCopy) {
        QTRY_COMPARE(lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
        Client later(key, lobby.baseUrl(), link);
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), WaitMs);
        QCOMPARE(later.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.process().exitCode(), 0);
        QVERIFY(!later.said("shown"));
    }

    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QTRY_COMPARE(game.arguments(), QStringList("-join=127.0.0.5"));
    QCOMPARE(lobby.targets().filter("check_game.php"),
        QStringList("/skarnel/check_game.php?game_id=17"));
    QVERIFY(!first.finished());

    first.send("close");
    QTRY_VERIFY_WITH_TIMEOUT(first.finished(), WaitMs);
    QCOMPARE(first.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLinkHandover)
#include "tst_linkhandover.moc"
