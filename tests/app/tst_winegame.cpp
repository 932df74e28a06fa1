// Windows games from the real window: started through the stand-in Wine and
// watched to their end, or, without Wine, a notice and no lobby request.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/SettingsLocation.h"
#include "app/SettingsStore.h"
#include "play/WineLaunch.h"
#include "tests/support/StandInWine.h"
#include "tests/support/WindowHarness.h"

using namespace std::chrono_literals;

namespace {

constexpr int EventTimeoutMs = 10000;
// The interval set handed to every WindowHarness in this file.
const PlayIntervals FastIntervals { 200ms };

// The user's WineCommand setting for as long as this lives.
class WineCommandSetting final
{
public:
    // Writing in the constructor and clearing in the destructor leaves the setting removed even
    // when a QVERIFY returns from the test early; an empty command removes the key, so a test can
    // also make sure no WineCommand is set.
    explicit WineCommandSetting(const QString &command) { write(command); }
    ~WineCommandSetting() { write({}); }
    Q_DISABLE_COPY_MOVE(WineCommandSetting)

private:
    // An empty command removes the key and any other command stores it; sync then flushes the
    // change so other QSettings objects opened on the same store see it.
    static void write(const QString &command)
    {
        QSettings store = openSettingsStore();
        const QString key = QLatin1String(Settings::WineCommand.key);
        if (command.isEmpty())
            store.remove(key);
        else
            store.setValue(key, command);
        store.sync();
    }
};

// Writes four bytes, with the embedded zero counted through the explicit length. The join row
// names its file "game" with no extension, so only this content can mark it as a Windows program.
// If the file cannot be opened, the path is still returned.
QString writeGame(const QTemporaryDir &folder, const QString &name)
{
    QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("MZ\x90\0", 4));
    return path;
}

// The window shown with `gamePath` and a join target chosen, the lobby
// accepting a host and a join.
bool openWindow(WindowHarness &harness, const QString &gamePath)
{
    // The host row later expects remove_host.php?game_id=42&md5sum=9f8e, so the two fields of this
    // add_game reply become the game id and md5sum of the removal request.
    harness.lobby.setRouteBody("add_game.php", "42 9f8e");
    harness.lobby.setRouteBody("check_game.php", "OK");
    harness.control<QLineEdit>(ObjectNames::JoinAddressEdit)->setText("127.0.0.1");
    harness.control<QLineEdit>(ObjectNames::GameIdEdit)->setText("9");
    harness.control<QLineEdit>(ObjectNames::JoinAddressEdit)->setText("127.0.0.1");
    return harness.openWithGame(gamePath);
}

// Whether the session of that button watches a game.
bool watching(WindowHarness &harness, bool host)
{
    // Picks the host session for the host button and the join session otherwise.
    return host ? harness.window->hostSession().isWatchingGame()
                : harness.window->joinSession().isWatchingGame();
}

} // namespace

class TestWineGame : public QObject
{
    Q_OBJECT

private slots:
    void throughWine_data();
    void throughWine();
    void withoutWine_data();
    void withoutWine();
};

void TestWineGame::throughWine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("game");
    QTest::addColumn<bool>("fromSetting"); // else the `wine` on PATH
    QTest::addColumn<QString>("ended"); // the request that tells the lobby of the end
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("host, WineCommand")
        << ObjectNames::HostButton << "game.exe" << true << "remove_host.php?game_id=42&md5sum=9f8e"
        << QStringList { "-host" };
    QTest::newRow("join, wine on PATH, MZ file")
        << ObjectNames::JoinButton << "game" << false << "stop_playing.php?game_id=9"
        << QStringList { "-join=127.0.0.1" };
}

void TestWineGame::throughWine()
{
    QFETCH(QString, button);
    QFETCH(QString, game);
    QFETCH(bool, fromSetting);
    QFETCH(QString, ended);
    QFETCH(QStringList, arguments);

    StandInWine wine;
    wine.putOnPath(!fromSetting);
    // An empty command removes the setting, so the PATH row cannot fall back on a WineCommand left
    // over from before.
    const WineCommandSetting setting(fromSetting ? StandInWine::script() : QString());
    QTemporaryDir folder;
    const QString gamePath = writeGame(folder, game);
    WindowHarness h(FastIntervals);
    QVERIFY(openWindow(h, gamePath));
    const bool host = button == ObjectNames::HostButton;

    QVERIFY(h.click(qPrintable(button)));

    // Hosting registers through add_game.php and joining checks through check_game.php; both are
    // followed by send_list.php before the game is watched.
    QTRY_COMPARE_WITH_TIMEOUT(h.lobby.endpoints(),
        QStringList({ host ? "add_game.php" : "check_game.php", "send_list.php" }), EventTimeoutMs);
    QVERIFY(watching(h, host));
    QTRY_VERIFY_WITH_TIMEOUT(wine.started(), EventTimeoutMs);
    QCOMPARE(wine.arguments(), QStringList(gamePath) + arguments);
    // Both sides go through canonical paths, so a temporary folder reached through a symbolic link
    // still compares equal.
    QCOMPARE(wine.folder(), QDir(folder.path()).canonicalPath());

    wine.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!watching(h, host), EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(h.lobby.targets().contains("/skarnel/" + ended), EventTimeoutMs);
    QCOMPARE(h.dialogs->notices, QStringList());
    QCOMPARE(h.dialogs->failures, QStringList());
}

void TestWineGame::withoutWine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("wineCommand");
    QTest::newRow("host, no wine on PATH") << ObjectNames::HostButton << "";
    QTest::newRow("join, no wine on PATH") << ObjectNames::JoinButton << "";
    // A WineCommand that names no file must give the same notice as having no Wine at all.
    QTest::newRow("host, WineCommand names nothing")
        << ObjectNames::HostButton << "/nonexistent/wine";
}

void TestWineGame::withoutWine()
{
    QFETCH(QString, button);
    QFETCH(QString, wineCommand);

    StandInWine wine;
    wine.putOnPath(false);
    const WineCommandSetting setting(wineCommand);
    QTemporaryDir folder;
    WindowHarness h(FastIntervals);
    QVERIFY(openWindow(h, writeGame(folder, "Game.Exe")));

    QVERIFY(h.click(qPrintable(button)));

    QCOMPARE(h.dialogs->notices,
        QStringList(
            QStringLiteral("This game is a Windows program: Wine is needed to start it.\n"
                           "Install Wine (sudo apt install wine), or set WineCommand in "
                           "~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.")));
    // No lobby request is sent at all, and neither session keeps a registration, a joined game, a
    // keep-alive or a watch.
    QCOMPARE(h.lobby.targets(), QStringList());
    QVERIFY(!h.window->hostSession().registration());
    QVERIFY(!h.window->joinSession().joinedGameId());
    QVERIFY(!h.window->hostSession().isKeepingAlive());
    QVERIFY(!watching(h, true) && !watching(h, false));
    QCOMPARE(h.dialogs->failures, QStringList());
}

QTEST_MAIN(TestWineGame)
#include "tst_winegame.moc"
