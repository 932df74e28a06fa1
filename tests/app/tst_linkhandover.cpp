// An invite link given to the program as it starts, run as real processes
// against the scripted lobby and the stand-in game: the first start joins the
// link's game once its window is shown; a later start hands its link to the
// running copy and ends with 0, and the running copy joins. Later starts that
// come all at once, while the running copy shows boxes, end at once and leave
// it working.

#include <algorithm>
#include <memory>
#include <vector>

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

namespace {

constexpr int WaitMs = 10000;

using Client = DriverClient;

QString uniqueKey(const char *name)
{
    return QStringLiteral("link-%1-%2")
        .arg(QString::fromLatin1(name).replace(u' ', u'-'))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

class TestLinkHandover : public QObject
{
    Q_OBJECT

private slots:
    void linkJoinsTheGame_data();
    void linkJoinsTheGame();
    void burstOfLaterStartsWhileBoxesAreOpen();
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

    const QString key = uniqueKey(QTest::currentDataTag());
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

// Eight later starts at once: malformed links, whose notices the running copy
// opens one over the other while it still reads the others' messages, a game
// the lobby refuses and one it accepts. Each later start ends with 0 while the
// boxes are still open; the running copy stays up through the dismissals and
// ends with 0 after its close, the game path stored.
void TestLinkHandover::burstOfLaterStartsWhileBoxesAreOpen()
{
    const QStringList malformed { "skarnelnet://join/127.0.0.300/3", "skarnelnet://join/127.0.0.5",
        "skarnelnet://join/127.0.0.5/017", "skarnelnet://join/127.0.0.5:8661/17",
        "skarnelnet://host/127.0.0.5/17", "http://join/127.0.0.5/17" };
    const QString accepted = QStringLiteral("skarnelnet://join/127.0.0.5/17");
    const QString refused = QStringLiteral("skarnelnet://join/127.0.0.6/18");
    TestGame game;
    QFile::remove(SettingsStore::filePath());
    SettingsStore().writeGamePath(QStringLiteral("/nowhere/old-game"));
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "127.0.0.5 17 2 0 Tonight<BR>127.0.0.6 18 8 0 Full<BR>");
    lobby.setRouteBody("check_game.php", "OK");
    lobby.setRouteBody("check_game.php?game_id=18", "NOT_OK Game is full.");
    lobby.setRouteBody("stop_playing.php", "OK");

    const QString key = uniqueKey("burst");
    Client first(key, lobby.baseUrl());
    QTRY_VERIFY_WITH_TIMEOUT(first.said("shown"), WaitMs);
    const QByteArray setPath = "set " + QByteArray(ObjectNames::GamePathEdit) + ' '
        + QFile::encodeName(TestGame::path());
    first.send(setPath);
    QTRY_VERIFY_WITH_TIMEOUT(first.said("done " + setPath), WaitMs);

    std::vector<std::unique_ptr<Client>> later;
    for (const QString &link : malformed + QStringList { refused, accepted })
        later.push_back(std::make_unique<Client>(key, lobby.baseUrl(), link));
    for (const auto &client : later) {
        QTRY_VERIFY_WITH_TIMEOUT(client->finished(), WaitMs);
        QCOMPARE(client->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->process().exitCode(), 0);
    }
    // Nothing has been dismissed yet: the later starts did not wait for a box.
    QTRY_VERIFY_WITH_TIMEOUT(!first.linesStartingWith("box ").isEmpty(), WaitMs);
    QVERIFY(!first.finished());

    // Return in every box, until each malformed link has had its notice and
    // the refused game, once checked, its own.
    // "box <text>" as each opens, "boxes <n>" after each dismiss, in order.
    const auto allTold = [&] {
        const QList<QByteArray> boxes = first.linesStartingWith("box");
        const auto told = [&boxes](const QByteArray &text) {
            return std::count_if(boxes.begin(), boxes.end(), [&text](const QByteArray &box) {
                return box.startsWith("box ") && box.contains(text);
            });
        };
        const bool refusalDue = !lobby.targets().filter("check_game.php?game_id=18").isEmpty();
        return told("This invite link cannot be used:") == malformed.size()
            && (!refusalDue || told("Game is full.") == 1) && boxes.last() == "boxes 0";
    };
    for (int press = 1; !allTold(); ++press) {
        QVERIFY2(press < 500, "the boxes keep coming");
        QVERIFY(!first.finished());
        if (first.linesStartingWith("box").last() == "boxes 0")
            QTest::qWait(10); // a refusal may be on its way
        first.send("dismiss");
        QTRY_COMPARE_WITH_TIMEOUT(first.linesStartingWith("done dismiss").size(), press, WaitMs);
    }

    // Whichever link was read last is the one that joins; the lobby
    // is asked about nothing else.
    for (const QString &target : lobby.targets().filter("check_game.php"))
        QVERIFY2(
            target.endsWith("game_id=17") || target.endsWith("game_id=18"), qPrintable(target));
    if (game.started())
        QCOMPARE(game.arguments(), QStringList("-join=127.0.0.5"));

    first.send("close");
    QTRY_VERIFY_WITH_TIMEOUT(first.finished(), WaitMs);
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
    // The store gives the path as the system writes it.
    QCOMPARE(SettingsStore().readGamePath(), QDir::toNativeSeparators(TestGame::path()));
}

QTEST_GUILESS_MAIN(TestLinkHandover)
#include "tst_linkhandover.moc"
