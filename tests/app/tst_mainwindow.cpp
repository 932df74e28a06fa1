/*
 * Drives the main window through WindowHarness, which pairs it with a scripted lobby and recorded
 * dialogs. The tests cover the fixed layout and tab cycle, the icon, the show sequence's ip.php
 * and version.php requests with its new-version notice, and the game path stored in the settings
 * file on close. They also cover the withdrawal of a hosted game, failure texts and boxes, and
 * what busy flows and the status line do under keyboard input. init and cleanupTestCase clear the
 * settings path so each test starts as a first run. fileDialogLeavesTheKeyboard alone builds a
 * bare MainWindow, to reach the real file dialog.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/GameGrid.h"
#include "app/SettingsStore.h"
#include "app/UserDialogs.h"
#include "gamelist/GameListSortFilterModel.h"
#include "session/HostSession.h"
#include "session/JoinSession.h"
#include "tests/support/TestGame.h"
#include "tests/support/WindowHarness.h"

using namespace std::chrono_literals;

// Registered so ScriptedReply can be a QTest data column in closeWithdrawsAHostedGame_data.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// Points at a loopback port with no listener, so every lobby connection is refused.
QString closedLobbyUrl()
{
    return QStringLiteral("http://127.0.0.1:%1/skarnel/").arg(unusedLoopbackPort());
}

// Removes both a folder and a file at the settings path. makeSettingsUnwritable leaves a folder
// there, and QFile::remove alone would not delete it.
void clearSettings()
{
    const QString path = SettingsStore::filePath();
    QDir(path).removeRecursively();
    QFile::remove(path);
}

// Makes the settings file impossible to write, also for root: a folder
// stands where the file would be renamed to.
void makeSettingsUnwritable()
{
    clearSettings();
    QDir().mkpath(SettingsStore::filePath());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearSettings(); }
    void cleanupTestCase() { clearSettings(); }

    void layout_data();
    void layout();
    void tabOrder();
    void carriesTheProgramIcon();
    void showSequence_data();
    void showSequence();
    void localAddressIsNotLoopback();
    void showWithUnreachableLobby();
    void showWithInvalidStoredPath();
    void storedPathIsShown();
    void closeStoresThePath();
    void closeWithdrawsAHostedGame_data();
    void closeWithdrawsAHostedGame();
    void unusableSettingsStore();
    void secondStartDuringTheShowSequence();
    void closeDuringTheShowSequence();
    void statusLineNamesTheRequestOnTheWire();
    void settingsFileName();
    void busyButtonKeepsTheFocus_data();
    void busyButtonKeepsTheFocus();
    void browse();
    void fileDialogLeavesTheKeyboard();
    void boxes();
    void failureText_data();
    void failureText();
};

// QWidget::geometry is relative to the parent widget, and each control is compared to the pixel.
// Rows without a caption compare an empty text, which only button classes check.
void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    const auto row
        = [](const char *name, const char *className, QRect geometry, const char *caption = "") {
              QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className)
                                  << geometry << QString::fromLatin1(caption);
          };
    namespace N = ObjectNames;
    row(N::LeftPanel, "QFrame", { 0, 0, 221, 597 });
    row(N::RightPanel, "QFrame", { 221, 0, 662, 597 });
    // The grid gives up one line to the status line under it.
    row(N::GameGrid, "GameGrid", { 229, 24, 647, 555 });
    row(N::StatusLine, "StatusLine", { 229, 580, 647, 16 });
    row(N::RefreshFrame, "QFrame", { 4, 4, 213, 39 });
    row(N::RefreshButton, "QPushButton", { 12, 11, 113, 25 }, "Refresh game list");
    row(N::SettingsFrame, "QFrame", { 4, 46, 213, 83 });
    row(N::GamePathEdit, "QLineEdit", { 12, 96, 185, 21 });
    row(N::BrowseButton, "QToolButton", { 199, 97, 14, 18 }, "...");
    row(N::HostFrame, "QFrame", { 4, 134, 213, 185 });
    row(N::HostAddressCombo, "QComboBox", { 12, 176, 121, 21 });
    row(N::HostPasswordEdit, "QLineEdit", { 12, 215, 121, 21 });
    row(N::DescriptionEdit, "QLineEdit", { 12, 254, 197, 21 });
    row(N::HostButton, "QPushButton", { 12, 284, 75, 25 }, "Host");
    row(N::JoinFrame, "QFrame", { 4, 322, 213, 193 });
    row(N::JoinAddressEdit, "QLineEdit", { 12, 363, 121, 21 });
    row(N::GameIdEdit, "QLineEdit", { 12, 407, 121, 21 });
    row(N::JoinPasswordEdit, "QLineEdit", { 12, 451, 121, 21 });
    row(N::JoinButton, "QPushButton", { 12, 478, 75, 25 }, "Join");
    // The list's filter in the free room under the join group.
    row(N::FilterFrame, "QFrame", { 4, 518, 213, 75 });
    row(N::FilterEdit, "QLineEdit", { 12, 525, 197, 21 });
    row(N::HidePasswordedBox, "QCheckBox", { 12, 550, 197, 17 }, "Hide games with a password");
    row(N::HideUnreachableBox, "QCheckBox", { 12, 569, 197, 17 }, "Hide unreachable");
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    WindowHarness harness;
    // 883 is the right panel's x of 221 plus its width of 662, and 597 is both panels' height.
    QCOMPARE(harness.window->size(), QSize(883, 597));
    // The title before show is v.0.1. showSequence expects v.1.3 after show for every version
    // reply.
    QCOMPARE(harness.window->windowTitle(), QStringLiteral("SkarnelNet v.0.1"));
    QWidget *widget = harness.window->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), geometry);
    // Check boxes and tool buttons are QAbstractButton too, so their captions are compared here as
    // well.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), caption);

    // Designed states of single controls.
    if (name == ObjectNames::DescriptionEdit)
        QCOMPARE(static_cast<QLineEdit *>(widget)->maxLength(), 50);
    // The game id field starts disabled, which is why it is missing from the tab cycle.
    if (name == ObjectNames::GameIdEdit)
        QVERIFY(!widget->isEnabled());
    // The browse button takes no focus, so Tab skips it.
    if (name == ObjectNames::BrowseButton)
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
}

// The icon comes from resources of the window's static library, which the
// linker drops unless something names them; a missing file still makes an
// icon that is not null, but one without an image.
void TestMainWindow::carriesTheProgramIcon()
{
    WindowHarness harness;
    // Null means no pixmap came back at all. The pixel comparison below catches an icon without an
    // image.
    const QImage shown = harness.window->windowIcon().pixmap(32).toImage();
    QVERIFY(!shown.isNull());
    const QImage designed(QStringLiteral(SKARNEL_SOURCE_DIR "/app/resources/skarnelnet-32.png"));
    // Both images are converted to one pixel format first, because the window's pixmap and the PNG
    // file may load in different formats.
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        designed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestMainWindow::tabOrder()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    // RefreshButton is the starting point, so after the fifteenth Tab the cycle is back on it.
    QTRY_COMPARE(QApplication::focusWidget(), harness.control<QWidget>(ObjectNames::RefreshButton));

    QStringList visited;
    // Fifteen presses visit the fourteen other controls and return to RefreshButton, which proves
    // the order is a closed cycle.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // The combo box's own line edit stands for the combo box.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        visited << (focus ? focus->objectName() : QStringLiteral("(none)"));
    }
    namespace N = ObjectNames;
    // The game port stands before the host's password, on the row above it;
    // the address chooser follows Join, then the list, then its filter.
    QCOMPARE(visited,
        QStringList({ N::GamePathEdit, N::GamePortEdit, N::HostPasswordEdit, N::DescriptionEdit,
            N::HostButton, N::JoinAddressEdit, N::JoinPasswordEdit, N::JoinButton,
            N::HostAddressCombo, N::GameGrid, N::FilterEdit, N::HidePasswordedBox,
            N::HideUnreachableBox, N::NewGamesBox, N::RefreshButton }));
}

void TestMainWindow::showSequence_data()
{
    // Only the exact bytes "SkarnelNet v.1.3" count as the same version. A trailing CRLF, another
    // letter case, or a byte-order mark all bring the notice, so the reply is compared without
    // trimming.
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("noticed");
    QTest::newRow("same title") << QByteArray("SkarnelNet v.1.3") << false;
    QTest::newRow("newer title") << QByteArray("SkarnelNet v.1.4") << true;
    QTest::newRow("empty reply") << QByteArray() << true;
    QTest::newRow("title and a line break") << QByteArray("SkarnelNet v.1.3\r\n") << true;
    QTest::newRow("other case") << QByteArray("skarnelnet v.1.3") << true;
    QTest::newRow("byte-order mark before the title")
        << QByteArray("\xEF\xBB\xBFSkarnelNet v.1.3") << true;
}

void TestMainWindow::showSequence()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, noticed);
    WindowHarness harness;
    harness.lobby.setRouteBody("ip.php", "203.0.113.7");
    // Keep-alive replies: the sequence must still close the connection.
    harness.lobby.setRoute("version.php", ScriptedReply::ok(version, true));
    // The notice comes before the window appears.
    bool visibleAtNotice = true;
    // Records whether the window was visible at the moment the notice opened.
    harness.dialogs->onNotice
        = [&](const QString &) { visibleAtNotice = harness.window->isVisible(); };

    QVERIFY(harness.show());

    QCOMPARE(harness.window->windowTitle(), QStringLiteral("SkarnelNet v.1.3"));
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
    // The notice names the lobby as host:port/skarnel, with no scheme and no trailing slash.
    const QString page = QStringLiteral("127.0.0.1:%1/skarnel").arg(harness.lobby.port());
    QCOMPARE(harness.dialogs->notices,
        noticed ? QStringList { "New version available at " + page } : QStringList());
    if (noticed)
        QVERIFY(!visibleAtNotice);
    QVERIFY(harness.window->isVisible());
    QVERIFY(harness.dialogs->failures.isEmpty());

    const auto *combo = harness.control<QComboBox>(ObjectNames::HostAddressCombo);
    // The address from ip.php comes first and is selected; the machine's local address follows it.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("203.0.113.7"));
    QCOMPARE(combo->itemText(1), harness.window->localAddress());
    QCOMPARE(combo->currentText(), QStringLiteral("203.0.113.7"));
    QVERIFY(!harness.window->hostSession().registration());
    QVERIFY(!harness.window->joinSession().joinedGameId());
    // The list starts sorted descending, and nothing refreshes it during show.
    QVERIFY(harness.window->shownGames().sortDescending());
    QVERIFY(!harness.window->gameListRefresh().isRunning());
}

void TestMainWindow::localAddressIsNotLoopback()
{
    // The host name resolves to 127.0.1.1 on Debian; an interface's address
    // is what other players can reach.
    bool hasLanAddress = false;
    // Only up-and-running interfaces other than loopback that carry an IPv4 address count. Without
    // one, a loopback answer would be the only possible answer, so the test is skipped.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning)
            || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            hasLanAddress |= entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    }
    if (!hasLanAddress)
        QSKIP("this machine has no IPv4 address besides loopback");
    WindowHarness harness;
    const QString address = harness.window->localAddress();
    QVERIFY2(!address.isEmpty() && !address.startsWith("127."), qPrintable(address));
}

void TestMainWindow::showWithUnreachableLobby()
{
    WindowHarness harness({}, closedLobbyUrl());
    QVERIFY(harness.show());
    // The refusal is reported as one fixed two-line text with a CRLF break. No notice follows, and
    // the address combo stays empty because ip.php never answered.
    QCOMPARE(harness.dialogs->failures, QStringList("Socket Error # 10061\r\nConnection refused."));
    QVERIFY(harness.dialogs->notices.isEmpty());
    QCOMPARE(harness.control<QComboBox>(ObjectNames::HostAddressCombo)->count(), 0);
    // Nothing counts as hosted, so the close sends nothing.
    QVERIFY(harness.window->close());
}

void TestMainWindow::showWithInvalidStoredPath()
{
    {
        // Writes a list where a path string is expected. The inner scope destroys the QSettings,
        // which writes the file before the harness reads it.
        QSettings store(SettingsStore::filePath(), QSettings::IniFormat);
        store.setValue(SettingsStore::GamePathKey, QStringList { "not", "a path" });
    }
    WindowHarness harness;
    QVERIFY(harness.show());
    QCOMPARE(harness.dialogs->failures, QStringList("Invalid data type for 'GamePath'"));
    // No request at all: the show sequence stops at the read failure before ip.php.
    QVERIFY(harness.lobby.requests().isEmpty());
    QVERIFY(harness.control<QLineEdit>(ObjectNames::GamePathEdit)->text().isEmpty());
    QCOMPARE(harness.control<QComboBox>(ObjectNames::HostAddressCombo)->count(), 0);
}

void TestMainWindow::storedPathIsShown()
{
    // The path has spaces and a comma, which the INI format would read as a list separator if the
    // value were not quoted. It must come back as the same single string.
    SettingsStore().writeGamePath("/opt/games/the game, v2/run");
    WindowHarness harness;
    QVERIFY(harness.show());
    QCOMPARE(harness.control<QLineEdit>(ObjectNames::GamePathEdit)->text(),
        QStringLiteral("/opt/games/the game, v2/run"));
}

void TestMainWindow::closeStoresThePath()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    // First run: nothing is stored until the window closes.
    QVERIFY(!QFile::exists(SettingsStore::filePath()));
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText("/usr/games/typed");
    QVERIFY(harness.window->close());
    QCOMPARE(SettingsStore().readGamePath(), QStringLiteral("/usr/games/typed"));
    // Nothing hosted: no request on close.
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
}

void TestMainWindow::closeWithdrawsAHostedGame_data()
{
    QTest::addColumn<ScriptedReply>("withdrawReply");
    // Three withdraw replies: an empty success, a dropped connection, and one that never answers.
    // The close must finish in all three.
    QTest::newRow("lobby answers") << ScriptedReply::ok("");
    QTest::newRow("lobby drops the connection") << ScriptedReply::raw({});
    ScriptedReply stall;
    stall.stall = true;
    QTest::newRow("lobby never answers") << stall;
}

void TestMainWindow::closeWithdrawsAHostedGame()
{
    QFETCH(ScriptedReply, withdrawReply);
    TestGame game;
    WindowHarness harness;
    QVERIFY(harness.show());
    // The reply "17 00ff" gives the hosted game id 17 and token 00ff. The withdraw checked below
    // carries them as game_id=17&md5sum=00ff.
    harness.lobby.setRouteBody("add_game.php", "17 00ff");
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(TestGame::path());
    QVERIFY(harness.click(ObjectNames::HostButton));
    QVERIFY(harness.window->hostSession().registration());
    harness.lobby.setRoute("remove_host.php", withdrawReply);
    // Cleared so that remove_host.php is the only endpoint the close may send.
    harness.lobby.clearRecords();
    QSignalSpy closed(harness.window.get(), &MainWindow::closed);

    // The window goes at once; the withdraw still goes out, then it closes,
    // also when the lobby fails or times out.
    harness.window->close();
    // The window hides at once, although closed is emitted only after the withdraw.
    QVERIFY(!harness.window->isVisible());
    // A second start meanwhile does not bring the closing window back.
    harness.window->bringToFront();
    QVERIFY(!harness.window->isVisible());
    QTRY_VERIFY(
        harness.lobby.targets().contains("/skarnel/remove_host.php?game_id=17&md5sum=00ff"));
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "remove_host.php" }));
    QVERIFY(harness.dialogs->failures.isEmpty());
    // 15 s leaves room for the stalled row, where the withdraw must time out before the close
    // completes.
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 15000);
    QVERIFY(!harness.window->hostSession().isBusy());
    // The hosted game's process keeps running after the window has closed.
    QVERIFY(processRunning(game.pid()));
}

void TestMainWindow::unusableSettingsStore()
{
    // A folder now stands at the settings path, so reading and writing the store both fail.
    makeSettingsUnwritable();
    WindowHarness harness;
    harness.lobby.setRouteBody("version.php", "SkarnelNet v.2.0");
    // A store that cannot be opened is skipped; the show sequence goes on.
    QVERIFY(harness.show());
    QCOMPARE(harness.dialogs->failures, QStringList());
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
    // The one notice is the new version (v.2.0). The store failure shows no box at show time.
    QCOMPARE(harness.dialogs->notices.size(), 1);
    QVERIFY(harness.control<QLineEdit>(ObjectNames::GamePathEdit)->text().isEmpty());
    // Both addresses are present, so the show sequence ran through despite the store.
    QCOMPARE(harness.control<QComboBox>(ObjectNames::HostAddressCombo)->count(), 2);

    // The first close is refused with the error; a second one goes on.
    QVERIFY(!harness.window->close());
    // Writing on close fails, so the close returns false and keeps the window. The failure is
    // reported once, and the second close goes through.
    QCOMPARE(harness.dialogs->failures, QStringList("Failed to set data for 'GamePath'"));
    QVERIFY(harness.window->isVisible());
    QVERIFY(harness.window->close());
    clearSettings();
}

// A close while the show sequence's notice is open (the desktop asks at
// log-off, say) is run once the sequence has ended: the path is stored, the
// program may end, and the window is never shown.
void TestMainWindow::closeDuringTheShowSequence()
{
    // Driven by showWindow directly, because the window never becomes visible in this case.
    WindowHarness harness;
    harness.lobby.setRouteBody("version.php", "SkarnelNet v.2.0");
    SettingsStore().writeGamePath(QStringLiteral("/games/stored"));
    QSignalSpy closed(harness.window.get(), &MainWindow::closed);
    int closedDuringNotice = -1;
    harness.dialogs->onNotice = [&](const QString &) {
        harness.window->findChild<QLineEdit *>(ObjectNames::GamePathEdit)->setText("/games/typed");
        harness.window->close();
        closedDuringNotice = int(closed.size());
    };
    harness.window->showWindow();
    QTRY_COMPARE(closed.size(), 1);
    // Zero closed signals during the notice shows the close was held until the sequence ended.
    QCOMPARE(closedDuringNotice, 0);
    QVERIFY(!harness.window->isVisible());
    QCOMPARE(harness.dialogs->notices.size(), 1);
    // The text typed during the notice replaces /games/stored on close.
    QCOMPARE(SettingsStore().readGamePath(), QStringLiteral("/games/typed"));
    clearSettings();
}

void TestMainWindow::secondStartDuringTheShowSequence()
{
    WindowHarness harness;
    harness.lobby.setRouteBody("version.php", "SkarnelNet v.2.0");
    // A second start asks while the new-version notice is still open.
    bool visibleAfterRequest = true;
    // Asking to be brought to front while the notice is open must not make the window visible
    // early.
    harness.dialogs->onNotice = [&](const QString &) {
        harness.window->bringToFront();
        visibleAfterRequest = harness.window->isVisible();
    };
    QVERIFY(harness.show());
    QVERIFY(!visibleAfterRequest);
    QVERIFY(harness.window->isVisible());
    // The request is honoured once the window is shown: it becomes active.
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
}

void TestMainWindow::busyButtonKeepsTheFocus_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("runningText");
    // Stored as int, because QTest columns need a registered type; cast back to Qt::Key when
    // pressed.
    QTest::addColumn<int>("key"); // pressed on the button again
    namespace N = ObjectNames;
    QTest::newRow("refresh, Space") << N::RefreshButton << "send_list.php" << QByteArray()
                                    << "Refreshing game list…" << int(Qt::Key_Space);
    QTest::newRow("refresh, Enter") << N::RefreshButton << "send_list.php" << QByteArray()
                                    << "Refreshing game list…" << int(Qt::Key_Return);
    QTest::newRow("host, Space") << N::HostButton << "add_game.php" << QByteArray("17 00ff")
                                 << "Registering game…" << int(Qt::Key_Space);
    // The join row presses the keypad Enter, while the refresh rows use Return and Space.
    QTest::newRow("join, Enter") << N::JoinButton << "check_game.php" << QByteArray("OK")
                                 << "Checking game…" << int(Qt::Key_Enter);
}

// A keyboard user clicks a button once and then presses Space or Enter to
// run it again: the focus must stay on the button however long its flow runs, and
// no key may land in the game path, whose text the close stores.
void TestMainWindow::busyButtonKeepsTheFocus()
{
    QFETCH(QString, button);
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, reply);
    QFETCH(QString, runningText);
    QFETCH(int, key);
    TestGame game;
    WindowHarness harness;
    QVERIFY(harness.show());
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(TestGame::path());
    harness.control<QLineEdit>(ObjectNames::GameIdEdit)->setText("17");
    harness.control<QLineEdit>(ObjectNames::JoinAddressEdit)->setText("127.0.0.1");
    // The 300 ms delay keeps the flow running while the second key press arrives.
    ScriptedReply slow = ScriptedReply::ok(reply);
    slow.delay = std::chrono::milliseconds(300);
    harness.lobby.setRoute(endpoint, slow);
    // Answered empty, so the requests sent when the game ends or the window closes finish without
    // a stall.
    harness.lobby.setRouteBody("remove_host.php", "");
    harness.lobby.setRouteBody("stop_playing.php", "");
    harness.lobby.clearRecords();
    auto *pressed = harness.control<QPushButton>(qPrintable(button));
    auto *status = harness.control<QLabel>(ObjectNames::StatusLine);
    // Counts only the button's own endpoint among all recorded requests.
    const auto requests = [&] { return harness.lobby.endpoints().count(endpoint); };

    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(status->text(), runningText);
    // A second press while the flow runs is ignored, and the line says why.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QCOMPARE(harness.control<QLineEdit>(ObjectNames::GamePathEdit)->text(), TestGame::path());
    QCOMPARE(QApplication::focusWidget(), pressed);
    QCOMPARE(status->text(), runningText + " (already running)");
    QVERIFY(harness.waitIdle());
    // Exactly one request, despite the second press during the flow.
    QCOMPARE(requests(), 1);
    QCOMPARE(QApplication::focusWidget(), pressed);
    QVERIFY(!status->text().contains("already running"));

    // The game ends by itself, so that the next press starts no second one.
    game.stop();
    // Waits until neither session still watches a game, so the next press may start a flow.
    QTRY_VERIFY(!harness.window->hostSession().isWatchingGame()
        && !harness.window->joinSession().isWatchingGame());
    QVERIFY(harness.waitIdle());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE(requests(), 2);
    QVERIFY(harness.waitIdle());
    QCOMPARE(QApplication::focusWidget(), pressed);

    harness.window->close();
    QTRY_VERIFY(!harness.window->isVisible() && !harness.window->hostSession().isBusy());
    // The stored path equals the path set at the start, which proves no keystroke reached that
    // field.
    QCOMPARE(SettingsStore().readGamePath(), TestGame::path());
}

// The lobby answers one request at a time: the line names the one on the
// wire and says which wait behind it.
void TestMainWindow::statusLineNamesTheRequestOnTheWire()
{
    TestGame game;
    WindowHarness harness;
    QVERIFY(harness.show());
    harness.control<QLineEdit>(ObjectNames::GamePathEdit)->setText(TestGame::path());
    // Both replies are delayed 500 ms, so the host request queues behind the list request.
    ScriptedReply slowList = ScriptedReply::ok("");
    slowList.delay = std::chrono::milliseconds(500);
    harness.lobby.setRoute("send_list.php", slowList);
    ScriptedReply slowAdd = ScriptedReply::ok("17 00ff");
    slowAdd.delay = std::chrono::milliseconds(500);
    harness.lobby.setRoute("add_game.php", slowAdd);
    auto *status = harness.control<QLabel>(ObjectNames::StatusLine);
    // Each text the line shows, in order: recorded after the window's own
    // slots have set it, so that none is missed however short it stands.
    QStringList shown;
    const auto record = [&] {
        if (shown.isEmpty() || shown.last() != status->text())
            shown << status->text();
    };
    // Qt calls slots in connection order, and these connect after the window's own, so record
    // always reads the updated text.
    connect(&harness.window->gameListRefresh(), &GameListRefresh::stateChanged, this, record);
    connect(&harness.window->hostSession(), &HostSession::stateChanged, this, record);

    QTest::mouseClick(harness.control<QPushButton>(ObjectNames::RefreshButton), Qt::LeftButton);
    QTest::mouseClick(harness.control<QPushButton>(ObjectNames::HostButton), Qt::LeftButton);
    // The running request comes first, and the queued ones follow after "; Waiting: " in lower
    // case.
    QCOMPARE(status->text(), QStringLiteral("Refreshing game list…; Waiting: registering game"));
    QVERIFY(harness.waitIdle());
    QTRY_VERIFY(game.started());
    // Once both flows are done and the game runs, the line is empty.
    QCOMPARE(status->text(), QString());
    QCOMPARE(shown.mid(0, 3),
        QStringList({ "Refreshing game list…", "Refreshing game list…; Waiting: registering game",
            "Registering game…" }));
}

void TestMainWindow::settingsFileName()
{
    // On failure the message prints the whole path.
    QVERIFY2(SettingsStore::filePath().endsWith("/.config/SkarnelNet/SkarnelNet.ini"),
        qPrintable(SettingsStore::filePath()));
}

void TestMainWindow::browse()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    auto *path = harness.control<QLineEdit>(ObjectNames::GamePathEdit);
    path->setText("/typed/before");

    // An empty answer is a cancelled dialog: the field keeps its text and nothing is stored.
    harness.dialogs->fileAnswers = { std::nullopt };
    QTest::mouseClick(harness.control<QToolButton>(ObjectNames::BrowseButton), Qt::LeftButton);
    QCOMPARE(harness.dialogs->fileDialogsOpened, 1);
    QCOMPARE(path->text(), QStringLiteral("/typed/before"));
    QVERIFY(SettingsStore().readGamePath().isEmpty());

    // A chosen path goes into the field and is stored at once, even though no such file exists.
    harness.dialogs->fileAnswers = { QStringLiteral("/games/no such file yet") };
    QTest::mouseClick(harness.control<QToolButton>(ObjectNames::BrowseButton), Qt::LeftButton);
    QCOMPARE(path->text(), QStringLiteral("/games/no such file yet"));
    QCOMPARE(SettingsStore().readGamePath(), QStringLiteral("/games/no such file yet"));
}

// Ctrl+O, a path typed with its completion showing, Enter: once the
// real dialog has closed, nothing of it holds the keyboard (F5 refreshes).
void TestMainWindow::fileDialogLeavesTheKeyboard()
{
    QTemporaryDir games;
    // Two files share the "skarnel-" prefix, so the dialog's completion has entries to show.
    for (const char *name : { "skarnel-one", "skarnel-two" }) {
        QFile file(games.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "");
    MainWindow::Options options;
    options.lobbyBaseUrl = lobby.baseUrl();
    // No harness here: the window gets only the lobby URL, so every box and dialog is the real
    // one.
    MainWindow window(std::move(options)); // the real boxes and file dialog
    window.showWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    lobby.clearRecords();

    {
        bool popupSeen = false;
        // A zero timer fires inside the event loop of the modal dialog that Ctrl+O opens. The
        // keyClick below does not return until that dialog closes.
        QTimer::singleShot(0, &window, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QVERIFY(dialog->focusWidget());
            QTest::keyClicks(dialog->focusWidget(), games.filePath("skarnel-"));
            popupSeen
                = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
            QWidget *keys = QApplication::activePopupWidget();
            QTest::keyClick(keys ? keys : dialog->focusWidget(), Qt::Key_Return);
            // The popup may have taken the focus with it: the dialog's own
            // line takes the second Return.
            if (QApplication::activeModalWidget() == dialog)
                QTest::keyClick(
                    dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
        });
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        // Checked outside the lambda, because a failed QVERIFY inside it only returns from the
        // lambda.
        QVERIFY(popupSeen);
        QVERIFY(window.findChild<QLineEdit *>(ObjectNames::GamePathEdit)
                    ->text()
                    .startsWith(games.filePath("skarnel-")));
        // No popup of the closed dialog is left over to hold the keyboard.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
    // The focus comes back to the window once it is active again.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    // Only send_list.php, because the records were cleared after show. So F5 reached the window
    // itself.
    QTRY_COMPARE(lobby.endpoints(), QStringList("send_list.php"));
}

void TestMainWindow::boxes()
{
    // The markup stays literal text, because the box uses plain text.
    const auto notice = makeNoticeBox(nullptr, "<b>lobby text</b>\nline two");
    QCOMPARE(notice->windowTitle(), QStringLiteral("SkarnelNet v.1.3"));
    QCOMPARE(notice->icon(), QMessageBox::NoIcon);
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    QCOMPARE(notice->text(), QStringLiteral("<b>lobby text</b>\nline two"));
    QCOMPARE(notice->buttons().size(), 1);
    // The single Ok button is both the default and the escape button, so Enter and Escape both
    // dismiss the notice.
    QCOMPARE(notice->defaultButton(), notice->escapeButton());
    QCOMPARE(notice->standardButton(notice->buttons().first()), QMessageBox::Ok);

    const auto failure = makeFailureBox(nullptr, "Cannot focus a disabled or invisible window");
    QCOMPARE(failure->windowTitle(), QStringLiteral("SkarnelNet v.1.3"));
    QCOMPARE(failure->icon(), QMessageBox::Critical);
    QCOMPARE(failure->textFormat(), Qt::PlainText);
    // The failure box adds a full stop after text that ends in a letter.
    QCOMPARE(failure->text(), QStringLiteral("Cannot focus a disabled or invisible window."));
}

void TestMainWindow::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after a letter or a digit. Text that already ends in a full stop, an
    // apostrophe or a comma is left as it is, and empty text stays empty.
    QTest::newRow("letter") << "Read Timeout"
                            << "Read Timeout.";
    QTest::newRow("full stop") << "Host not found."
                               << "Host not found.";
    QTest::newRow("apostrophe") << "Invalid data type for 'GamePath'"
                                << "Invalid data type for 'GamePath'";
    QTest::newRow("digit") << "HTTP/1.0 404"
                           << "HTTP/1.0 404.";
    QTest::newRow("comma sorts before the full stop") << "a,"
                                                      << "a,";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainWindow::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The global qualifier is needed because this test slot has the same name, failureText.
    QCOMPARE(::failureText(message), shown);
}

// QTEST_MAIN creates a QApplication, which the widgets, dialogs and focus checks need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
