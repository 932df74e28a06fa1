// Hosting with a game port: the router is asked (a scripted mapper) before the
// game starts, the mapping goes with the game and with the close, and the
// lobby (scripted) is asked to reach the port once the stand-in game runs.
#include <QSignalSpy>
#include <QTest>

#include "app/UserTexts.h"
#include "lobby/LobbyClient.h"
#include "router/GamePortMapping.h"
#include "session/HostSession.h"
#include "tests/support/ScriptedLobby.h"
#include "tests/support/ScriptedMapper.h"
#include "tests/support/TestGame.h"

using namespace std::chrono_literals;
using Op = MapperLog::Op;

// These declarations let the types serve as data-table columns and travel in QVariant, which
// QFETCH and the signal spies' value<>() need.
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(std::vector<Op>)
Q_DECLARE_METATYPE(PortCheck::Outcome)

namespace {

// Upper bound for every QTRY wait and spy wait; the waits end as soon as their condition holds.
constexpr int WaitMs = 10000;
// The same port number in both transports, so only the transport tells the two requests apart.
const GamePort Udp { 7777, GamePort::Transport::Udp };
const GamePort Tcp { 7777, GamePort::Transport::Tcp };

// A session on the scripted lobby whose mapping asks the scripted mapper.
struct PortHost
{
    TestGame game;
    ScriptedLobby lobby;
    LobbyClient client { LobbyTimeouts { 2000ms, 1000ms, 3000ms } };
    // Shared with the scripted mapper, so its record of calls stays readable after the mapper is
    // handed to the session.
    std::shared_ptr<MapperLog> log = std::make_shared<MapperLog>();
    ScriptedMemory memory;
    // Owned by the GamePortMapping inside host, so it is valid only while host lives.
    ScriptedMapper *mapper = nullptr;
    std::unique_ptr<HostSession> host;

    explicit PortHost(PlayIntervals intervals = { 150ms, 50ms })
    {
        // The lobby's reply to add_game: 42 becomes the game_id and "ab cd" the md5sum in the
        // later check_port request.
        lobby.setRouteBody("add_game.php", "42 ab cd");
        for (const char *endpoint : { "refresh_game.php", "remove_host.php", "send_list.php" })
            lobby.setRouteBody(QLatin1String(endpoint), "OK");
        // The raw pointer is taken before the unique_ptr is moved into the mapping.
        auto scripted = std::make_unique<ScriptedMapper>(log);
        mapper = scripted.get();
        host = std::make_unique<HostSession>(client, lobby.baseUrl(), intervals,
            std::make_unique<GamePortMapping>(std::move(scripted), memory));
    }
    // The session goes first, before the lobby, client, memory and game it was built on.
    ~PortHost() { host.reset(); }
    Q_DISABLE_COPY_MOVE(PortHost)

    void answerAtOnce()
    {
        // A UDP grant and a successful removal, so both hosting and the end of hosting complete.
        mapper->mapAnswer = grantedFor(Udp);
        mapper->removal = RemovalOutcome::Removed;
    }
    // Takes an optional port; with none, the session is asked to host without any port.
    void hostWith(std::optional<GamePort> port)
    {
        // The router grants the port asked for.
        if (auto *granted
            = mapper->mapAnswer ? std::get_if<PortMapping>(&*mapper->mapAnswer) : nullptr;
            granted && port) {
            // Rewrites the scripted grant to the asked port, so hosting on TCP gets a TCP grant.
            granted->port = *port;
            granted->externalPort = port->number;
        }
        // The password is left empty, which the lobby request shows as pass=0.
        host->host({ QStringLiteral("127.0.0.1"), QStringLiteral("my game"), QString(),
            TestGame::path(), {}, port });
    }
};

// What the session says about the port, in the words of the status line.
struct PortWords
{
    // Texts gathered in the order the session's signals arrive.
    QStringList said;

    explicit PortWords(HostSession *host)
    {
        // The session is the context object, so these connections end when it is destroyed.
        QObject::connect(host, &HostSession::portForwarded, host,
            [this](const PortMapping &mapping) { said << UserTexts::portForwarded(mapping); });
        QObject::connect(host, &HostSession::portNotForwarded, host,
            [this](const GamePort &port, const MappingFailure &failure) {
                said << UserTexts::portNotForwarded(port, failure);
            });
        QObject::connect(host, &HostSession::portChecked, host,
            [this](const PortCheck &check) { said << UserTexts::portCheck(check); });
    }
};

} // namespace

class tst_HostPort final : public QObject
{
    Q_OBJECT

private slots:
    void theRouterAnswersBeforeTheGameStarts_data();
    void theRouterAnswersBeforeTheGameStarts();
    void theMappingGoesWithTheGame_data();
    void theMappingGoesWithTheGame();
    void aSecondHostRemovesTheFirstMappingFirst();
    void aLostMappingIsSaidAndHostingGoesOn();
    void theLobbyChecksATcpPort_data();
    void theLobbyChecksATcpPort();
    void noPortAsksNoRouterAndNoCheck();
};

// Each row: whether the router grants, the failure it gives instead, and what the status line must
// say; the second line is always the note that UDP cannot be checked.
void tst_HostPort::theRouterAnswersBeforeTheGameStarts_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<MappingFailure>("failure");
    QTest::addColumn<QStringList>("words");
    using Reason = MethodFailure::Reason;
    const QString udpUnchecked = QStringLiteral(
        "Port 7777/UDP cannot be checked from outside: only the game itself can tell whether "
        "UDP gets through");
    QTest::newRow("forwarded") << true << MappingFailure {}
                               << QStringList(
                                      { "Port 7777/UDP forwarded by the router at 192.0.2.1",
                                          udpUnchecked });
    // The two MethodFailures are combined into one MappingFailure, and the words depend on both:
    // NotOffered with NoAnswer reads as UPnP off, and Refused carries its error number, 718, into
    // the text.
    QTest::newRow("no router")
        << false << MappingFailure::from({ Reason::NoAnswer, 0 }, { Reason::NoAnswer, 0 })
        << QStringList({ "No router answered: if you are behind one, forward port 7777/UDP by hand",
               udpUnchecked });
    QTest::newRow("UPnP and NAT-PMP off")
        << false << MappingFailure::from({ Reason::NotOffered, 0 }, { Reason::NoAnswer, 0 })
        << QStringList({ "The router did not forward port 7777/UDP (UPnP is off or not offered): "
                         "players outside your network may not reach your game",
               udpUnchecked });
    QTest::newRow("refused")
        << false << MappingFailure::from({ Reason::NotOffered, 0 }, { Reason::Refused, 718 })
        << QStringList({ "The router did not forward port 7777/UDP (it refused with error 718): "
                         "players outside your network may not reach your game",
               udpUnchecked });
}

// The game waits for the router's answer, whatever it is, and is hosted either way.
void tst_HostPort::theRouterAnswersBeforeTheGameStarts()
{
    QFETCH(bool, granted);
    QFETCH(MappingFailure, failure);
    QFETCH(QStringList, words);
    PortHost h;
    PortWords said(h.host.get());
    QSignalSpy errors(h.host.get(), &HostSession::error);

    h.hostWith(Udp);
    // The router is asked at once, inside host(), before any lobby answer is awaited.
    QCOMPARE(h.log->ops(), std::vector { Op::Map });
    QCOMPARE(h.log->calls.front().request.port, Udp);
    // While the router is asked, the session is busy but is not yet watching a game.
    QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), HostSession::State::Forwarding, WaitMs);
    QVERIFY(h.host->isBusy());
    QVERIFY(!h.host->isWatchingGame());

    // The test answers for the router by emitting the scripted mapper's own signals.
    if (granted)
        emit h.mapper->mapped(grantedFor(Udp));
    else
        emit h.mapper->failed(failure);
    // The state is already Hosting right after the answer, without waiting.
    QCOMPARE(h.host->state(), HostSession::State::Hosting);
    QTRY_VERIFY_WITH_TIMEOUT(h.game.started(), WaitMs);
    QCOMPARE(said.said, words);
    // The memory keeps a record only of a mapping that was granted.
    QCOMPARE(h.memory.record.has_value(), granted);
    QVERIFY(errors.isEmpty());
    // A UDP port is never asked about: not by the time two more keep-alives,
    // whose period is longer than the check's delay, have gone out.
    const qsizetype keepAlives = h.lobby.endpoints().count(QStringLiteral("refresh_game.php"));
    QTRY_VERIFY_WITH_TIMEOUT(
        h.lobby.endpoints().count(QStringLiteral("refresh_game.php")) >= keepAlives + 2, WaitMs);
    QVERIFY(!h.lobby.endpoints().contains("check_port.php"));
}

void tst_HostPort::theMappingGoesWithTheGame_data()
{
    // Whether the router answers decides if the game starts at all; closing picks the window's
    // close over the game's end.
    QTest::addColumn<bool>("routerAnswers"); // before the end or the close
    QTest::addColumn<bool>("closing");
    QTest::addColumn<std::vector<Op>>("ops");
    QTest::newRow("the game ends") << true << false << std::vector { Op::Map, Op::Remove };
    QTest::newRow("the window closes") << true << true << std::vector { Op::Map, Op::Remove };
    // Abandoned: the mapper takes back what the router may still grant.
    QTest::newRow("the window closes while the router is asked")
        << false << true << std::vector { Op::Map, Op::Cancel };
}

void tst_HostPort::theMappingGoesWithTheGame()
{
    QFETCH(bool, routerAnswers);
    QFETCH(bool, closing);
    QFETCH(std::vector<Op>, ops);
    PortHost h;
    h.mapper->removal = RemovalOutcome::Removed;
    // The delay makes each mapper answer come later, so a close can arrive while the router is
    // still being asked.
    h.mapper->delay = 300ms;
    if (routerAnswers)
        h.mapper->mapAnswer = grantedFor(Udp);
    h.hostWith(Udp);
    const HostSession::State before
        = routerAnswers ? HostSession::State::Hosting : HostSession::State::Forwarding;
    QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), before, WaitMs);
    QCOMPARE(h.memory.record.has_value(), routerAnswers);

    if (!closing) {
        h.game.stop();
        QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), HostSession::State::Idle, WaitMs);
        // After the game ends, the mapping leaves the memory and the session.
        QTRY_VERIFY_WITH_TIMEOUT(!h.memory.record, WaitMs);
        QVERIFY(!h.host->holdsPortMapping());
    } else {
        // Ready only once the router has confirmed the removal (and the
        // memory has let go of it) as well as the withdraw.
        bool removedFirst = false;
        QSignalSpy ready(h.host.get(), &HostSession::closeReady);
        connect(h.host.get(), &HostSession::closeReady, this,
            [&] { removedFirst = !h.memory.record && !h.host->holdsPortMapping(); });
        h.host->withdrawForClose();
        QVERIFY(ready.wait(WaitMs));
        QVERIFY(removedFirst);
        // A short wait lets any second closeReady arrive, so the count below shows it is sent only
        // once.
        QTest::qWait(50);
        QCOMPARE(ready.size(), 1);
        // In the abandoned case the game never starts.
        QCOMPARE(h.game.started(), routerAnswers);
    }
    QCOMPARE(h.log->ops(), ops);
    // A keep-alive already out on its own lane may reach the lobby after the withdraw.
    QStringList asked = h.lobby.endpoints();
    asked.removeAll(QStringLiteral("refresh_game.php"));
    QCOMPARE(asked.last(), "remove_host.php");
}

// The router holds one mapping per port: the earlier game's goes before the new is asked.
void tst_HostPort::aSecondHostRemovesTheFirstMappingFirst()
{
    PortHost h;
    h.answerAtOnce();
    h.mapper->delay = 100ms;
    h.hostWith(Udp);
    QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), HostSession::State::Hosting, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(h.game.started(), WaitMs);
    const pid_t first = h.game.pid();
    h.hostWith(Tcp);
    // The first mapping's removal is asked synchronously by host(), before the new map request.
    QCOMPARE(h.log->ops(), (std::vector { Op::Map, Op::Remove }));
    QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), HostSession::State::Hosting, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(h.game.pid() != first, WaitMs);
    stopProcess(first); // the earlier game is no longer the session's
    // The new map follows only after the removal, once the new game runs.
    QCOMPARE(h.log->ops(), (std::vector { Op::Map, Op::Remove, Op::Map }));
    QCOMPARE(h.log->calls.back().request.port, Tcp);
    // The memory now holds the TCP mapping in place of the UDP one.
    QCOMPARE(h.memory.record->port, Tcp);
}

// Renewals that fail until the lease runs out: said, and the game stays hosted.
void tst_HostPort::aLostMappingIsSaidAndHostingGoesOn()
{
    PortHost h;
    PortMapping brief = grantedFor(Udp);
    // A one-second lease makes a renewal due soon; every renewal fails.
    brief.lease = 1s;
    h.mapper->mapAnswer = brief;
    h.mapper->renewal = MappingFailure::from(
        { MethodFailure::Reason::NoAnswer, 0 }, { MethodFailure::Reason::NotTried, 0 });
    QSignalSpy lost(h.host.get(), &HostSession::portMappingLost);
    h.hostWith(Udp);
    QVERIFY(lost.wait(WaitMs));
    // The loss is signalled after a single failed renewal, with no new map request.
    QCOMPARE(h.log->ops(), (std::vector { Op::Map, Op::Renew }));
    QCOMPARE(UserTexts::portMappingLost(lost.first().first().value<GamePort>()),
        "The router no longer forwards port 7777/UDP: players outside your network may not "
        "reach your game");
    // The game stays hosted and watched after the mapping is lost.
    QCOMPARE(h.host->state(), HostSession::State::Hosting);
    QVERIFY(h.host->isWatchingGame());
}

// Each row: the lobby's reply to check_port, the outcome it must yield, and the words for it.
void tst_HostPort::theLobbyChecksATcpPort_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<PortCheck::Outcome>("outcome");
    QTest::addColumn<QString>("words");
    using Outcome = PortCheck::Outcome;
    QTest::newRow("reachable") << ScriptedReply::ok("REACHABLE") << Outcome::Reachable
                               << "Players can reach your game on port 7777/TCP";
    // The trailing CR LF is not part of the word, so the reply still reads as UNREACHABLE.
    QTest::newRow("unreachable, line end")
        << ScriptedReply::ok("UNREACHABLE\r\n") << Outcome::Unreachable
        << "The lobby could not reach your game on port 7777/TCP: players outside your "
           "network cannot join";
    QTest::newRow("refused") << ScriptedReply::ok("NOT_OK This game was checked less than a "
                                                  "minute ago.")
                             << Outcome::Refused
                             << "The lobby did not check port 7777/TCP: This game was checked "
                                "less than a minute ago.";
    // A raw 404 reply reads as a lobby that does not offer the check.
    QTest::newRow("older lobby") << ScriptedReply::raw(
        "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                 << Outcome::NotOffered
                                 << "This lobby does not check whether players can reach your game";
    // A reply that is none of the known words is reported with its text.
    QTest::newRow("unreadable")
        << ScriptedReply::ok("MAYBE") << Outcome::UnreadableReply
        << "The lobby's answer about port 7777/TCP could not be read: MAYBE";
    QTest::newRow("no answer") << ScriptedReply { {}, false, 0ms, true, false, {}, 0ms }
                               << Outcome::Failed
                               << "The lobby could not check port 7777/TCP: Read Timeout";
}

void tst_HostPort::theLobbyChecksATcpPort()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(PortCheck::Outcome, outcome);
    QFETCH(QString, words);
    PortHost h;
    h.answerAtOnce();
    h.lobby.setRoute("check_port.php", reply);
    QStringList askedBeforeTheStart;
    // Snapshots the lobby's requests as the session reaches Hosting, to show the check is not
    // asked before the game starts.
    connect(h.host.get(), &HostSession::stateChanged, this, [&](HostSession::State state) {
        if (state == HostSession::State::Hosting)
            askedBeforeTheStart = h.lobby.endpoints();
    });
    QSignalSpy checked(h.host.get(), &HostSession::portChecked);

    // A port on both transports; only TCP is checked, as the proto=tcp in the request shows.
    h.hostWith(GamePort { 7777, GamePort::Transport::Both });
    QVERIFY(checked.wait(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(h.game.started(), WaitMs);
    QVERIFY(!askedBeforeTheStart.contains("check_port.php"));
    // The query carries the game id and md5sum from the add_game reply, percent-encoded.
    QVERIFY(h.lobby.targets().contains(
        "/skarnel/check_port.php?game_id=42&md5sum=ab%20cd&port=7777&proto=tcp"));
    const auto check = checked.first().first().value<PortCheck>();
    QCOMPARE(check.outcome, outcome);
    // The words in the table name 7777/TCP, so the check's port is set to Tcp before they are
    // rendered.
    PortCheck asTcp = check;
    asTcp.port = Tcp;
    QCOMPARE(UserTexts::portCheck(asTcp), words);
    QCOMPARE(h.host->state(), HostSession::State::Hosting);
    // Exactly one check for the game.
    QCOMPARE(h.lobby.endpoints().count("check_port.php"), 1);
}

// Without a port the session asks what it always did, and no router.
void tst_HostPort::noPortAsksNoRouterAndNoCheck()
{
    PortHost h;
    h.answerAtOnce();
    QSignalSpy checked(h.host.get(), &HostSession::portChecked);
    h.hostWith(std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), HostSession::State::Hosting, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(h.game.started(), WaitMs);
    h.game.stop();
    QTRY_COMPARE_WITH_TIMEOUT(h.host->state(), HostSession::State::Idle, WaitMs);
    // Without a port the mapper is never called and no check is made.
    QVERIFY(h.log->calls.empty());
    QVERIFY(checked.isEmpty());
    QStringList endpoints = h.lobby.endpoints();
    endpoints.removeAll("refresh_game.php");
    // Keep-alives aside, only the add and the remove reach the lobby.
    QCOMPARE(endpoints, QStringList({ "add_game.php", "remove_host.php" }));
    QCOMPARE(
        h.lobby.targets().first(), "/skarnel/add_game.php?ip_addr=127.0.0.1&desc=my%20game&pass=0");
}

// Runs the tests under a QCoreApplication; the moc include supplies the Q_OBJECT code for the
// class in this file.
QTEST_GUILESS_MAIN(tst_HostPort)
#include "tst_hostport.moc"
