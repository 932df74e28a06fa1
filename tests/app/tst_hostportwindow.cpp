// The game port through the real window, as a player uses it: typed after a
// Tab, kept over a restart, Host with the router (a scripted mapper) and the
// lobby's check (the scripted lobby), the status line's words, and the close
// that waits for the mapping's removal.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/SettingsStore.h"
#include "tests/support/ScriptedMapper.h"
#include "tests/support/TestGame.h"
#include "tests/support/WindowHarness.h"

using namespace std::chrono_literals;
using Op = MapperLog::Op;

namespace {

// Generous bound for waits that involve real processes, the delayed mapper and the scripted lobby.
constexpr int WaitMs = 10000;
const PlayIntervals Quick { 200ms, 50ms };

// The window on the scripted lobby, with the router played by a scripted mapper.
struct PortWindow
{
    // The log is shared, so the test can still read the mapper's calls after the mapper itself has
    // been moved into the harness.
    std::shared_ptr<MapperLog> log = std::make_shared<MapperLog>();
    // Non-owning pointer into the mapper that the harness owns. It stays valid only while the
    // harness lives.
    ScriptedMapper *mapper = nullptr;
    std::unique_ptr<WindowHarness> harness;

    PortWindow()
    {
        auto scripted = std::make_unique<ScriptedMapper>(log);
        mapper = scripted.get();
        // Removals succeed by default, so the close and start-up paths can clear the remembered
        // mapping.
        mapper->removal = RemovalOutcome::Removed;
        harness = std::make_unique<WindowHarness>(
            Quick, std::nullopt, nullptr, std::nullopt, std::move(scripted));
        // Registration reply: id 42, token "ab cd".
        harness->lobby.setRouteBody("add_game.php", "42 ab cd");
    }

    QLineEdit *portEdit() const { return harness->control<QLineEdit>(ObjectNames::GamePortEdit); }
    QString status() const { return harness->control<QLabel>(ObjectNames::StatusLine)->text(); }
};

} // namespace

class tst_HostPortWindow final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void typedAfterATabAndKeptOverARestart();
    void hostSaysWhatTheRouterAndTheLobbyFound_data();
    void hostSaysWhatTheRouterAndTheLobbyFound();
    void noPortIsRefusedPlainly();
    void aCrashsMappingGoesAtTheNextStart();
};

// Removes the settings file before each test, so no port or mapping remembered by an earlier test
// is read back.
void tst_HostPortWindow::init()
{
    QFile::remove(SettingsStore::filePath());
}

// The field takes what may become a port and nothing else; the close keeps
// it as GamePort writes it.
void tst_HostPortWindow::typedAfterATabAndKeptOverARestart()
{
    {
        PortWindow w;
        QVERIFY(w.harness->show());
        QVERIFY(QTest::qWaitForWindowActive(w.harness->window.get()));
        auto *path = w.harness->control<QLineEdit>(ObjectNames::GamePathEdit);
        path->setFocus();
        // Tab from the game path must land on the port field, and Tab from there on the host
        // password, which checks the tab order around the field.
        QTest::keyClick(path, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.portEdit());
        // The field drops the characters that cannot belong to a port: x, a and q are refused,
        // giving "7777/Udp". It is saved lowercased as "7777/udp".
        QTest::keyClicks(w.portEdit(), "7x77a7/Udpq");
        QCOMPARE(w.portEdit()->text(), QStringLiteral("7777/Udp"));
        QTest::keyClick(w.portEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
            w.harness->control<QWidget>(ObjectNames::HostPasswordEdit));
        QVERIFY(w.harness->window->close());
    }
    QCOMPARE(SettingsStore().readGamePort(), QStringLiteral("7777/udp"));
    PortWindow again;
    QVERIFY(again.harness->show());
    QCOMPARE(again.portEdit()->text(), QStringLiteral("7777/udp"));
    // 65535 at most: a sixth digit, or one past it, does not go in.
    again.portEdit()->clear();
    // "6553" is taken, then "6" is refused because 65536 is too big, and "9" is refused because
    // 65539 is too big too.
    QTest::keyClicks(again.portEdit(), "655369");
    QCOMPARE(again.portEdit()->text(), QStringLiteral("6553"));
}

void tst_HostPortWindow::hostSaysWhatTheRouterAndTheLobbyFound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("routerMaps");
    QTest::addColumn<QByteArray>("checkReply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("notices");
    // Status is the lobby's finding, then a dash, then the router's. UDP cannot be checked by the
    // lobby, so its check reply is empty. Only an unreachable TCP port raises a notice.
    QTest::newRow("UDP forwarded")
        << "7777/udp" << true << QByteArray()
        << "Port 7777/UDP cannot be checked from outside: only the game itself can tell whether "
           "UDP gets through — Port 7777/UDP forwarded by the router at 192.0.2.1"
        << QStringList();
    QTest::newRow("TCP, no router, unreachable")
        << "7777/tcp" << false << QByteArray("UNREACHABLE")
        << "The lobby could not reach your game on port 7777/TCP: players outside your network "
           "cannot join — No router answered: if you are behind one, forward port 7777/TCP by hand"
        << QStringList({ "The lobby could not reach your game on port 7777/TCP, so players "
                         "outside your network cannot join it.\n\nForward this port to this "
                         "computer in your router (or turn on UPnP or NAT-PMP there), let it "
                         "through the firewall, and host again." });
    QTest::newRow("both, reachable")
        << "7777" << true << QByteArray("REACHABLE")
        << "Players can reach your game on port 7777/TCP — Port 7777 (TCP and UDP) "
           "forwarded by the router at 192.0.2.1"
        << QStringList();
}

// Hosting goes on whatever the router says; the close waits for the removal.
void tst_HostPortWindow::hostSaysWhatTheRouterAndTheLobbyFound()
{
    QFETCH(QString, typed);
    QFETCH(bool, routerMaps);
    QFETCH(QByteArray, checkReply);
    QFETCH(QString, status);
    QFETCH(QStringList, notices);
    TestGame game;
    PortWindow w;
    // Dereferenced without a check, because every data row holds valid port text.
    const GamePort port = *GamePort::fromText(typed);
    // Without a mapping, both methods fail, with no network and with no answer. The status reports
    // this as no router having answered.
    if (routerMaps)
        w.mapper->mapAnswer = grantedFor(port);
    else
        w.mapper->mapAnswer = MappingFailure::from(
            { MethodFailure::Reason::NoNetwork, 0 }, { MethodFailure::Reason::NoAnswer, 0 });
    w.mapper->delay = 100ms;
    w.harness->lobby.setRouteBody("check_port.php", checkReply);
    QVERIFY(w.harness->openWithGame(TestGame::path()));
    QTest::keyClicks(w.portEdit(), typed);

    QVERIFY(w.harness->click(ObjectNames::HostButton));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), status, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w.harness->dialogs->notices, notices, WaitMs);
    QVERIFY(w.harness->dialogs->failures.isEmpty());
    auto *address = w.harness->control<QComboBox>(ObjectNames::HostAddressCombo);
    // The router's outside address is offered; the registered one stays chosen.
    QCOMPARE(address->findText("203.0.113.1") >= 0, routerMaps);
    QCOMPARE(address->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(
        w.harness->lobby.targets().first(), "/skarnel/add_game.php?ip_addr=127.0.0.1&desc=&pass=0");
    // A granted mapping is remembered in the settings while it is active; a failed one leaves
    // nothing there.
    QCOMPARE(SettingsStore().recall().has_value(), routerMaps);

    QSignalSpy closed(w.harness->window.get(), &MainWindow::closed);
    // A slower removal lets the test see that the window hides at once, while closed is only
    // emitted after the mapper has finished.
    w.mapper->delay = 300ms;
    w.harness->window->close();
    QVERIFY(!w.harness->window->isVisible());
    QVERIFY(closed.wait(WaitMs));
    // The last mapper call is the removal when a mapping was granted. Otherwise it stays the
    // failed map, because nothing is removed.
    QCOMPARE(w.log->ops().back(), routerMaps ? Op::Remove : Op::Map);
    QVERIFY(!SettingsStore().recall());
    QVERIFY(w.harness->lobby.endpoints().contains("remove_host.php"));
}

void tst_HostPortWindow::noPortIsRefusedPlainly()
{
    PortWindow w;
    QVERIFY(w.harness->openWithGame(TestGame::path()));
    // "0" fits in the field but is refused when Host is pressed. No lobby request and no mapper
    // call are made.
    w.portEdit()->setText(QStringLiteral("0"));
    QVERIFY(w.harness->click(ObjectNames::HostButton));
    QCOMPARE(w.harness->dialogs->notices,
        QStringList({ "This is not a game port: 0\nGive a number from 1 to 65535, with /tcp or "
                      "/udp after it for one transport only, or leave the field empty." }));
    QTRY_COMPARE(QApplication::focusWidget(), w.portEdit());
    QVERIFY(w.harness->lobby.requests().isEmpty());
    QVERIFY(w.log->calls.empty());
}

// What the settings remember of a mapping is removed from the window's set-up,
// while the window shows and answers.
void tst_HostPortWindow::aCrashsMappingGoesAtTheNextStart()
{
    PortMapping left = grantedFor({ 7777, GamePort::Transport::Both });
    left.protocol = MappingProtocol::Upnp;
    left.upnpDescriptionUrl = "http://192.0.2.1:5000/rootDesc.xml?a=1&b=%41";
    // Stores a mapping as if a run had ended without removing it. The round trip must keep the
    // URL's query characters intact.
    SettingsStore().remember(left);
    QCOMPARE(SettingsStore().recall()->upnpDescriptionUrl, left.upnpDescriptionUrl);

    auto log = std::make_shared<MapperLog>();
    auto scripted = std::make_unique<ScriptedMapper>(log);
    scripted->removal = RemovalOutcome::Removed;
    scripted->delay = 500ms;
    WindowHarness harness(Quick, std::nullopt, nullptr, std::nullopt, std::move(scripted));
    // Building the harness already asked for the removal, before the window is shown, with the
    // remembered router and description URL.
    QCOMPARE(log->ops(), std::vector { Op::Remove });
    QCOMPARE(log->calls.front().mapping.upnpDescriptionUrl, left.upnpDescriptionUrl);
    QCOMPARE(log->calls.front().mapping.router, left.router);
    QVERIFY(harness.show());
    // The record stays until the delayed removal has finished; only then do the settings forget
    // it.
    QVERIFY(SettingsStore().recall());
    QTRY_VERIFY_WITH_TIMEOUT(!SettingsStore().recall(), WaitMs);
}

QTEST_MAIN(tst_HostPortWindow)
#include "tst_hostportwindow.moc"
