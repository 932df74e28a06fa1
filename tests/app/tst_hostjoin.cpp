// Hosting and joining through the real window: the scripted lobby answers,
// the stand-in game is really started, and its end is really watched.
#include <csignal>

#include <sys/types.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/GameGrid.h"
#include "tests/support/TestGame.h"
#include "tests/support/WindowHarness.h"

using namespace std::chrono_literals;

namespace {

constexpr int EventTimeoutMs = 10000;

// Quick enough that a test sees several keep-alives and watch ticks.
const PlayIntervals FastIntervals { 200ms };

ScriptedReply resetReply()
{
    ScriptedReply reply;
    reply.reset = true;
    return reply;
}

// Returns the registered game id, or "0" when the host session has no registration, so tests can
// compare against "0" for "nothing hosted" without unwrapping the optional.
QString hostedId(WindowHarness &h)
{
    const auto &registration = h.window->hostSession().registration();
    return registration ? registration->gameId : QStringLiteral("0");
}

// Returns the registration's token, or an empty string when nothing is registered.
QString hostToken(WindowHarness &h)
{
    const auto &registration = h.window->hostSession().registration();
    return registration ? registration->token : QString();
}

// Returns the joined game id, or "0" when no game is joined, matching hostedId's convention.
QString joinedId(WindowHarness &h)
{
    return h.window->joinSession().joinedGameId().value_or(QStringLiteral("0"));
}

bool keepingAlive(WindowHarness &h)
{
    return h.window->hostSession().isKeepingAlive();
}

bool hostWatching(WindowHarness &h)
{
    return h.window->hostSession().isWatchingGame();
}

bool joinWatching(WindowHarness &h)
{
    return h.window->joinSession().isWatchingGame();
}

// The launched game's working folder is compared against this canonical path, so symlinks in the
// game's path cannot make an equal folder compare unequal.
QString gameFolder()
{
    return QFileInfo(TestGame::path()).canonicalPath();
}

} // namespace

// Each slot builds its own TestGame and WindowHarness, so no session, lobby record or dialog log
// carries over from one test or data row to the next.
class TestHostJoin : public QObject
{
    Q_OBJECT

private slots:
    void hostAccepted_data();
    void hostAccepted();
    void joinAccepted_data();
    void joinAccepted();
    void gameCannotStart_data();
    void gameCannotStart();
    void joinAddressIsCheckedFirst_data();
    void joinAddressIsCheckedFirst();
    void missingInput_data();
    void missingInput();
    void hostWhileJoinedWatchesBothGames();
    void gameOutlivesTheWindow();
    void windowGoesWithRequestsOnTheWire();
};

// Traces the request encoding. Blanks and the ampersand in the description are percent-encoded.
// The password itself is not sent, only pass=1. The reply "7 ab cd " gives id "7" and token "ab cd
// ", with the trailing blank kept, which goes out again as md5sum=ab%20cd%20. The game receives
// "-password=p w" as one argument.
void TestHostJoin::hostAccepted_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("registerQuery");
    QTest::addColumn<QString>("gameId");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("ownerQuery");
    QTest::addColumn<QStringList>("arguments");

    // clang-format off
    QTest::newRow("blanks and an ampersand, password with a blank")
            << "two  words & more" << "p w" << QByteArray("7 ab cd ")
            << "desc=two%20%20words%20%26%20more&pass=1" << "7" << "ab cd "
            << "game_id=7&md5sum=ab%20cd%20" << QStringList { "-host", "-password=p w" };
    // clang-format on
}

void TestHostJoin::hostAccepted()
{
    QFETCH(QString, description);
    QFETCH(QString, password);
    QFETCH(QByteArray, reply);
    QFETCH(QString, registerQuery);
    QFETCH(QString, gameId);
    QFETCH(QString, token);
    QFETCH(QString, ownerQuery);
    QFETCH(QStringList, arguments);

    TestGame game;
    WindowHarness h(FastIntervals);
    QVERIFY(h.openWithGame(TestGame::path()));
    h.control<QLineEdit>(ObjectNames::HostPasswordEdit)->setText(password);
    h.control<QLineEdit>(ObjectNames::DescriptionEdit)->setText(description);
    // The registration answer is scripted before the click, because the Host click sends
    // add_game.php at once.
    h.lobby.setRouteBody("add_game.php", reply);

    QVERIFY(h.click(ObjectNames::HostButton));

    // Only the first two targets are compared, because keep-alive refreshes may already have
    // followed the registration and the list refresh.
    QCOMPARE(h.lobby.targets().mid(0, 2),
        QStringList({ "/skarnel/add_game.php?ip_addr=127.0.0.1&" + registerQuery,
            "/skarnel/send_list.php" }));
    QCOMPARE(hostedId(h), gameId);
    QCOMPARE(hostToken(h), token);
    QVERIFY(keepingAlive(h));
    QVERIFY(hostWatching(h));

    QTRY_VERIFY_WITH_TIMEOUT(game.started(), EventTimeoutMs);
    QCOMPARE(game.arguments(), arguments);
    QCOMPARE(game.folder(), gameFolder());

    // A second keep-alive shows that each one schedules the next.
    QTRY_VERIFY_WITH_TIMEOUT(h.lobby.endpoints().count("refresh_game.php") >= 2, EventTimeoutMs);
    // Every keep-alive, not only the first, must identify the game by the id and token from the
    // registration reply.
    for (const QString &target : h.lobby.targets()) {
        if (endpointOf(target) == "refresh_game.php")
            QCOMPARE(target, "/skarnel/refresh_game.php?" + ownerQuery);
    }
    QVERIFY(keepingAlive(h));

    // Ending the game process is what the host session's watch detects. Only after that does it
    // withdraw the registration and stop the keep-alive.
    game.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!hostWatching(h), EventTimeoutMs);
    // Waits for the withdrawal and the list refresh to finish, so that the last two targets and
    // the cleared registration are final when checked.
    QVERIFY(h.waitIdle());
    QVERIFY(!keepingAlive(h));
    QCOMPARE(h.lobby.targets().mid(h.lobby.targets().size() - 2),
        QStringList({ "/skarnel/remove_host.php?" + ownerQuery, "/skarnel/send_list.php" }));
    QCOMPARE(hostedId(h), QStringLiteral("0"));
    QCOMPARE(hostToken(h), QString());
    QCOMPARE(h.dialogs->notices, QStringList());
    QCOMPARE(h.dialogs->failures, QStringList());
}

void TestHostJoin::joinAccepted_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("arguments");

    // The test reads the game id 9 from this list line, and the game is started with only the
    // listed address.
    QTest::newRow("open game") << QByteArray("127.0.0.1 9 2 0 Friday game<BR>") << QByteArray("OK")
                               << QStringList { "-join=127.0.0.1" };
    // The row click's prompt is only a placeholder: no password goes to the game.
    QTest::newRow("password prompt left") << QByteArray("127.0.0.1 9 1 1 Locked<BR>")
                                          << QByteArray("OK") << QStringList { "-join=127.0.0.1" };
}

void TestHostJoin::joinAccepted()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, arguments);

    TestGame game;
    WindowHarness h(FastIntervals);
    h.lobby.setRouteBody("send_list.php", list);
    h.lobby.setRouteBody("check_game.php", reply);
    QVERIFY(h.openWithGame(TestGame::path()));
    // The row is chosen with a real mouse event, so the window must be active before the click
    // reaches the grid.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));

    // Choose the game as a user does: refresh, then click its row.
    QVERIFY(h.click(ObjectNames::RefreshButton));
    auto *grid = h.control<GameGrid>(ObjectNames::GameGrid);
    QCOMPARE(grid->model()->rowCount(), 1);
    // Clicks the centre of the first cell of row 0; choosing the row fills the game id field with
    // 9, as checked next.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(0, 0)).center());
    QCOMPARE(h.control<QLineEdit>(ObjectNames::GameIdEdit)->text(), QStringLiteral("9"));
    // Drops the refresh traffic so that the following comparisons see only the requests made by
    // Join.
    h.lobby.clearRecords();

    QVERIFY(h.click(ObjectNames::JoinButton));

    // This comparison covers the whole list, and the later one covers everything from index 2 on.
    // Together they show that a joined game sends no periodic requests, even with the fast
    // intervals.
    QCOMPARE(h.lobby.targets(),
        QStringList({ "/skarnel/check_game.php?game_id=9", "/skarnel/send_list.php" }));
    QCOMPARE(joinedId(h), QStringLiteral("9"));
    QVERIFY(joinWatching(h));
    QVERIFY(!hostWatching(h));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), EventTimeoutMs);
    QCOMPARE(game.arguments(), arguments);
    QCOMPARE(game.folder(), gameFolder());

    game.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!joinWatching(h), EventTimeoutMs);
    QVERIFY(h.waitIdle());
    // The lobby is told, and the list refreshed.
    QCOMPARE(h.lobby.targets().mid(2),
        QStringList({ "/skarnel/stop_playing.php?game_id=9", "/skarnel/send_list.php" }));
    QCOMPARE(joinedId(h), QStringLiteral("0"));
    QCOMPARE(h.dialogs->notices, QStringList());
    QCOMPARE(h.dialogs->failures, QStringList());
}

void TestHostJoin::gameCannotStart_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("host, lobby fails to hear of it") << ObjectNames::HostButton;
    QTest::newRow("join, lobby fails to hear of it") << ObjectNames::JoinButton;
}

void TestHostJoin::gameCannotStart()
{
    QFETCH(QString, button);
    // Each row carries the button's object name, and this flag picks the expected host or join
    // requests and state.
    const bool host = button == QLatin1String(ObjectNames::HostButton);

    TestGame game;
    WindowHarness h; // the product's intervals: no tick gets in the way
    QVERIFY(h.openWithGame(TestGame::path()));
    // Points the game path at a file that does not exist in the scratch folder, so the launch
    // fails after the lobby has already accepted.
    h.control<QLineEdit>(ObjectNames::GamePathEdit)
        ->setText(QDir(game.scratchFolder()).filePath("missing"));
    // The join fields are filled in both rows, so only the failed launch, not a missing input,
    // stops the join row.
    h.control<QLineEdit>(ObjectNames::GameIdEdit)->setText("9");
    h.control<QLineEdit>(ObjectNames::JoinAddressEdit)->setText("127.0.0.1");
    h.lobby.setRouteBody("add_game.php", "42 tok");
    h.lobby.setRouteBody("check_game.php", "OK");
    const char *tell = host ? "remove_host.php" : "stop_playing.php";
    // The request that tells the lobby about the failed start gets a reset reply. Its failure
    // accounts for the single failure dialog checked below.
    h.lobby.setRoute(tell, resetReply());

    QVERIFY(h.click(qPrintable(button)));

    // The failed launch is reported as a notice, separate from the failure dialog raised by the
    // reset request.
    QCOMPARE(h.dialogs->notices, QStringList("Check path!"));
    QVERIFY(!hostWatching(h) && !joinWatching(h));
    const QString told = host ? "/skarnel/remove_host.php?game_id=42&md5sum=tok"
                              : "/skarnel/stop_playing.php?game_id=9";
    const QString asked = host ? "/skarnel/add_game.php?ip_addr=127.0.0.1&desc=&pass=0"
                               : "/skarnel/check_game.php?game_id=9";
    // The failed request ends the action: nothing refreshed; a hosted
    // registration stays for the close to withdraw, but is no longer kept alive.
    QCOMPARE(h.lobby.targets(), QStringList({ asked, told }));
    QCOMPARE(h.dialogs->failures.size(), 1);
    // When hosting, the withdrawal failed, so id 42 and token "tok" stay registered. A join leaves
    // no registration behind.
    QCOMPARE(hostedId(h), QString(host ? "42" : "0"));
    QCOMPARE(hostToken(h), QString(host ? "tok" : ""));
    QCOMPARE(joinedId(h), QStringLiteral("0"));
    QVERIFY(!keepingAlive(h));
    QVERIFY(!game.started());
}

void TestHostJoin::joinAddressIsCheckedFirst_data()
{
    // The address is typed over the one filled in from the chosen game.
    QTest::addColumn<QString>("address"); // typed over the chosen game's
    QTest::addColumn<QString>("notice"); // empty: the game is joined at `address`

    const QString notAnAddress = QStringLiteral("This is not an address to join:\n");
    // An emptied field and a field of blanks get the same notice, so blanks count as empty.
    QTest::newRow("emptied") << ""
                             << "Give the IP to join!";
    QTest::newRow("blanks") << "   "
                            << "Give the IP to join!";
    QTest::newRow("octet over 255") << "127.0.0.300" << notAnAddress + "127.0.0.300";
    QTest::newRow("with a port") << "127.0.0.1:8661" << notAnAddress + "127.0.0.1:8661";
    QTest::newRow("an option") << "-host" << notAnAddress + "-host";
    QTest::newRow("two words") << "127.0.0.1 -host" << notAnAddress + "127.0.0.1 -host";
    // Host names and IPv6 addresses are accepted; only malformed text, ports, options and several
    // words are refused.
    QTest::newRow("host name") << "lan-host.example"
                               << "";
    QTest::newRow("IPv6") << "2001:db8::7"
                          << "";
}

// A chosen game whose address the player edits: a malformed one is refused
// before the lobby is asked, with the focus back in the field.
void TestHostJoin::joinAddressIsCheckedFirst()
{
    QFETCH(QString, address);
    QFETCH(QString, notice);

    TestGame game;
    WindowHarness h(FastIntervals);
    h.lobby.setRouteBody("send_list.php", "127.0.0.1 9 2 0 Friday game<BR>");
    h.lobby.setRouteBody("check_game.php", "OK");
    QVERIFY(h.openWithGame(TestGame::path()));
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QVERIFY(h.click(ObjectNames::RefreshButton));
    auto *grid = h.control<GameGrid>(ObjectNames::GameGrid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(0, 0)).center());
    auto *edit = h.control<QLineEdit>(ObjectNames::JoinAddressEdit);
    QCOMPARE(edit->text(), QStringLiteral("127.0.0.1"));
    h.lobby.clearRecords();

    // Selects everything in the field and deletes it, so the typed text replaces the address taken
    // from the list instead of adding to it.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, address);
    // Alt+J triggers the join. The accepted rows show this by starting the game.
    QTest::keyClick(edit, Qt::Key_J, Qt::AltModifier);

    // An empty notice means the address is accepted. The game must then start with exactly the
    // typed text, and the lobby must be asked first. The early return skips the refusal checks.
    if (notice.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(game.started(), EventTimeoutMs);
        QCOMPARE(game.arguments(), QStringList("-join=" + address));
        QCOMPARE(h.lobby.targets().first(), QStringLiteral("/skarnel/check_game.php?game_id=9"));
        return;
    }
    QTRY_COMPARE(h.dialogs->notices, QStringList(notice));
    QVERIFY(h.waitIdle());
    // A refused address sends nothing at all, not even the list refresh that follows a join.
    QCOMPARE(h.lobby.targets(), QStringList());
    QCOMPARE(joinedId(h), QStringLiteral("0"));
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(!game.started());
}

void TestHostJoin::missingInput_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("gamePath");
    QTest::addColumn<QString>("gameId");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("endpoints");
    QTest::addColumn<bool>("browses");
    QTest::addColumn<bool>("focusToAddress");

    // In each row the notice is the only outcome besides the listed requests, a file dialog opened
    // or not, and possibly focus moved to the address.
    QTest::newRow("host without address")
        << ObjectNames::HostButton << "" << true << ""
        << "Give your IP addres!" << QStringList() << false << true;
    QTest::newRow("host without game path")
        << ObjectNames::HostButton << "127.0.0.1" << false << ""
        << "Select game path!" << QStringList() << true << false;
    QTest::newRow("join without game path")
        << ObjectNames::JoinButton << "127.0.0.1" << false << "9"
        << "Select game path!" << QStringList() << true << false;
    QTest::newRow("join without a chosen game")
        << ObjectNames::JoinButton << "127.0.0.1" << true << ""
        << "Select game from: Available games list." << QStringList { "send_list.php" } << false
        << false;
}

void TestHostJoin::missingInput()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    QFETCH(bool, gamePath);
    QFETCH(QString, gameId);
    QFETCH(QString, notice);
    QFETCH(QStringList, endpoints);
    QFETCH(bool, browses);
    QFETCH(bool, focusToAddress);

    TestGame game;
    WindowHarness h(FastIntervals);
    QVERIFY(h.openWithGame(TestGame::path()));
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    auto *combo = h.control<QComboBox>(ObjectNames::HostAddressCombo);
    combo->setEditText(address);
    auto *path = h.control<QLineEdit>(ObjectNames::GamePathEdit);
    // Clearing the path makes the action open the file browser, which answers with fileAnswers
    // below.
    if (!gamePath)
        path->clear();
    h.control<QLineEdit>(ObjectNames::GameIdEdit)->setText(gameId);
    // The browse picks a game, yet the action still waits for the next press.
    h.dialogs->fileAnswers = { TestGame::path() };

    QVERIFY(h.click(qPrintable(button)));
    QVERIFY(h.waitIdle());

    QCOMPARE(h.dialogs->notices, QStringList(notice));
    QCOMPARE(h.dialogs->failures, QStringList());
    QCOMPARE(h.lobby.endpoints(), endpoints);
    QCOMPARE(h.dialogs->fileDialogsOpened, browses ? 1 : 0);
    // The path field holds the game's path when it was kept or when the browser supplied it, and
    // is empty otherwise.
    QCOMPARE(path->text(), QString(gamePath || browses ? TestGame::path() : QString()));
    QVERIFY(!hostWatching(h) && !joinWatching(h));
    QCOMPARE(hostedId(h), QStringLiteral("0"));
    QCOMPARE(joinedId(h), QStringLiteral("0"));
    if (focusToAddress) {
        QWidget *focus = QApplication::focusWidget();
        // The combo box's own line edit stands for the combo box.
        QVERIFY(focus == combo || (focus && focus->parentWidget() == combo));
    }
}

void TestHostJoin::hostWhileJoinedWatchesBothGames()
{
    TestGame game;
    WindowHarness h(FastIntervals);
    QVERIFY(h.openWithGame(TestGame::path()));
    h.lobby.setRouteBody("check_game.php", "OK");
    h.lobby.setRouteBody("add_game.php", "42 tok");
    h.control<QLineEdit>(ObjectNames::GameIdEdit)->setText("9");
    h.control<QLineEdit>(ObjectNames::JoinAddressEdit)->setText("127.0.0.1");

    QVERIFY(h.click(ObjectNames::JoinButton));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), EventTimeoutMs);
    // The TestGame keeps only the latest process id, so the joined game's pid is saved before
    // hosting starts a second process.
    const pid_t joined = game.pid();
    QVERIFY(h.click(ObjectNames::HostButton));
    // Waits for a pid different from the joined one, which shows that the hosted game is a
    // separate, running process.
    QTRY_VERIFY_WITH_TIMEOUT(game.pid() != joined && game.pid() > 0, EventTimeoutMs);
    const pid_t hosted = game.pid();

    // Each session watches its own game: the joined game's end is told at once.
    ::kill(joined, SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!joinWatching(h), EventTimeoutMs);
    QVERIFY(h.waitIdle());
    QVERIFY(h.lobby.targets().contains("/skarnel/stop_playing.php?game_id=9"));
    // No remove_host.php request may appear yet, which shows that the joined game's end is not
    // mistaken for the hosted game's.
    QVERIFY(!h.lobby.endpoints().contains("remove_host.php"));
    QVERIFY(hostWatching(h));
    QVERIFY(keepingAlive(h));

    ::kill(hosted, SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!hostWatching(h), EventTimeoutMs);
    QVERIFY(h.waitIdle());
    QVERIFY(h.lobby.targets().contains("/skarnel/remove_host.php?game_id=42&md5sum=tok"));
    QCOMPARE(hostedId(h), QStringLiteral("0"));
    QCOMPARE(joinedId(h), QStringLiteral("0"));
    QVERIFY(!keepingAlive(h));
    QCOMPARE(h.dialogs->failures, QStringList());
}

void TestHostJoin::gameOutlivesTheWindow()
{
    TestGame game;
    pid_t pid = 0;
    {
        WindowHarness h(FastIntervals);
        QVERIFY(h.openWithGame(TestGame::path()));
        h.lobby.setRouteBody("add_game.php", "42 tok");
        QVERIFY(h.click(ObjectNames::HostButton));
        QTRY_VERIFY_WITH_TIMEOUT(game.started(), EventTimeoutMs);
        pid = game.pid();
        QVERIFY(processRunning(pid));

        // Closing withdraws the registration. The test waits until the host session is idle so
        // that resetting the window does not interrupt the request.
        h.window->close();
        QTRY_VERIFY(h.lobby.targets().contains("/skarnel/remove_host.php?game_id=42&md5sum=tok"));
        QTRY_VERIFY(!h.window->hostSession().isBusy());
        h.window.reset();
    }
    // Destroying the window must not stop the game process it started.
    QVERIFY(processRunning(pid));

    // Once it ends by itself it is still collected, with no window to watch it.
    game.stop();
    // A process that has ended but not been reaped keeps its /proc entry, so the entry vanishing
    // shows the process was collected after the window was gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), EventTimeoutMs);
}

// The flows drop their requests as the window goes; the lobby client they
// use must still be there when they do.
void TestHostJoin::windowGoesWithRequestsOnTheWire()
{
    WindowHarness h(FastIntervals);
    QVERIFY(h.openWithGame(TestGame::path()));
    // Stalled replies keep both requests open, so the window is destroyed while they are still
    // pending.
    ScriptedReply stalled;
    stalled.stall = true;
    h.lobby.setRoute(QStringLiteral("send_list.php"), stalled);
    h.lobby.setRoute(QStringLiteral("add_game.php"), stalled);
    QTest::mouseClick(h.control<QAbstractButton>(ObjectNames::RefreshButton), Qt::LeftButton);
    QTest::mouseClick(h.control<QAbstractButton>(ObjectNames::HostButton), Qt::LeftButton);
    QTRY_VERIFY(h.window->gameListRefresh().isRunning() && h.window->hostSession().isBusy());
    // The registration waits behind the list request, which the lobby holds.
    QTRY_COMPARE(h.lobby.endpoints(), QStringList({ "send_list.php" }));

    h.window.reset();
    // Delivers any pending deferred deletions now, so objects released with the window are
    // destroyed before the queued events below run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(); // whatever the client left queued runs, and finds nothing
}

QTEST_MAIN(TestHostJoin)
#include "tst_hostjoin.moc"
