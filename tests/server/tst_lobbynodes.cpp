// Two real lobby executables sharing one private redis-server, driven over
// loopback; and the per-caller rules of either store, with each 127.x.y.z a
// different caller.
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "tests/server/LobbyServerProcess.h"
#include "tests/server/RawHttp.h"
#include "tests/server/RedisServerProcess.h"

namespace {

const QRegularExpression Registered(QStringLiteral("^([1-9][0-9]*) ([0-9a-f]{32})$"));

struct Game
{
    QByteArray id;
    QByteArray token;
};

QByteArray addQuery(const QByteArray &description = "game")
{
    return "add_game.php?ip_addr=10.0.0.7&desc=" + description + "&pass=0";
}

// Registers a game; an empty id when the lobby refused.
Game add(const LobbyServerProcess &node, const char *from = "127.0.0.1",
    const QByteArray &description = "game")
{
    const RawHttp::Reply reply = RawHttp::lobby(node.port(), addQuery(description), from);
    const QRegularExpressionMatch match = Registered.match(QString::fromUtf8(reply.body));
    if (!match.hasMatch())
        return {};
    return { match.captured(1).toUtf8(), match.captured(2).toUtf8() };
}

QByteArray body(
    const LobbyServerProcess &node, const QByteArray &endpoint, const char *from = "127.0.0.1")
{
    const RawHttp::Reply reply = RawHttp::lobby(node.port(), endpoint, from);
    return reply.status == 200 ? reply.body : "status " + QByteArray::number(reply.status);
}

QByteArray list(const LobbyServerProcess &node)
{
    return body(node, "send_list.php");
}

// The players field of a game in a list, or "" when it is not listed.
QByteArray players(const QByteArray &list, const QByteArray &id)
{
    for (const QByteArray &record : list.split('<')) {
        const QList<QByteArray> fields = record.mid(record.startsWith("BR>") ? 3 : 0).split(' ');
        if (fields.size() >= 5 && fields[1] == id)
            return fields[2];
    }
    return {};
}

} // namespace

class TestLobbyNodes final : public QObject
{
    Q_OBJECT

private:
    // Starts a node on the shared Redis with these options.
    std::unique_ptr<LobbyServerProcess> node(
        const QStringList &options = {}, RedisServerProcess *redis = nullptr)
    {
        auto process = std::make_unique<LobbyServerProcess>();
        const QString socket = (redis ? redis : &m_redis)->socketPath();
        if (!process->start(QStringList { "--redis", socket } + options))
            qWarning() << "node did not start:" << process->error();
        return process;
    }

    RedisServerProcess m_redis;

private slots:
    void initTestCase() { QVERIFY2(m_redis.start(), qPrintable(m_redis.error())); }
    void init() { QVERIFY(m_redis.flush()); }

    void gameMovesBetweenNodes()
    {
        const auto a = node();
        const auto b = node();
        const Game game = add(*a);
        QVERIFY(!game.id.isEmpty());
        // A node's own change is in its very next list; the other node's
        // list is at most a second old.
        QCOMPARE(players(list(*a), game.id), "1");
        QTRY_COMPARE_WITH_TIMEOUT(players(list(*b), game.id), "1", 3000);

        const QByteArray keepAlive = "refresh_game.php?game_id=" + game.id + "&md5sum=";
        QCOMPARE(body(*b, keepAlive + game.token), "OK");
        QCOMPARE(body(*a, keepAlive + QByteArray(32, '0')), "NOT_OK Wrong token.");
        QCOMPARE(body(*b, keepAlive + QByteArray(32, '0')), "NOT_OK Wrong token.");

        QCOMPARE(body(*b, "check_game.php?game_id=" + game.id, "127.0.0.2"), "OK");
        QCOMPARE(players(list(*b), game.id), "2");
        QTRY_COMPARE_WITH_TIMEOUT(players(list(*a), game.id), "2", 3000);

        const QByteArray remove = "remove_host.php?game_id=" + game.id + "&md5sum=";
        QCOMPARE(body(*a, remove + "wrong"), "NOT_OK Wrong token.");
        QCOMPARE(body(*b, remove + game.token), "OK");
        QCOMPARE(players(list(*b), game.id), "");
        QTRY_COMPARE_WITH_TIMEOUT(players(list(*a), game.id), "", 3000);
        QCOMPARE(body(*a, "check_game.php?game_id=" + game.id), "NOT_OK Game not found.");
    }

    void limitsHoldAcrossNodes_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<bool>("callerPerRequest"); // each request from another 127.0.9.x
        QTest::newRow("per address")
            << QStringList { "--max-games-per-address", "3", "--rate", "0" }
            << QByteArray("NOT_OK Too many games from your address.") << false;
        QTest::newRow("per network")
            << QStringList { "--max-games-per-network", "3", "--rate", "0" }
            << QByteArray("NOT_OK Too many games from your network.") << true;
        QTest::newRow("in all") << QStringList { "--max-games", "3", "--max-games-per-address", "0",
            "--max-games-per-network", "0", "--rate", "0" }
                                << QByteArray("NOT_OK The lobby is full.") << true;
        QTest::newRow("request rate")
            << QStringList { "--rate", "0.01", "--burst", "3", "--max-games-per-address", "0" }
            << QByteArray("NOT_OK Too many requests.") << false;
    }
    void limitsHoldAcrossNodes()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, refusal);
        QFETCH(bool, callerPerRequest);
        const std::unique_ptr<LobbyServerProcess> nodes[] = { node(options), node(options) };
        std::vector<QByteArray> callers;
        callers.reserve(6);
        for (int i = 0; i < 6; ++i)
            callers.push_back(
                callerPerRequest ? "127.0.9." + QByteArray::number(i + 1) : "127.0.0.1");
        // Three pass, alternating between the nodes; then neither lets one more through.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!add(*nodes[i % 2], callers[i].constData()).id.isEmpty());
        for (int i = 3; i < 6; ++i)
            QCOMPARE(RawHttp::lobby(nodes[i % 2]->port(), addQuery(), callers[i].constData()).body,
                refusal);
    }

    void limitsHoldUnderRace_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("allowed");
        QTest::newRow("per address") << QStringList { "--max-games-per-address", "7" } << 7;
        QTest::newRow("in all") << QStringList { "--max-games", "11", "--max-games-per-address",
            "0" } << 11;
    }
    void limitsHoldUnderRace()
    {
        QFETCH(QStringList, options);
        QFETCH(int, allowed);
        options += { "--rate", "0", "--max-games-per-network", "0" };
        const std::unique_ptr<LobbyServerProcess> nodes[] = { node(options), node(options) };
        // Eight clients, four per node, all at once.
        std::atomic<int> accepted { 0 };
        std::atomic<int> failed { 0 };
        std::vector<std::thread> clients;
        clients.reserve(8);
        for (int c = 0; c < 8; ++c) {
            clients.emplace_back([&, port = nodes[c % 2]->port()] {
                for (int i = 0; i < 6; ++i) {
                    const RawHttp::Reply reply = RawHttp::lobby(port, addQuery());
                    if (Registered.match(QString::fromUtf8(reply.body)).hasMatch())
                        ++accepted;
                    else if (!reply.body.startsWith("NOT_OK Too many games")
                        && !reply.body.startsWith("NOT_OK The lobby is full"))
                        ++failed;
                }
            });
        }
        for (std::thread &client : clients)
            client.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(accepted.load(), allowed);
        QCOMPARE(list(*nodes[0]).count("<BR>"), allowed);
        QTRY_COMPARE_WITH_TIMEOUT(list(*nodes[1]).count("<BR>"), allowed, 3000);
    }

    void expiryIsShared()
    {
        const auto a = node({ "--expiry", "1" });
        const auto b = node({ "--expiry", "1" });
        const Game game = add(*a);
        QVERIFY(!game.id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(list(*b), QByteArray(), 10000);
        QCOMPARE(list(*a), QByteArray());
        // A late keep-alive does not bring a lapsed game back, on either node.
        const QByteArray keepAlive
            = "refresh_game.php?game_id=" + game.id + "&md5sum=" + game.token;
        QCOMPARE(body(*a, keepAlive), "NOT_OK Game not found.");
        QCOMPARE(body(*b, keepAlive), "NOT_OK Game not found.");
    }

    void killedNodeLosesNothing()
    {
        auto a = node();
        const auto b = node();
        const Game first = add(*a, "127.0.0.1", "first");
        const Game second = add(*a, "127.0.0.1", "second");
        QCOMPARE(body(*a, "check_game.php?game_id=" + second.id, "127.0.0.3"), "OK");
        const QByteArray before = list(*a);
        a->kill();

        QTRY_COMPARE_WITH_TIMEOUT(list(*b), before, 3000);
        QCOMPARE(players(before, second.id), "2");
        QCOMPARE(body(*b, "refresh_game.php?game_id=" + first.id + "&md5sum=" + first.token), "OK");
        a = node();
        QCOMPARE(list(*a), before);
        // Ids are never handed out twice, whichever node asks.
        QVERIFY(add(*a).id.toLongLong() > second.id.toLongLong());
    }

    // Redis with an append-only file written on every change: killed and
    // started again, it has every registration the nodes acknowledged.
    void redisRestartKeepsRegistrations()
    {
        RedisServerProcess redis(true);
        QVERIFY2(redis.start(), qPrintable(redis.error()));
        const auto a = node({}, &redis);
        const Game kept = add(*a, "127.0.0.1", "kept");
        const Game joined = add(*a, "127.0.0.1", "joined");
        QCOMPARE(body(*a, "check_game.php?game_id=" + joined.id, "127.0.0.4"), "OK");
        const QByteArray before = list(*a);
        QCOMPARE(before.count("<BR>"), 2);

        redis.kill();
        QVERIFY2(redis.start(), qPrintable(redis.error()));
        // The node notices the lost connection at its next request and reconnects.
        QTRY_COMPARE_WITH_TIMEOUT(list(*a), before, 5000);
        QCOMPARE(body(*a, "refresh_game.php?game_id=" + kept.id + "&md5sum=" + kept.token), "OK");
        QCOMPARE(body(*a, "check_game.php?game_id=" + joined.id, "127.0.0.4"), "OK");
        QCOMPARE(players(list(*a), joined.id), "2");
        QVERIFY(add(*a).id.toLongLong() > joined.id.toLongLong());
    }

    // While Redis is down, or hangs, every request is answered within the
    // time-out with 503 (a load balancer's signal), the log says so once, and
    // the node recovers by itself.
    void redisDownThenUp_data()
    {
        QTest::addColumn<bool>("hangs");
        QTest::newRow("killed") << false;
        QTest::newRow("frozen") << true;
    }
    void redisDownThenUp()
    {
        QFETCH(bool, hangs);
        RedisServerProcess redis;
        QVERIFY2(redis.start(), qPrintable(redis.error()));
        const auto a = node({ "--redis-timeout", "500" }, &redis);
        QVERIFY(!add(*a).id.isEmpty());
        if (hangs)
            redis.freeze();
        else
            redis.kill();

        const RawHttp::Reply refused = RawHttp::lobby(a->port(), addQuery());
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.body, "NOT_OK The lobby is unavailable; try again later.");
        // The list may come from the node's cache for up to a second.
        QTRY_COMPARE_WITH_TIMEOUT(RawHttp::lobby(a->port(), "send_list.php").status, 503, 5000);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(RawHttp::lobby(a->port(), "check_game.php?game_id=1").status, 503);
            QCOMPARE(RawHttp::lobby(a->port(), "send_list.php").status, 503);
        }
        // Requests that need no store are still served.
        QCOMPARE(body(*a, "version.php"), "SkarnelNet v.1.3");

        if (hangs)
            redis.thaw();
        else
            QVERIFY2(redis.start(), qPrintable(redis.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!add(*a).id.isEmpty(), 5000);
        QCOMPARE(RawHttp::lobby(a->port(), "send_list.php").status, 200);
        const QByteArray log = a->log();
        QCOMPARE(log.count(": failing"), 1);
        QCOMPARE(log.count(": recovered"), 1);
    }

    // A registration Redis runs only after the node gave up on it and
    // answered 503 must not stand: the caller would retry and own two games.
    // Nor when the node that answered is gone before Redis wakes, and with it
    // whatever it meant to undo.
    void unconfirmedRegistrationNeverStands_data()
    {
        QTest::addColumn<int>("nodeEnd"); // 0: the node stays
        QTest::newRow("node stays") << 0;
        QTest::newRow("node killed") << int(SIGKILL);
        QTest::newRow("node stopped") << int(SIGTERM);
    }
    void unconfirmedRegistrationNeverStands()
    {
        QFETCH(int, nodeEnd);
        RedisServerProcess redis;
        QVERIFY2(redis.start(), qPrintable(redis.error()));
        // Without request rates, the registration is the first command Redis does not answer.
        const QStringList options { "--redis-timeout", "300", "--rate", "0", "--network-rate",
            "0" };
        auto a = node(options, &redis);
        QVERIFY(!add(*a, "127.0.0.1", "first").id.isEmpty());
        redis.freeze();
        QCOMPARE(RawHttp::lobby(a->port(), addQuery("unconfirmed")).status, 503);
        if (nodeEnd == SIGKILL)
            a->kill();
        else if (nodeEnd == SIGTERM)
            QVERIFY(a->terminate());
        redis.thaw();
        if (nodeEnd != 0)
            a = node(options, &redis);
        QTRY_VERIFY_WITH_TIMEOUT(!add(*a, "127.0.0.1", "second").id.isEmpty(), 5000);
        const QByteArray games = list(*a);
        QVERIFY2(games.contains(" first<BR>") && games.contains(" second<BR>"), games.constData());
        QVERIFY2(!games.contains("unconfirmed"), games.constData());
        // Nor on any node, nor later.
        const auto b = node({}, &redis);
        QVERIFY(!add(*b, "127.0.0.1", "third").id.isEmpty());
        QVERIFY2(!list(*b).contains("unconfirmed"), list(*b).constData());
    }

    void unreachableRedisAtStart_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such socket") << "/nonexistent/redis.sock" << 1
                                        << "error: cannot reach redis at /nonexistent/redis.sock";
        QTest::newRow("nothing listening")
            << "redis://127.0.0.1:1" << 1 << "error: cannot reach redis at redis://127.0.0.1:1";
        QTest::newRow("not an address") << "localhost" << 2 << "invalid --redis address";
    }
    void unreachableRedisAtStart()
    {
        QFETCH(QString, address);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QProcess lobby;
        lobby.start(
            QStringLiteral(SKARNEL_LOBBY_EXECUTABLE), { "--port", "0", "--redis", address });
        QVERIFY(lobby.waitForFinished(20000));
        QCOMPARE(lobby.exitCode(), exitCode);
        const QString errors = QString::fromUtf8(lobby.readAllStandardError());
        QVERIFY2(errors.startsWith(message), qPrintable(errors));
    }

    // What follows holds for a single node on either store.
    void repeatedJoinsCountOnce_data()
    {
        QTest::addColumn<QStringList>("store");
        QTest::newRow("sqlite") << QStringList { "--db", ":memory:" };
        QTest::newRow("redis") << QStringList();
    }
    void repeatedJoinsCountOnce()
    {
        QFETCH(QStringList, store);
        LobbyServerProcess lobby;
        QVERIFY2(
            lobby.start(store.isEmpty() ? QStringList { "--redis", m_redis.socketPath() } : store),
            qPrintable(lobby.error()));
        const Game game = add(lobby);
        const QByteArray join = "check_game.php?game_id=" + game.id;
        const QByteArray leave = "stop_playing.php?game_id=" + game.id;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(body(lobby, join, "127.0.3.1"), "OK");
        QCOMPARE(players(list(lobby), game.id), "2");
        QCOMPARE(body(lobby, join, "127.0.3.2"), "OK");
        QCOMPARE(players(list(lobby), game.id), "3");
        // Only a caller that joined can leave.
        QCOMPARE(body(lobby, leave, "127.0.3.3"), "OK");
        QCOMPARE(players(list(lobby), game.id), "3");
        QCOMPARE(body(lobby, leave, "127.0.3.1"), "OK");
        QCOMPARE(body(lobby, leave, "127.0.3.1"), "OK");
        QCOMPARE(players(list(lobby), game.id), "2");
    }

    // Many addresses of one /24 cannot fill the lobby or use up its request
    // rate for everyone; a caller elsewhere is not affected.
    void networkFlood_data()
    {
        QTest::addColumn<QStringList>("store");
        QTest::newRow("sqlite") << QStringList { "--db", ":memory:" };
        QTest::newRow("redis") << QStringList();
    }
    void networkFlood()
    {
        QFETCH(QStringList, store);
        if (store.isEmpty())
            store = QStringList { "--redis", m_redis.socketPath() };
        {
            LobbyServerProcess lobby;
            QVERIFY2(
                lobby.start(store + QStringList { "--max-games-per-network", "4", "--rate", "0" }),
                qPrintable(lobby.error()));
            for (int i = 1; i <= 10; ++i) {
                const QByteArray caller = "127.0.5." + QByteArray::number(i);
                const QByteArray reply = body(lobby, addQuery(), caller.constData());
                if (i <= 4)
                    QVERIFY2(
                        Registered.match(QString::fromUtf8(reply)).hasMatch(), reply.constData());
                else
                    QCOMPARE(reply, "NOT_OK Too many games from your network.");
            }
            QVERIFY(!add(lobby, "127.0.6.1").id.isEmpty());
        }
        QVERIFY(m_redis.flush());
        LobbyServerProcess lobby;
        QVERIFY2(
            lobby.start(store
                + QStringList { "--rate", "0", "--network-rate", "0.01", "--network-burst", "6" }),
            qPrintable(lobby.error()));
        for (int i = 1; i <= 6; ++i) {
            const QByteArray caller = "127.0.7." + QByteArray::number(i);
            QCOMPARE(RawHttp::lobby(lobby.port(), "send_list.php", caller.constData()).status, 200);
        }
        QCOMPARE(RawHttp::lobby(lobby.port(), "send_list.php", "127.0.7.99").status, 429);
        QCOMPARE(body(lobby, addQuery(), "127.0.7.100"), "NOT_OK Too many requests.");
        QCOMPARE(RawHttp::lobby(lobby.port(), "send_list.php", "127.0.8.1").status, 200);
    }

    // Neighbours that use up their network's requests cannot make an honest
    // host's game lapse: a keep-alive or withdraw with the game's token is
    // charged to the game, a few at once and then one per few seconds.
    void keepAlivesAreChargedToTheGame_data()
    {
        QTest::addColumn<QStringList>("store");
        QTest::newRow("sqlite") << QStringList { "--db", ":memory:" };
        QTest::newRow("redis") << QStringList();
    }
    void keepAlivesAreChargedToTheGame()
    {
        QFETCH(QStringList, store);
        if (store.isEmpty())
            store = QStringList { "--redis", m_redis.socketPath() };
        LobbyServerProcess lobby;
        QVERIFY2(
            lobby.start(store
                + QStringList { "--rate", "0", "--network-rate", "0.01", "--network-burst", "4" }),
            qPrintable(lobby.error()));
        const Game game = add(lobby, "127.0.7.1");
        QVERIFY(!game.id.isEmpty());
        for (int i = 2; RawHttp::lobby(lobby.port(), "send_list.php", "127.0.7.2").status == 200;
             ++i)
            QVERIFY(i < 10);
        QCOMPARE(body(lobby, "check_game.php?game_id=" + game.id, "127.0.7.1"),
            "NOT_OK Too many requests.");

        const QByteArray keepAlive = "refresh_game.php?game_id=" + game.id + "&md5sum=";
        for (int i = 0; i < 3; ++i)
            QCOMPARE(body(lobby, keepAlive + game.token, "127.0.7.1"), "OK");
        QCOMPARE(body(lobby, keepAlive + game.token, "127.0.7.1"), "NOT_OK Too many requests.");
        // Without the token, the network pays, and its budget is spent.
        QCOMPARE(
            body(lobby, keepAlive + QByteArray(32, '0'), "127.0.7.3"), "NOT_OK Too many requests.");
        QCOMPARE(body(lobby, "remove_host.php?game_id=" + game.id + "&md5sum=" + game.token,
                     "127.0.7.1"),
            "OK");
    }

    // With the default limits, a LAN party behind one address hosts a dozen
    // games and refreshes its lists all at once without a refusal.
    void defaultsLetALanPartyPlay()
    {
        const auto lobby = node();
        for (int i = 0; i < 12; ++i)
            QVERIFY(!add(*lobby, "127.0.4.1").id.isEmpty());
        for (int i = 0; i < 60; ++i)
            QCOMPARE(RawHttp::lobby(lobby->port(), "send_list.php", "127.0.4.1").status, 200);
    }
};

QTEST_GUILESS_MAIN(TestLobbyNodes)
#include "tst_lobbynodes.moc"
