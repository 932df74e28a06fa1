// The start-up check, the refresh, hosting and joining flows without a window: the scripted lobby
// answers, pings come from a table, and the stand-in game really runs.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/UserTexts.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListReply.h"
#include "gamelist/GameListSortFilterModel.h"
#include "lobby/LobbyClient.h"
#include "session/GameListRefresh.h"
#include "session/HostPinger.h"
#include "session/HostSession.h"
#include "session/JoinSession.h"
#include "session/NewGameWatch.h"
#include "session/StartupCheck.h"
#include "tests/support/ScriptedLobby.h"
#include "tests/support/TestGame.h"

using namespace std::chrono_literals;

// Lets ScriptedReply be a QTest data column, so the start-up and refresh rows can carry whole
// scripted replies and QFETCH can read them back.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// The words of a flow's errors as the window shows them, split by box.
struct ErrorWords
{
    QStringList notices;
    QStringList failures;

    // Sorts each error the flow emits by the box UserTexts::boxFor picks for it and keeps the text
    // UserTexts::flowError gives, so tests compare the words a user would see. The flow is the
    // connection's context, so the lambda stops running once the flow is destroyed.
    template <typename Flow> explicit ErrorWords(Flow *flow)
    {
        QObject::connect(flow, &Flow::error, flow, [this](const FlowError &error) {
            const bool notice = UserTexts::boxFor(error) == UserTexts::Box::Notice;
            (notice ? notices : failures).append(UserTexts::flowError(error));
        });
    }
};

// Upper bound for each QTRY and wait; those return as soon as their condition holds, so a passing
// test seldom waits this long.
constexpr int WaitMs = 10000;

// Answers pings only when told, so a test sees the list before its pings.
class ScriptedPinger final : public HostPinger
{
public:
    QStringList started;
    // Records the hosts instead of pinging them, so a test can check their order and answer them
    // by index later; cancel empties the record.
    void start(const QStringList &hosts) override { started = hosts; }
    void cancel() override { started.clear(); }
    // Emits at once, inside the test's own call, so the test chooses which echo arrives when and
    // in what order.
    void answer(int index, PingResult result) { emit resultReady(index, result); }
    void finish() { emit finished(); }
};

PingResult answered(int ms)
{
    return { PingResult::Status::Answered, std::chrono::milliseconds(ms) };
}

// Answers every host on the next turn of the event loop, as echoes do: the
// hosts in `silent` give no reply, the others answer.
class AnsweringPinger final : public HostPinger
{
public:
    QStringList silent;
    void start(const QStringList &hosts) override
    {
        // The zero-delay timer moves every answer to the next turn of the event loop, so the
        // refresh has shown its list before any echo. hosts is captured by value so the list
        // outlives this call. Each host answers in 5 ms unless it is named in silent.
        QTimer::singleShot(0, this, [this, hosts] {
            for (int index = 0; index < hosts.size(); ++index)
                emit resultReady(index,
                    silent.contains(hosts[index]) ? PingResult { PingResult::Status::NoReply, 0ms }
                                                  : answered(5));
            // finished comes only after every host's result has been emitted.
            emit finished();
        });
    }
    void cancel() override { }
};

// The refresh rows show where this flag leads: the client reports the connection as reset by peer.
ScriptedReply resetReply()
{
    ScriptedReply reply;
    reply.reset = true;
    return reply;
}

// A stalled reply keeps the request open with no answer; the refresh rows expect it to end as a
// read timeout.
ScriptedReply stallReply()
{
    ScriptedReply reply;
    reply.stall = true;
    return reply;
}

// Quick enough that a test sees several keep-alives.
const PlayIntervals FastIntervals { 150ms };
// Every Lobby's client uses these, so a stalled or dripping reply fails well within WaitMs.
const LobbyTimeouts ShortTimeouts { 2000ms, 1000ms, 3000ms };

struct Lobby
{
    ScriptedLobby lobby;
    LobbyClient client { ShortTimeouts };

    Lobby()
    {
        // These four endpoints answer OK by default, so flows that send keep-alives, withdraw a
        // game, leave one or read the list get a reply without each test scripting it. A test can
        // still set any of these routes again.
        for (const char *endpoint :
            { "refresh_game.php", "remove_host.php", "stop_playing.php", "send_list.php" })
            lobby.setRouteBody(QLatin1String(endpoint), "OK");
    }
};

HostRequest hostSettings(const QString &path = TestGame::path())
{
    // Local address, the description "my game" and no password; the add_game target for these
    // settings reads desc=my%20game&pass=0.
    return { QStringLiteral("127.0.0.1"), QStringLiteral("my game"), QString(), path, {} };
}

QString rowsOf(const GameListModel &model)
{
    QStringList rows;
    for (const GameRow &row : model.rows()) {
        QStringList cells;
        for (int column = 0; column < GameListModel::ColumnCount; ++column)
            cells << GameListModel::cellText(row, GameListModel::Column(column));
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}

} // namespace

class tst_Sessions final : public QObject
{
    Q_OBJECT

private slots:
    void startupCheck_data();
    void startupCheck();
    void startupCheckDroppedWhileAsking();

    void refreshShowsTheListBeforeItsPings();
    void refreshFailures_data();
    void refreshFailures();
    void refreshAskedForWhileOneRunsFollowsIt();
    void newGamesOfASettledList_data();
    void newGamesOfASettledList();

    void hostAndTheGameEnds_data();
    void hostAndTheGameEnds();
    void hostRefused_data();
    void hostRefused();
    void unreadableRegistration_data();
    void unreadableRegistration();
    void secondHostWithdrawsTheHeldRegistration();
    void failedLaunchStopsTheKeepAlive_data();
    void failedLaunchStopsTheKeepAlive();
    void failedLaunchTellsTheLobbyBeforeTheBox_data();
    void failedLaunchTellsTheLobbyBeforeTheBox();
    void closeWithdrawsAndLeavesTheGameRunning();
    void keepAliveIsSentWhileTheListHangs();

    void closeWhileRegistering_data();
    void closeWhileRegistering();
    void joinAndTheGameEnds_data();
    void joinAndTheGameEnds();
    void joinRefusedOrUnreadable_data();
    void joinRefusedOrUnreadable();
    void failedJoinLeavesTheHostedGameWatched();
};

// What a start-up check signals, in order: "address <text>", "newer",
// "same" or the words of its error.
struct StartupEvents
{
    QStringList events;

    // Each signal appends one entry, so the list also keeps the order in which the check reported.
    explicit StartupEvents(StartupCheck *check)
    {
        QObject::connect(check, &StartupCheck::publicAddressKnown, check,
            [this](const QString &address) { events << QStringLiteral("address ") + address; });
        QObject::connect(check, &StartupCheck::versionChecked, check,
            [this](bool newer) { events << QString::fromLatin1(newer ? "newer" : "same"); });
        QObject::connect(check, &StartupCheck::error, check,
            [this](const FlowError &error) { events << UserTexts::flowError(error); });
    }
};

void tst_Sessions::startupCheck_data()
{
    QTest::addColumn<ScriptedReply>("addressReply");
    QTest::addColumn<ScriptedReply>("versionReply");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("endpoints");
    const ScriptedReply address = ScriptedReply::ok("203.0.113.7", true);
    const QStringList both { "ip.php", "version.php" };
    QTest::newRow("same version") << address << ScriptedReply::ok("SkarnelNet v.1", true)
                                  << QStringList({ "address 203.0.113.7", "same" }) << both;
    QTest::newRow("another version") << address << ScriptedReply::ok("SkarnelNet v.2", true)
                                     << QStringList({ "address 203.0.113.7", "newer" }) << both;
    // Only ip.php is asked: once the address fails, the check reports just the status line and
    // never asks for the version.
    QTest::newRow("address fails, no version asked")
        << ScriptedReply::raw("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        << ScriptedReply::ok("SkarnelNet v.1") << QStringList({ "HTTP/1.0 404 Not Found" })
        << QStringList({ "ip.php" });
    // Here the address is still reported before the version's failure, and both endpoints were
    // asked.
    QTest::newRow("version fails")
        << address
        << ScriptedReply::raw("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
        << QStringList({ "address 203.0.113.7", "HTTP/1.0 500 Internal Server Error" }) << both;
}

void tst_Sessions::startupCheck()
{
    QFETCH(ScriptedReply, addressReply);
    QFETCH(ScriptedReply, versionReply);
    QFETCH(QStringList, events);
    QFETCH(QStringList, endpoints);
    Lobby l;
    // Replies are served in the order queued: the first answers ip.php, the second version.php.
    l.lobby.enqueue(addressReply);
    l.lobby.enqueue(versionReply);
    StartupCheck check(l.client, l.lobby.baseUrl(), QStringLiteral("SkarnelNet v.1"));
    StartupEvents seen(&check);
    check.start();
    QTRY_COMPARE_WITH_TIMEOUT(seen.events.size(), events.size(), WaitMs);
    QCOMPARE(seen.events, events);
    // It has ended: nothing of it is asked or waits.
    QCOMPARE(l.client.sharedQueuePosition(&check), -1);
    QVERIFY(!l.client.isBusy());
    QCOMPARE(l.lobby.endpoints(), endpoints);
    // A check that went through leaves no connection open behind it.
    if (events.last() == "same" || events.last() == "newer")
        QVERIFY(!l.client.isConnected());
}

void tst_Sessions::startupCheckDroppedWhileAsking()
{
    // A check destroyed while its first request stalls must report nothing and must not leave the
    // shared client busy.
    Lobby l;
    l.lobby.enqueue(stallReply());
    QStringList events;
    {
        StartupCheck check(l.client, l.lobby.baseUrl(), QStringLiteral("SkarnelNet v.1"));
        StartupEvents seen(&check);
        check.start();
        QTRY_COMPARE_WITH_TIMEOUT(l.lobby.endpoints(), QStringList({ "ip.php" }), WaitMs);
        // Copied inside the scope, since seen is destroyed together with the check.
        events = seen.events;
    }
    QCOMPARE(events, QStringList());
    QVERIFY(!l.client.isBusy());
}

void tst_Sessions::refreshShowsTheListBeforeItsPings()
{
    Lobby l;
    l.lobby.setRouteBody(
        "send_list.php", "127.0.0.7 3 1/4 0 B<BR>127.0.0.5 1 2/8 1 A<BR>127.0.0.7 4 1/2 0 C<BR>");
    GameListModel model;
    auto pinger = std::make_unique<ScriptedPinger>();
    ScriptedPinger *pings = pinger.get();
    GameListRefresh refresh(l.client, l.lobby.baseUrl(), model, std::move(pinger));
    QSignalSpy progress(&refresh, &GameListRefresh::pingProgress);
    QSignalSpy finished(&refresh, &GameListRefresh::finished);

    QVERIFY(refresh.start());
    QVERIFY(!refresh.start()); // never a second one at the same time
    // Right after start the state is still Requesting; the list is read only once the event loop
    // runs.
    QCOMPARE(refresh.state(), GameListRefresh::State::Requesting);
    QTRY_COMPARE(refresh.state(), GameListRefresh::State::Pinging);
    // One ping per row, in list order with duplicates kept, so an echo's index names a row of the
    // list as it was read.
    QCOMPARE(pings->started, QStringList({ "127.0.0.7", "127.0.0.5", "127.0.0.7" }));
    QCOMPARE(rowsOf(model),
        QStringLiteral("127.0.0.7||3|1/4|No|B\n127.0.0.5||1|2/8|Yes|A\n127.0.0.7||4|1/2|No|C"));

    // Each echo fills its own row in as it returns, also after a row was
    // deleted from the list; the deleted row's echo goes nowhere.
    QVERIFY(model.removeRow(1));
    // Index 2 was row C, which sits at model row 1 after the removal; its 9 ms lands there while
    // row 0 still has no ping.
    pings->answer(2, answered(9));
    QTRY_COMPARE(model.index(1, GameListModel::Ping).data().toString(), QStringLiteral("9"));
    QCOMPARE(model.index(0, GameListModel::Ping).data().toString(), QString());
    pings->answer(0, answered(4));
    // Index 1 is the deleted row A; its no-reply result must leave the remaining rows as they are.
    pings->answer(1, { PingResult::Status::NoReply, 0ms });
    pings->finish();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(rowsOf(model), QStringLiteral("127.0.0.7|4|3|1/4|No|B\n127.0.0.7|9|4|1/2|No|C"));
    // Progress ends at 3 of 3 even though one of the three rows is gone.
    QCOMPARE(progress.last(), QVariantList({ 3, 3 }));
    // Counted when the rows are filled in, not once per echo.
    QCOMPARE(progress,
        QList<QVariantList>(
            { QVariantList({ 0, 3 }), QVariantList({ 1, 3 }), QVariantList({ 3, 3 }) }));
    // Only the list was asked, and no connection stays open once it was read.
    QCOMPARE(l.lobby.endpoints(), QStringList({ "send_list.php" }));
    QVERIFY(!l.client.isConnected());
}

void tst_Sessions::refreshFailures_data()
{
    // Each row is the reply to a second refresh after a first one listed the game "old". On a
    // failed transfer the old row stays. On a bad id, the rows read before it are kept and the bad
    // row keeps only its address, its flag shown as No.
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("rows"); // afterwards; the list before held "old"
    QTest::newRow("missing page") << ScriptedReply::raw(
        "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                  << "HTTP/1.0 404 Not Found"
                                  << "127.0.0.9||1|1|No|old";
    // A reply that never comes ends as a read timeout, and the old list stays.
    QTest::newRow("stalled lobby") << stallReply() << "Read Timeout"
                                   << "127.0.0.9||1|1|No|old";
    ScriptedReply drip = ScriptedReply::ok("127.0.0.3 5 1 0 a<BR>");
    drip.dripInterval = 200ms; // each byte within the wait per read
    // Each byte arrives within the wait per read, so no single read times out; the failure comes
    // instead from the whole answer taking too long.
    QTest::newRow("dripping lobby") << drip << "The lobby took too long to answer."
                                    << "127.0.0.9||1|1|No|old";
    QTest::newRow("reset") << resetReply() << "Socket Error # 10054\r\nConnection reset by peer."
                           << "127.0.0.9||1|1|No|old";
    QTest::newRow("bad game id") << ScriptedReply::ok("127.0.0.3 5 1 0 a<BR>127.0.0.4 x 1 0 b<BR>")
                                 << "'x' is not a valid integer value for field 'Game_ID'"
                                 << "127.0.0.3||5|1|No|a\n127.0.0.4||||No|";
}

void tst_Sessions::refreshFailures()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, failure);
    QFETCH(QString, rows);
    Lobby l;
    GameListModel model;
    auto pinger = std::make_unique<ScriptedPinger>();
    ScriptedPinger *pings = pinger.get();
    GameListRefresh refresh(l.client, l.lobby.baseUrl(), model, std::move(pinger));
    ErrorWords words(&refresh);
    // A first, good list fills the model with "old". Finishing its pings ends that refresh, so the
    // second start is accepted.
    l.lobby.enqueue(ScriptedReply::ok("127.0.0.9 1 1 0 old<BR>"));
    QVERIFY(refresh.start());
    QTRY_COMPARE(refresh.state(), GameListRefresh::State::Pinging);
    pings->finish();

    l.lobby.enqueue(reply);
    QVERIFY(refresh.start());
    QTRY_VERIFY_WITH_TIMEOUT(!words.failures.isEmpty(), WaitMs);
    QCOMPARE(words.failures, QStringList(failure));
    QCOMPARE(rowsOf(model), rows);
}

void tst_Sessions::refreshAskedForWhileOneRunsFollowsIt()
{
    Lobby l;
    ScriptedReply slow = ScriptedReply::ok("");
    // The delay keeps the first request running while both follow requests are made.
    slow.delay = 300ms;
    l.lobby.enqueue(slow);
    GameListModel model;
    GameListRefresh refresh(l.client, l.lobby.baseUrl(), model, std::make_unique<ScriptedPinger>());
    QSignalSpy finished(&refresh, &GameListRefresh::finished);
    QVERIFY(refresh.start());
    // Two requests made while one runs fold into a single follow-up: two refreshes finish and two
    // lists are asked, not three.
    refresh.startOrFollow();
    refresh.startOrFollow();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, WaitMs);
    QCOMPARE(l.lobby.endpoints(), QStringList({ "send_list.php", "send_list.php" }));
}

void tst_Sessions::newGamesOfASettledList_data()
{
    QTest::addColumn<QList<QByteArray>>("lists"); // read one after the other
    QTest::addColumn<QStringList>("announced"); // the descriptions, from the last list
    // Only the news from the last list of each row is compared, since the news is cleared before
    // every list.
    const QByteArray first = "127.0.0.1 1 1 0 a<BR>127.0.0.2 2 1 0 b<BR>127.0.0.3 3 1 0 c<BR>";
    // With unreachable hosts hidden, a new game is judged once its echo is in.
    QTest::newRow("new host without reply") << QList<QByteArray> { first,
        first + "127.0.0.66 4 1 0 silent<BR>127.0.0.4 5 1 0 answers<BR>" }
                                            << QStringList { "answers" };
    // Games seen before a cut are no news when a whole list shows them again.
    QTest::newRow("cut by a bad game id") << QList<QByteArray> { first,
        "127.0.0.1 1 1 0 a<BR>127.0.0.2 x 1 0 b<BR>", first + "127.0.0.4 5 1 0 d<BR>" }
                                          << QStringList { "d" };
    // MaxRows games on one host, with ids 1 to MaxRows. The second list puts a new game first, so
    // a cut at MaxRows drops the last old game. The third list shows that game again and must
    // announce nothing.
    QByteArray full;
    for (int id = 1; id <= int(GameListReply::MaxRows); ++id)
        full += "10.0.0.1 " + QByteArray::number(id) + " 1 0 g" + QByteArray::number(id) + "<BR>";
    QTest::newRow("cut past the most rows")
        << QList<QByteArray> { full, "10.0.0.1 99999 1 0 new<BR>" + full, full } << QStringList();
}

void tst_Sessions::newGamesOfASettledList()
{
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QStringList, announced);
    Lobby l;
    GameListModel model;
    GameListSortFilterModel shown;
    shown.setSourceModel(&model);
    shown.setHideUnreachable(true);
    auto pinger = std::make_unique<AnsweringPinger>();
    pinger->silent = QStringList { "127.0.0.66" };
    GameListRefresh refresh(l.client, l.lobby.baseUrl(), model, std::move(pinger));
    QSignalSpy finished(&refresh, &GameListRefresh::finished);
    NewGameWatch watch(shown);
    watch.follow(refresh);
    watch.setOn(true);
    QStringList news;
    connect(&watch, &NewGameWatch::newGame, this,
        [&news](const GameRow &game) { news << game.description; });

    for (const QByteArray &list : lists) {
        news.clear();
        l.lobby.setRouteBody("send_list.php", list);
        QVERIFY(refresh.start(GameListRefresh::PingScope::NewHosts));
        // Each refresh must finish before the next list is served.
        QVERIFY(finished.wait(WaitMs));
    }
    QCOMPARE(news, announced);
}

void tst_Sessions::hostAndTheGameEnds_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("keepAliveFails");
    QTest::addColumn<QStringList>("arguments");
    // The password reaches the game as one argument, with its blank kept.
    QTest::newRow("password with a blank")
        << "p w" << false << QStringList({ "-host", "-password=p w" });
    // A failing keep-alive is silent and the next one comes all the same.
    QTest::newRow("blank password, keep-alive fails")
        << " " << true << QStringList({ "-host", "-password= " });
}

void tst_Sessions::hostAndTheGameEnds()
{
    QFETCH(QString, password);
    QFETCH(bool, keepAliveFails);
    QFETCH(QStringList, arguments);
    TestGame game;
    Lobby l;
    // Split at the first blank: game id 42 and token "ab cd", as the checks below expect.
    l.lobby.setRouteBody("add_game.php", "42 ab cd");
    if (keepAliveFails)
        l.lobby.setRoute("refresh_game.php", resetReply());
    HostSession host(l.client, l.lobby.baseUrl(), FastIntervals);
    QSignalSpy refreshWanted(&host, &HostSession::listRefreshWanted);
    ErrorWords words(&host);

    host.host({ "10.0.0.5", "two  words", password, TestGame::path(), {} });
    // Still Registering straight after host(): the request goes out from the event loop.
    QCOMPARE(host.state(), HostSession::State::Registering);
    QVERIFY(refreshWanted.wait(WaitMs));
    QCOMPARE(host.state(), HostSession::State::Hosting);
    // Both rows expect pass=1, so a password of a single blank still counts as a password. The two
    // blanks in the description are each encoded.
    QCOMPARE(l.lobby.targets().value(0),
        "/skarnel/add_game.php?ip_addr=10.0.0.5&desc=two%20%20words&pass=1");
    QCOMPARE(host.registration()->gameId, QStringLiteral("42"));
    QCOMPARE(host.registration()->token, QStringLiteral("ab cd"));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QCOMPARE(game.arguments(), arguments);
    // The registration leaves no connection open behind it.
    QVERIFY(!l.client.isConnected());

    // Keep-alives follow each other, each after the previous one has ended.
    QTRY_VERIFY_WITH_TIMEOUT(l.lobby.endpoints().count("refresh_game.php") >= 2, WaitMs);
    // The keep-alive carries the id and the token, with the token's blank encoded as %20.
    QVERIFY(l.lobby.targets().contains("/skarnel/refresh_game.php?game_id=42&md5sum=ab%20cd"));

    // The game's end withdraws the game and asks for a list refresh; the session then ends Idle
    // with no registration.
    game.stop();
    QVERIFY(refreshWanted.wait(WaitMs));
    QCOMPARE(l.lobby.targets().last(), "/skarnel/remove_host.php?game_id=42&md5sum=ab%20cd");
    QCOMPARE(host.state(), HostSession::State::Idle);
    QVERIFY(!host.registration());
    QVERIFY(!host.isKeepingAlive());
    const qsizetype requests = l.lobby.requests().size();
    // Three keep-alive intervals, 450 ms, pass with no new request, which shows the keep-alive has
    // stopped.
    QTest::qWait(3 * int(FastIntervals.keepAlive.count()));
    QCOMPARE(l.lobby.requests().size(), requests);
    QCOMPARE(words.notices.size(), 0);
    QCOMPARE(words.failures.size(), 0);
}

void tst_Sessions::hostRefused_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("notice");
    // The notice is the fixed heading followed by the lobby's text. Leading line breaks are
    // dropped and trailing ones are kept, as the last row shows.
    QTest::newRow("refusal inside the text") << QByteArray("Too many NOT_OK games")
                                             << "Error in creating game!\n\rToo many NOT_OK games";
    // The notice puts the lobby's text on a line of its own already.
    QTest::newRow("leading line breaks") << QByteArray("\r\n\nNOT_OK limit\r\nreached")
                                         << "Error in creating game!\n\rNOT_OK limit\r\nreached";
    QTest::newRow("bare refusal") << QByteArray("NOT_OK") << "Error in creating game!\n\rNOT_OK";
    QTest::newRow("refusal with line breaks") << QByteArray(
        "NOT_OK\r\nlimit reached\r\n") << "Error in creating game!\n\rNOT_OK\r\nlimit reached\r\n";
}

void tst_Sessions::hostRefused()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, notice);
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("add_game.php", reply);
    HostSession host(l.client, l.lobby.baseUrl(), FastIntervals);
    QSignalSpy refreshWanted(&host, &HostSession::listRefreshWanted);
    QSignalSpy errors(&host, &HostSession::error);
    ErrorWords words(&host);
    host.host(hostSettings());
    QVERIFY(refreshWanted.wait(WaitMs));
    QCOMPARE(words.notices.size(), 1);
    QCOMPARE(words.notices.first(), notice);
    // The session hands on the lobby's text as it came; the words are laid out in the app.
    QCOMPARE(errors.first().first().value<FlowError>().detail, QString::fromLatin1(reply));
    // A refusal leaves nothing to keep alive and never launches the game.
    QCOMPARE(host.state(), HostSession::State::Idle);
    QVERIFY(!host.registration());
    QVERIFY(!host.isKeepingAlive());
    QVERIFY(!game.started());
}

void tst_Sessions::unreadableRegistration_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Each reply fails to read as an id and a token: no blank at all, an id that is not a positive
    // number, or no id. "00 tok" shows that a zero written with two digits is still refused.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no space") << QByteArray("token");
    QTest::newRow("id not a number") << QByteArray("abc tok");
    QTest::newRow("id zero") << QByteArray("00 tok");
    QTest::newRow("id negative") << QByteArray("-5 tok");
    QTest::newRow("id empty") << QByteArray(" tok");
}

void tst_Sessions::unreadableRegistration()
{
    QFETCH(QByteArray, reply);
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("add_game.php", reply);
    HostSession host(l.client, l.lobby.baseUrl(), FastIntervals);
    ErrorWords words(&host);
    QSignalSpy refreshWanted(&host, &HostSession::listRefreshWanted);
    host.host(hostSettings());
    QTRY_VERIFY_WITH_TIMEOUT(!words.failures.isEmpty(), WaitMs);
    // The failure quotes the reply as it came, so an empty reply shows as "".
    QCOMPARE(words.failures.first(),
        "The lobby's reply cannot be read: \"" + QString::fromUtf8(reply) + "\"");
    QVERIFY(!host.registration());
    QVERIFY(!host.isKeepingAlive());
    // Waiting three keep-alive intervals shows that no keep-alive, withdrawal or list request
    // follows an unreadable reply.
    QTest::qWait(3 * int(FastIntervals.keepAlive.count()));
    QCOMPARE(l.lobby.endpoints(), QStringList({ "add_game.php" }));
    QVERIFY(!game.started());
    QCOMPARE(refreshWanted.size(), 0);
}

void tst_Sessions::secondHostWithdrawsTheHeldRegistration()
{
    TestGame game;
    Lobby l;
    // Queued once, so only the first registration gets this reply; the second one is answered by
    // the route set below.
    l.lobby.enqueue(ScriptedReply::ok("42 first"));
    HostSession host(l.client, l.lobby.baseUrl(), PlayIntervals {});
    QSignalSpy refreshWanted(&host, &HostSession::listRefreshWanted);
    host.host(hostSettings());
    QVERIFY(refreshWanted.wait(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    const pid_t first = game.pid();
    // Cleared so the targets below show only what the second host() sent.
    l.lobby.clearRecords();

    l.lobby.setRouteBody("add_game.php", "43 second");
    host.host(hostSettings());
    QVERIFY(refreshWanted.wait(WaitMs));
    // The held registration 42 is withdrawn before the new one is asked for.
    QCOMPARE(l.lobby.targets(),
        QStringList({ "/skarnel/remove_host.php?game_id=42&md5sum=first",
            "/skarnel/add_game.php?ip_addr=127.0.0.1&desc=my%20game&pass=0" }));
    QCOMPARE(host.registration()->gameId, QStringLiteral("43"));
    // A new game process is launched, and the session now follows its pid.
    QTRY_VERIFY_WITH_TIMEOUT(game.pid() != first, WaitMs);
    QCOMPARE(host.gamePid(), game.pid());
    stopProcess(first); // the earlier game is no longer this session's
}

void tst_Sessions::failedLaunchStopsTheKeepAlive_data()
{
    QTest::addColumn<bool>("withdrawFails");
    QTest::newRow("withdraw heard") << false;
    QTest::newRow("withdraw fails") << true;
}

void tst_Sessions::failedLaunchStopsTheKeepAlive()
{
    QFETCH(bool, withdrawFails);
    Lobby l;
    l.lobby.setRouteBody("add_game.php", "42 tok");
    if (withdrawFails)
        l.lobby.setRoute("remove_host.php", resetReply());
    HostSession host(l.client, l.lobby.baseUrl(), FastIntervals);
    ErrorWords words(&host);
    QSignalSpy refreshWanted(&host, &HostSession::listRefreshWanted);
    // The path does not exist, so the launch fails after the lobby has accepted the registration.
    host.host(hostSettings(QStringLiteral("/nonexistent/game")));
    QTRY_COMPARE_WITH_TIMEOUT(host.state(), HostSession::State::Idle, WaitMs);
    QCOMPARE(words.notices.size(), 1);
    QCOMPARE(words.notices.first(), QStringLiteral("Check path!"));
    // The registration is withdrawn at once, and no keep-alive is sent in between.
    QCOMPARE(l.lobby.endpoints(), QStringList({ "add_game.php", "remove_host.php" }));
    // When the withdrawal fails, it adds one failure, the registration is kept and no list refresh
    // is asked for. When it is heard, one refresh is asked for.
    QCOMPARE(words.failures.size(), withdrawFails ? 1 : 0);
    QCOMPARE(refreshWanted.size(), withdrawFails ? 0 : 1);
    QCOMPARE(host.registration().has_value(), withdrawFails);
    QVERIFY(!host.isKeepingAlive());
    QTest::qWait(3 * int(FastIntervals.keepAlive.count()));
    QVERIFY(!l.lobby.endpoints().contains("refresh_game.php"));
}

void tst_Sessions::failedLaunchTellsTheLobbyBeforeTheBox_data()
{
    QTest::addColumn<bool>("host");
    QTest::newRow("host: the game is withdrawn") << true;
    QTest::newRow("join: the lobby hears the player left") << false;
}

// "Check path!" waits for its OK in a box that runs its own event loop; the
// lobby hears of the failed start meanwhile, not once the box is closed.
void tst_Sessions::failedLaunchTellsTheLobbyBeforeTheBox()
{
    QFETCH(bool, host);
    Lobby l;
    l.lobby.setRouteBody("add_game.php", "42 tok");
    l.lobby.setRouteBody("check_game.php", "OK");
    HostSession hostSession(l.client, l.lobby.baseUrl(), PlayIntervals {});
    JoinSession joinSession(l.client, l.lobby.baseUrl());
    const QString told = host ? "remove_host.php" : "stop_playing.php";
    bool toldWhileTheBoxWasOpen = false;
    // Runs an event loop inside the error slot, as a modal box would, and notes whether the lobby
    // hears of the failure before this slot returns.
    const auto box = [&](const FlowError &) {
        toldWhileTheBoxWasOpen
            = QTest::qWaitFor([&] { return l.lobby.endpoints().contains(told); }, WaitMs);
    };
    const QString missing = QStringLiteral("/nonexistent/game");
    if (host) {
        connect(&hostSession, &HostSession::error, this, box);
        hostSession.host(hostSettings(missing));
    } else {
        connect(&joinSession, &JoinSession::error, this, box);
        // Game id 9 on the local host, no password, and a path that does not exist.
        joinSession.join({ "9", "127.0.0.1", "", missing, {} });
    }
    // Both sessions must be done before the result is read.
    QTRY_VERIFY_WITH_TIMEOUT(!hostSession.isBusy() && !joinSession.isBusy(), WaitMs);
    QVERIFY(toldWhileTheBoxWasOpen);
    QVERIFY(!hostSession.registration());
}

void tst_Sessions::closeWithdrawsAndLeavesTheGameRunning()
{
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("add_game.php", "42 tok");
    HostSession host(l.client, l.lobby.baseUrl(), PlayIntervals {});
    QSignalSpy refreshWanted(&host, &HostSession::listRefreshWanted);
    QSignalSpy closeReady(&host, &HostSession::closeReady);
    host.host(hostSettings());
    QVERIFY(refreshWanted.wait(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);

    // The withdrawal for closing tells the lobby and then emits closeReady, but the game process
    // keeps running.
    host.withdrawForClose();
    QVERIFY(closeReady.wait(WaitMs));
    QCOMPARE(
        l.lobby.targets().last(), QStringLiteral("/skarnel/remove_host.php?game_id=42&md5sum=tok"));
    QVERIFY(processRunning(game.pid()));
}

void tst_Sessions::closeWhileRegistering_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("afterRegistering");
    QTest::newRow("accepted") << QByteArray("42 tok")
                              << QStringList { "/skarnel/remove_host.php?game_id=42&md5sum=tok" };
    QTest::newRow("refused") << QByteArray("NOT_OK full") << QStringList();
}

// The close waits for a registration already sent and withdraws what the
// lobby registered; the game is never started and nothing is shown.
void tst_Sessions::closeWhileRegistering()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, afterRegistering);
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("add_game.php", reply);
    HostSession host(l.client, l.lobby.baseUrl(), PlayIntervals {});
    QSignalSpy closeReady(&host, &HostSession::closeReady);
    ErrorWords words(&host);
    // The request goes out from the event loop, so the close comes while it
    // is on its way.
    host.host(hostSettings());
    // Still Registering: the add_game request has not been answered yet.
    QCOMPARE(host.state(), HostSession::State::Registering);

    host.withdrawForClose();
    // Ignored: the targets below hold a single add_game.
    host.host(hostSettings()); // nothing new starts while closing
    QVERIFY(closeReady.wait(WaitMs));
    QStringList targets = l.lobby.targets();
    // endpointOf drops the query so only the endpoint is compared. What remains is the withdrawal
    // when the lobby accepted, and nothing when it refused.
    QCOMPARE(endpointOf(targets.takeFirst()), QStringLiteral("add_game.php"));
    QCOMPARE(targets, afterRegistering);
    QCOMPARE(words.notices.size(), 0);
    QVERIFY(!host.registration());
    QCOMPARE(host.state(), HostSession::State::Idle);
    QVERIFY(!game.started());
}

// A keep-alive that falls due while a list request hangs goes out on time,
// not when the list request ends, so the lobby never expires the game.
void tst_Sessions::keepAliveIsSentWhileTheListHangs()
{
    TestGame game;
    // A bare lobby and a client with default timeouts, without the Lobby defaults, so every route
    // used is set here.
    ScriptedLobby lobby;
    lobby.setRouteBody("add_game.php", "42 tok");
    lobby.setRouteBody("refresh_game.php", "OK");
    // A thousand bytes at 50 ms each take about 50 s, so the list request stays open for the whole
    // test.
    ScriptedReply drip = ScriptedReply::ok(QByteArray(1000, ' '));
    drip.dripInterval = 50ms; // every byte well within the wait per read
    lobby.setRoute("send_list.php", drip);
    LobbyClient client;
    HostSession host(client, lobby.baseUrl(), FastIntervals);
    GameListModel model;
    GameListRefresh refresh(client, lobby.baseUrl(), model, std::make_unique<ScriptedPinger>());
    // Hosting asks for a list refresh once registered, which starts the hanging list request.
    QObject::connect(
        &host, &HostSession::listRefreshWanted, &refresh, &GameListRefresh::startOrFollow);
    host.host(hostSettings());
    QTRY_VERIFY_WITH_TIMEOUT(lobby.endpoints().contains("send_list.php"), WaitMs);

    // From here on, only requests sent while the list hangs are recorded.
    lobby.clearRecords();
    QTRY_VERIFY_WITH_TIMEOUT(lobby.endpoints().count("refresh_game.php") >= 2, WaitMs);
    QCOMPARE(refresh.state(), GameListRefresh::State::Requesting);
    QVERIFY(lobby.targets().contains("/skarnel/refresh_game.php?game_id=42&md5sum=tok"));
    // Both are ended so that no request is still open when the test returns.
    refresh.cancel();
    host.withdrawForClose();
}

void tst_Sessions::joinAndTheGameEnds_data()
{
    QTest::addColumn<bool>("stopFails");
    QTest::newRow("lobby told") << false;
    // The list is refreshed even when the telling fails, and nothing is shown.
    QTest::newRow("lobby gone at the end") << true;
}

void tst_Sessions::joinAndTheGameEnds()
{
    QFETCH(bool, stopFails);
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("check_game.php", "OK");
    if (stopFails)
        l.lobby.setRoute("stop_playing.php", resetReply());
    JoinSession join(l.client, l.lobby.baseUrl());
    QSignalSpy refreshWanted(&join, &JoinSession::listRefreshWanted);
    ErrorWords words(&join);
    // The password reaches the game as given, blank and all. The join waits in Checking until
    // check_game answers.
    join.join({ "9", "127.0.0.1", "Give password!", TestGame::path(), {} });
    QCOMPARE(join.state(), JoinSession::State::Checking);
    QVERIFY(refreshWanted.wait(WaitMs));
    QCOMPARE(join.state(), JoinSession::State::Playing);
    QCOMPARE(join.joinedGameId(), std::optional<QString>("9"));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);
    QCOMPARE(game.arguments(), QStringList({ "-join=127.0.0.1", "-password=Give password!" }));

    game.stop();
    QVERIFY(refreshWanted.wait(WaitMs));
    // Only the check and the stop were asked, and the stop names the game id alone.
    QCOMPARE(l.lobby.endpoints(), QStringList({ "check_game.php", "stop_playing.php" }));
    QCOMPARE(l.lobby.targets().last(), QStringLiteral("/skarnel/stop_playing.php?game_id=9"));
    QCOMPARE(join.state(), JoinSession::State::Idle);
    QVERIFY(!join.joinedGameId());
    QCOMPARE(words.notices.size(), 0);
    QCOMPARE(words.failures.size(), 0);
}

void tst_Sessions::joinRefusedOrUnreadable_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("failure");
    // The notice is what follows the first NOT_OK, leading blank kept. "Sorry NOT_OK full" gives "
    // full", a second NOT_OK stays in the text, and a bare NOT_OK gives an empty notice.
    QTest::newRow("refused") << QByteArray("Sorry NOT_OK full") << " full"
                             << "";
    QTest::newRow("bare refusal") << QByteArray("NOT_OK") << ""
                                  << "";
    QTest::newRow("blank kept") << QByteArray("NOT_OK Game is full") << " Game is full"
                                << "";
    QTest::newRow("second mark kept")
        << QByteArray("Sorry NOT_OK full NOT_OK again\r\n") << " full NOT_OK again\r\n"
        << "";
    // An empty reply is neither OK nor a refusal, so it is a failure that quotes the empty text.
    QTest::newRow("empty reply") << QByteArray() << ""
                                 << "The lobby's reply cannot be read: \"\"";
}

void tst_Sessions::joinRefusedOrUnreadable()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, notice);
    QFETCH(QString, failure);
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("check_game.php", reply);
    JoinSession join(l.client, l.lobby.baseUrl());
    ErrorWords words(&join);
    join.join({ "9", "127.0.0.1", "", TestGame::path(), {} });
    // Exactly one message is expected, as either a notice or a failure.
    QTRY_COMPARE_WITH_TIMEOUT(words.notices.size() + words.failures.size(), 1, WaitMs);
    if (failure.isEmpty())
        QCOMPARE(words.notices.first(), notice);
    else
        QCOMPARE(words.failures.first(), failure);
    QCOMPARE(join.state(), JoinSession::State::Idle);
    QVERIFY(!join.joinedGameId());
    QVERIFY(!game.started());
}

void tst_Sessions::failedJoinLeavesTheHostedGameWatched()
{
    TestGame game;
    Lobby l;
    l.lobby.setRouteBody("add_game.php", "42 tok");
    l.lobby.setRouteBody("check_game.php", "OK");
    HostSession host(l.client, l.lobby.baseUrl(), PlayIntervals {});
    JoinSession join(l.client, l.lobby.baseUrl());
    QSignalSpy hostRefresh(&host, &HostSession::listRefreshWanted);
    ErrorWords joinWords(&join);
    host.host(hostSettings());
    QVERIFY(hostRefresh.wait(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), WaitMs);

    // The join's launch fails on a path that does not exist while the hosted game is still
    // running.
    join.join({ "9", "127.0.0.1", "", QStringLiteral("/nonexistent/game"), {} });
    QTRY_COMPARE_WITH_TIMEOUT(join.state(), JoinSession::State::Idle, WaitMs);
    QCOMPARE(joinWords.notices.value(0), QStringLiteral("Check path!"));
    // The lobby is told that the player left game 9, and the host keeps watching its own game.
    QVERIFY(l.lobby.targets().contains("/skarnel/stop_playing.php?game_id=9"));
    QVERIFY(host.isWatchingGame());

    // The hosted game's end is still seen and withdrawn.
    game.stop();
    QTRY_COMPARE_WITH_TIMEOUT(host.state(), HostSession::State::Idle, WaitMs);
    QCOMPARE(
        l.lobby.targets().last(), QStringLiteral("/skarnel/remove_host.php?game_id=42&md5sum=tok"));
}

QTEST_GUILESS_MAIN(tst_Sessions)
#include "tst_sessions.moc"
