// Invite links in the real window against the scripted lobby and the
// stand-in game: a link joins its game (asking for a password the list says
// it needs), a malformed one only gets a notice, and a row's link is copied.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/GameGrid.h"
#include "app/SettingsStore.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"
#include "tests/support/TestGame.h"
#include "tests/support/WindowHarness.h"

namespace {

const QByteArray TwoGames = "203.0.113.7 17 2 0 Open game<BR>198.51.100.9 18 1 1 Closed game<BR>";
// The link gives the address and then the game id, so this one matches the first row of TwoGames
// and the next link matches the second row.
const QString OpenGameLink = QStringLiteral("skarnelnet://join/203.0.113.7/17");
const QString ClosedGameLink = QStringLiteral("skarnelnet://join/198.51.100.9/18");

// Builds a new pinger on each call, because every harness takes its own through the unique_ptr.
std::unique_ptr<HostPinger> quietPinger()
{
    return std::make_unique<TablePinger>();
}

// Reads a line edit by object name through the harness, so the checks compare the window's own
// fields.
QString fieldText(WindowHarness &harness, const char *name)
{
    return harness.control<QLineEdit>(name)->text();
}

// Keeps only the check_game.php targets out of all recorded requests, so the list requests and the
// refresh around a join do not disturb the count of game checks.
QStringList checks(const ScriptedLobby &lobby)
{
    return lobby.targets().filter(QStringLiteral("check_game.php"));
}

} // namespace

class TestInviteLinks : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init before every test function and before each data row, so a game path stored
    // by one case never shows up in the next.
    void init() { QFile::remove(SettingsStore::filePath()); }

    void linkJoinsItsGame_data();
    void linkJoinsItsGame();
    void linkBeforeTheWindowIsShown();
    void closeWhileAskingForThePassword_data();
    void closeWhileAskingForThePassword();
    void malformedLinkOnlyTellsSo_data();
    void malformedLinkOnlyTellsSo();
    void rowLinkIsCopied();
};

// Each row gives a link, what the password prompt answers, how often it must be asked, the exact
// game arguments, and the one notice expected.
void TestInviteLinks::linkJoinsItsGame_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<std::optional<QString>>("passwordAnswer");
    QTest::addColumn<int>("passwordsAsked");
    QTest::addColumn<QStringList>("gameArguments"); // empty: no game started
    QTest::addColumn<QString>("notice"); // empty: none

    // An empty optional is a refused prompt, as in the "password refused" row: one prompt, no game
    // and no lobby check. Rows whose game needs no password never ask, so the value is unused
    // there.
    const std::optional<QString> cancel;
    // The list's row for this link has 0 in the password field, so no prompt is shown and the game
    // gets only -join with the link's address.
    QTest::newRow("listed, no password")
        << OpenGameLink << cancel << 0 << QStringList { "-join=203.0.113.7" } << QString();
    // The prompt's answer becomes a second argument after -join: "s3cret" gives -password=s3cret.
    QTest::newRow("listed, password given")
        << ClosedGameLink << std::optional<QString>("s3cret") << 1
        << QStringList { "-join=198.51.100.9", "-password=s3cret" } << QString();
    QTest::newRow("listed, password refused")
        << ClosedGameLink << cancel << 1 << QStringList() << QString();
    // The lobby decides about a game the list does not hold.
    QTest::newRow("not listed") << QStringLiteral("skarnelnet://join/192.0.2.1/99") << cancel << 0
                                << QStringList { "-join=192.0.2.1" } << QString();
    // The link names a host and a game: game 17 is listed, under another host.
    QTest::newRow("listed under another host")
        << QStringLiteral("skarnelnet://join/192.0.2.9/17") << cancel << 0 << QStringList()
        << QStringLiteral("This invite link does not match the game list:\n"
                          "skarnelnet://join/192.0.2.9/17\n\n"
                          "The lobby lists this game under 203.0.113.7. Nothing was joined.");
}

// The lobby routes are set before show, and the records are cleared after it. The request list
// then starts with the first request the link itself caused.
void TestInviteLinks::linkJoinsItsGame()
{
    QFETCH(QString, link);
    QFETCH(std::optional<QString>, passwordAnswer);
    QFETCH(int, passwordsAsked);
    QFETCH(QStringList, gameArguments);
    QFETCH(QString, notice);

    TestGame game;
    WindowHarness harness({}, std::nullopt, quietPinger());
    harness.lobby.setRouteBody("send_list.php", TwoGames);
    harness.lobby.setRouteBody("check_game.php", "OK");
    harness.dialogs->passwordAnswer = passwordAnswer;
    QVERIFY(harness.show());
    // Set after show, because the show sequence fills this field from the settings store, and init
    // has left that store empty.
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(TestGame::path());
    harness.lobby.clearRecords();

    // The link's address and game id reach the fields as soon as openInviteLink returns, before
    // any reply, in every row including the mismatched host.
    harness.window->openInviteLink(link);
    // Dereferenced without a check, so every row's link must parse. Malformed links have their own
    // test below.
    const InviteLink parsed = *InviteLink::parse(link);
    QCOMPARE(fieldText(harness, ObjectNames::JoinAddressEdit), parsed.address);
    QCOMPARE(fieldText(harness, ObjectNames::GameIdEdit), parsed.gameId);

    // The prompt text is built from the list row: the description "Closed game" and the address
    // 198.51.100.9.
    if (passwordsAsked > 0) {
        // The prompt names the game it is for.
        QTRY_COMPARE(harness.dialogs->passwordPrompt,
            QStringLiteral("The game Closed game (198.51.100.9) needs a password:"));
    }
    // Rows that start no game wait for the expected prompts and notice, then for idle, and then
    // confirm that no check_game.php went out. The lobby is asked only once the password and host
    // are settled.
    if (gameArguments.isEmpty()) {
        QTRY_COMPARE(harness.dialogs->passwordsAsked, passwordsAsked);
        QTRY_COMPARE(
            harness.dialogs->notices, notice.isEmpty() ? QStringList() : QStringList(notice));
        // Waiting for idle first matters: without it a pending check could arrive after the
        // emptiness check and go unseen.
        QVERIFY(harness.waitIdle());
        QVERIFY(checks(harness.lobby).isEmpty());
        QVERIFY(!game.started());
        return;
    }
    // The join needs the list, the check and a process start in turn, hence the 10 s timeout.
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), 10000);
    QTRY_COMPARE(game.arguments(), gameArguments);
    QCOMPARE(harness.dialogs->passwordsAsked, passwordsAsked);
    // Exactly one check, with the link's game id as game_id. The list is not counted here because
    // checks() filters it out.
    QCOMPARE(
        checks(harness.lobby), QStringList("/skarnel/check_game.php?game_id=" + parsed.gameId));
    // The list came first: it says whether the game needs a password.
    QCOMPARE(harness.lobby.endpoints().first(), QStringLiteral("send_list.php"));
    // The join session records the link's game id once the game runs.
    QCOMPARE(harness.window->joinSession().joinedGameId(), std::optional<QString>(parsed.gameId));
    QVERIFY(harness.dialogs->notices.isEmpty());
    QVERIFY(harness.dialogs->failures.isEmpty());
    // A listed game is the current row, as if the player had picked it.
    if (passwordsAsked > 0 || link == OpenGameLink) {
        // The grid's current row is resolved through shownGames(), the same row order the grid
        // shows.
        const auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
        QCOMPARE(GameListModel::cellText(harness.window->shownGames().game(grid->currentGameRow()),
                     GameListModel::GameId),
            parsed.gameId);
    }
}

// With no harness show yet, the game path cannot be typed into the field. It is stored first, and
// the show sequence reads it into the field.
void TestInviteLinks::linkBeforeTheWindowIsShown()
{
    TestGame game;
    SettingsStore().writeGamePath(TestGame::path());
    WindowHarness harness({}, std::nullopt, quietPinger());
    harness.lobby.setRouteBody("send_list.php", TwoGames);
    harness.lobby.setRouteBody("check_game.php", "OK");
    // The link arrives before show. The endpoint order below shows it is held until the show
    // sequence's ip.php and version.php have finished.
    harness.window->openInviteLink(OpenGameLink);
    QVERIFY(harness.show());
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), 10000);
    // The show sequence first, then the list and the check (then the refresh after a join).
    QCOMPARE(harness.lobby.endpoints().mid(0, 4),
        QStringList({ "ip.php", "version.php", "send_list.php", "check_game.php" }));
    QTRY_COMPARE(game.arguments(), QStringList("-join=203.0.113.7"));
}

// In the hosted row the close has a withdraw to send first, so the window's closed signal comes
// later than the close call.
void TestInviteLinks::closeWhileAskingForThePassword_data()
{
    QTest::addColumn<bool>("hosting"); // the close then waits for the withdraw
    QTest::newRow("nothing hosted") << false;
    QTest::newRow("game hosted") << true;
}

// The player closes the window while the password box is open: the box's
// answer joins nothing.
void TestInviteLinks::closeWhileAskingForThePassword()
{
    // Both rows answer the prompt with "s3cret", so any join that still happened would show up as
    // a check_game.php request.
    QFETCH(bool, hosting);
    TestGame game;
    WindowHarness harness({}, std::nullopt, quietPinger());
    harness.lobby.setRouteBody("send_list.php", TwoGames);
    harness.lobby.setRouteBody("check_game.php", "OK");
    // The reply "42 tok" gives the hosted game its id and token. The withdraw at the end must
    // carry them as game_id=42&md5sum=tok.
    harness.lobby.setRouteBody("add_game.php", "42 tok");
    harness.lobby.setRouteBody("remove_host.php", "");
    QVERIFY(harness.show());
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(TestGame::path());
    if (hosting) {
        QVERIFY(harness.click(ObjectNames::HostButton));
        QVERIFY(harness.window->hostSession().registration());
    }
    QSignalSpy closed(harness.window.get(), &MainWindow::closed);
    harness.dialogs->passwordAnswer = QStringLiteral("s3cret");
    // The hook runs while the prompt is being asked, before its answer is returned, so the close
    // lands while the password box is open.
    harness.dialogs->onPasswordAsked = [&harness] { harness.window->close(); };
    // Cleared after hosting, so the add_game.php request is not among the records that the test
    // checks.
    harness.lobby.clearRecords();

    harness.window->openInviteLink(ClosedGameLink);
    QTRY_COMPARE(harness.dialogs->passwordsAsked, 1);
    // The hosted row must wait for remove_host.php before closed is emitted, hence the longer
    // timeout.
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
    QVERIFY(harness.waitIdle());
    // On failure the message lists every recorded target, to show which check slipped through.
    QVERIFY2(checks(harness.lobby).isEmpty(), qPrintable(harness.lobby.targets().join(' ')));
    QVERIFY(!harness.window->joinSession().joinedGameId());
    // The hosted row started the game through Host, so game.started() can only show a missing join
    // in the unhosted row.
    if (hosting)
        QVERIFY(harness.lobby.targets().contains("/skarnel/remove_host.php?game_id=42&md5sum=tok"));
    else
        QVERIFY(!game.started());
}

void TestInviteLinks::malformedLinkOnlyTellsSo_data()
{
    QTest::addColumn<QString>("link");
    // The rows give a third path segment, a host name instead of an address, markup, and a game id
    // of 5000 digits.
    QTest::newRow("password in the link") << "skarnelnet://join/203.0.113.7/17/s3cret";
    QTest::newRow("host name") << "skarnelnet://join/evil.example/17";
    QTest::newRow("markup") << "<b>skarnelnet</b>";
    QTest::newRow("over long") << "skarnelnet://join/" + QString(5000, u'1');
}

void TestInviteLinks::malformedLinkOnlyTellsSo()
{
    QFETCH(QString, link);
    TestGame game;
    WindowHarness harness({}, std::nullopt, quietPinger());
    QVERIFY(harness.show());
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(TestGame::path());
    // The join address is prefilled so the test can show that a rejected link leaves it as it was.
    // The game id field is left empty for the same purpose.
    harness.control<QLineEdit>(ObjectNames::JoinAddressEdit)->setText("192.0.2.5");
    harness.lobby.clearRecords();

    harness.window->openInviteLink(link);
    // Checked with no wait: the notice is raised before openInviteLink returns.
    QCOMPARE(harness.dialogs->notices.size(), 1);
    const QString notice = harness.dialogs->notices.first();
    QVERIFY2(notice.startsWith("This invite link cannot be used:\n"), qPrintable(notice));
    QVERIFY(notice.contains("skarnelnet://join/<address>/<game id>"));
    // Under 400 characters, so even the 5000-digit link is not repeated whole in the box.
    QVERIFY(notice.size() < 400);
    // Nothing else: no request, the fields as they were.
    QVERIFY(harness.waitIdle());
    // Not a single request went out, not even a list refresh.
    QVERIFY(harness.lobby.targets().isEmpty());
    QCOMPARE(fieldText(harness, ObjectNames::JoinAddressEdit), QStringLiteral("192.0.2.5"));
    QVERIFY(fieldText(harness, ObjectNames::GameIdEdit).isEmpty());
    QVERIFY(!game.started());
}

void TestInviteLinks::rowLinkIsCopied()
{
    WindowHarness harness({}, std::nullopt, quietPinger());
    // A third row whose address is a host name. The malformed test shows that such an address has
    // no valid link.
    harness.lobby.setRouteBody("send_list.php", TwoGames + "lan-host 19 1 0 By name<BR>");
    QVERIFY(harness.show());
    // Show alone requests only ip.php and version.php, so the list is fetched by Refresh.
    QVERIFY(harness.click(ObjectNames::RefreshButton));
    auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
    QCOMPARE(grid->model()->rowCount(), 3);
    // Finds a game's grid row by its address, because the grid's sort order decides where each
    // game lands. It returns -1 when no row matches.
    const auto rowOf = [&](const QString &address) {
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            if (harness.window->shownGames().game(row).address == address)
                return row;
        }
        return -1;
    };

    // Cleared first, so the comparison proves that Ctrl+C wrote the link for 198.51.100.9.
    QApplication::clipboard()->clear();
    grid->setFocus();
    grid->pickRow(rowOf("198.51.100.9"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), ClosedGameLink);

    // The context menu by the keyboard, on the current row.
    for (const auto &[key, modifiers] : { std::pair { Qt::Key_Menu, Qt::NoModifier },
             std::pair { Qt::Key_F10, Qt::ShiftModifier } }) {
        // Cleared on each pass, so each key's menu must copy the link by itself.
        QApplication::clipboard()->clear();
        grid->pickRow(rowOf("203.0.113.7"));
        QTest::keyClick(grid, key, modifiers);
        auto *menu = harness.window->findChild<QMenu *>("rowMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        auto *copy = menu->findChild<QAction *>("copyLinkAction");
        // The action must exist and be enabled before it is triggered. Otherwise trigger() would
        // do nothing and the failure would show up as a clipboard mismatch.
        QVERIFY(copy && copy->isEnabled());
        QCOMPARE(copy->text(), QStringLiteral("Copy invite link"));
        copy->trigger();
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), OpenGameLink);
    }

    // A host known by name has no link: nothing is copied, the menu item is off.
    QApplication::clipboard()->setText("before");
    grid->pickRow(rowOf("lan-host"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(grid, Qt::Key_Menu);
    auto *menu = harness.window->findChild<QMenu *>("rowMenu");
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!menu->findChild<QAction *>("copyLinkAction")->isEnabled());
    menu->close();
}

// QTEST_MAIN sets up a QApplication, which the widgets and the system clipboard need.
QTEST_MAIN(TestInviteLinks)
#include "tst_invitelinks.moc"
