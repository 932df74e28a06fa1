// The lobby executable counting its callers as allocations really come: per
// address, per network (IPv4 /24, IPv6 /64) and per site (IPv6 /48), on
// either store. Runs in a network namespace of its own, where every 127.x.y.z
// and every 2001:db8::/32 address is another caller.
#include <algorithm>
#include <memory>
#include <vector>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "tests/server/LobbyServerProcess.h"
#include "tests/server/LobbyStoreRows.h"
#include "tests/server/PrivateLoopback.h"
#include "tests/server/RawConnection.h"
#include "tests/server/RedisServerProcess.h"

namespace {

const QByteArray Version = "SkarnelNet v.1.3";
const QRegularExpression Registered(QStringLiteral("^([1-9][0-9]*) ([0-9a-f]{32})$"));

// One HTTP/1.0 request from `from`; the reply's body, or the raw bytes in <>.
QByteArray body(const LobbyServerProcess &lobby, const QByteArray &from, const QByteArray &target)
{
    RawConnection connection(from.constData(), lobby.port());
    connection.send(lobbyRequest("/skarnel/" + target, "HTTP/1.0"));
    const QByteArray reply = connection.readAll();
    const QList<QByteArray> bodies = replyBodies(reply);
    return bodies.size() == 1 ? bodies.first() : "<" + reply + ">";
}

QByteArray add(const LobbyServerProcess &lobby, const QByteArray &from)
{
    return body(lobby, from, "add_game.php?ip_addr=10.0.0.7&desc=game&pass=0");
}

// The players field of the only game listed.
QByteArray players(const LobbyServerProcess &lobby)
{
    return body(lobby, "127.0.0.1", "send_list.php").split(' ').value(2);
}

} // namespace

class TestLobbyNetworks final : public QObject
{
    Q_OBJECT

private:
    // A lobby on either store, listening for IPv4 and IPv6 callers alike.
    bool start(LobbyServerProcess &lobby, const QString &store, const QStringList &options)
    {
        const std::optional<QStringList> storeOptions = LobbyStoreRows::options(store, m_redis);
        if (!storeOptions)
            return false;
        const bool started = lobby.start(*storeOptions
            + QStringList { "--listen", "::", "--rate", "0", "--network-rate", "0" } + options);
        if (!started)
            qWarning() << lobby.error();
        return started;
    }

    RedisServerProcess m_redis;

private slots:
    void initTestCase()
    {
        const QString why = PrivateLoopback::enter();
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private network namespace (%1)").arg(why)));
        QVERIFY2(m_redis.start(), qPrintable(m_redis.error()));
    }

    // A customer's /48 holds 65,536 networks: together they register twice
    // a network's share, not 65,536 times it.
    void gamesPerSite_data() { LobbyStoreRows::add(); }
    void gamesPerSite()
    {
        QFETCH(QString, store);
        LobbyServerProcess lobby;
        QVERIFY(start(
            lobby, store, { "--max-games-per-address", "2", "--max-games-per-network", "3" }));
        // Two networks of the site: two games each.
        for (const QByteArray from : { "2001:db8:1:1::1", "2001:db8:1:1::1", "2001:db8:1:2::1",
                 "2001:db8:1:2::1", "2001:db8:1:3::1", "2001:db8:1:ff00::9" }) {
            const QByteArray reply = add(lobby, from);
            QVERIFY2(Registered.match(QString::fromLatin1(reply)).hasMatch(),
                (from + ": " + reply).constData());
        }
        QCOMPARE(add(lobby, "2001:db8:1:4::1"), "NOT_OK Too many games from your network.");
        QCOMPARE(add(lobby, "2001:db8:1:ffff:ffff:ffff:ffff:ffff"),
            "NOT_OK Too many games from your network.");
        QVERIFY(Registered.match(QString::fromLatin1(add(lobby, "2001:db8:2::1"))).hasMatch());
        QVERIFY(Registered.match(QString::fromLatin1(add(lobby, "127.0.1.1"))).hasMatch());
    }

    // A player counts once per IPv4 address and once per IPv6 /64, and one
    // site's callers add at most twice a network's game share to a game.
    void playersPerSite_data() { LobbyStoreRows::add(); }
    void playersPerSite()
    {
        QFETCH(QString, store);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, store, { "--max-games-per-network", "2" }));
        const QByteArray id = add(lobby, "127.0.0.1").split(' ').value(0);
        QVERIFY(!id.isEmpty());
        const auto join = [&](const QByteArray &from) {
            QCOMPARE(body(lobby, from, "check_game.php?game_id=" + id), "OK");
        };

        for (const QByteArray from :
            { "2001:db8:1:1::1", "2001:db8:1:1::2", "2001:db8:1:1:ffff::" })
            join(from);
        QCOMPARE(players(lobby), "2");
        for (int network = 2; network <= 8; ++network)
            join("2001:db8:1:" + QByteArray::number(network) + "::1");
        QCOMPARE(players(lobby), "5"); // the host and the site's four
        for (int host = 1; host <= 8; ++host)
            join("127.0.9." + QByteArray::number(host));
        QCOMPARE(players(lobby), "9");
        join("2001:db8:2::1");
        QCOMPARE(players(lobby), "10");

        // Leaving gives the site's place back.
        QCOMPARE(body(lobby, "2001:db8:1:1::7", "stop_playing.php?game_id=" + id), "OK");
        QCOMPARE(players(lobby), "9");
        join("2001:db8:1:9::1");
        QCOMPARE(players(lobby), "10");
    }

    // Whoever fills connection slots with idle connections loses the oldest
    // of them to a newcomer under the same cap; everyone else keeps theirs.
    void connectionSlots_data()
    {
        QTest::addColumn<QList<QByteArray>>("held");
        QTest::addColumn<QByteArray>("newcomer");
        QTest::newRow("one address")
            << QList<QByteArray> { "127.0.5.1", "127.0.5.1" } << QByteArray("127.0.5.1");
        QTest::newRow("one IPv4 /24") << QList<QByteArray> { "127.0.5.1", "127.0.5.2", "127.0.5.3" }
                                      << QByteArray("127.0.5.4");
        QTest::newRow("one IPv6 /64") << QList<QByteArray> { "2001:db8:1:1::1", "2001:db8:1:1::2",
            "2001:db8:1:1::3" } << QByteArray("2001:db8:1:1::4");
        QTest::newRow("one IPv6 /48") << QList<QByteArray> { "2001:db8:1:1::1", "2001:db8:1:1::2",
            "2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:1:3::1", "2001:db8:1:3::2" }
                                      << QByteArray("2001:db8:1:4::1");
        QList<QByteArray> everyone;
        for (int network = 10; network < 20; ++network)
            everyone << "127.0." + QByteArray::number(network) + ".1";
        QTest::newRow("in all") << everyone << QByteArray("2001:db8:9::1");
    }
    void connectionSlots()
    {
        QFETCH(QList<QByteArray>, held);
        QFETCH(QByteArray, newcomer);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, "sqlite",
            { "--threads", "1", "--max-connections", "10", "--max-connections-per-address", "2",
                "--max-connections-per-network", "3", "--request-timeout", "60" }));
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (const QByteArray &from : held) {
            connections.push_back(std::make_unique<RawConnection>(from.constData(), lobby.port()));
            QVERIFY(connections.back()->isConnected());
            // Answered, so the server has it in its table before the next one comes.
            QVERIFY(connections.back()->send(lobbyRequest("/skarnel/version.php")));
            QCOMPARE(
                replyBodies(connections.back()->readReplies(1)), QList<QByteArray> { Version });
        }
        QCOMPARE(body(lobby, newcomer, "version.php"), Version);
        QVERIFY(connections.front()->waitForClose(5000));
        for (std::size_t i = 1; i < connections.size(); ++i) {
            QVERIFY(connections[i]->send(lobbyRequest("/skarnel/ip.php")));
            QCOMPARE(replyBodies(connections[i]->readReplies(1)),
                QList<QByteArray> { held[qsizetype(i)] });
        }
    }

    // A lobby with a 2 s request time-out holding 6000 games, so that the
    // list and the operator's views each run to hundreds of KB.
    void startFullLobby(LobbyServerProcess &lobby, const QString &minSendRateKiB,
        const QStringList &options = {}, const QString &requestTimeout = QStringLiteral("2"))
    {
        // Over lo's usual 64 KB segments the kernel would take the whole list
        // into its buffers at once; over Ethernet's it cannot.
        QProcess ip;
        ip.start(QStringLiteral("ip"), { "link", "set", "lo", "mtu", "1500" });
        QVERIFY(ip.waitForFinished(10000) && ip.exitCode() == 0);
        QVERIFY(start(lobby, "sqlite",
            QStringList { "--max-games-per-address", "0", "--max-games-per-network", "0",
                "--request-timeout", requestTimeout, "--min-send-rate", minSendRateKiB }
                + options));
        RawConnection host("127.0.0.1", lobby.port());
        const QByteArray description(50, 'd');
        constexpr int Games = 6000;
        for (int sent = 0; sent < Games; sent += 200) {
            QByteArray batch;
            for (int i = 0; i < 200; ++i)
                batch += lobbyRequest(
                    "/skarnel/add_game.php?ip_addr=10.0.0.7&desc=" + description + "&pass=0");
            QVERIFY(host.send(batch));
            QCOMPARE(replyBodies(host.readReplies(200)).size(), 200);
        }
    }

    // A caller that reads the list a small window at a time has no more
    // time than the request time-out and the list's size at the least rate.
    void slowReaderIsCutOff()
    {
        LobbyServerProcess lobby;
        startFullLobby(lobby, "128");
        if (QTest::currentTestFailed())
            return;
        const qsizetype listSize = body(lobby, "127.0.0.2", "send_list.php").size();
        QVERIFY2(listSize > 400000, QByteArray::number(listSize).constData());

        RawConnection reader("127.0.0.3", lobby.port(), 4096);
        QVERIFY(reader.send(lobbyRequest("/skarnel/send_list.php")));
        qsizetype received = 0;
        // About 40 KB/s, never silent for long, yet the whole list would
        // take the reader some 10 s.
        while (!reader.closedByServer() && received < listSize) {
            received += reader.readUpTo(1024).size();
            QThread::msleep(25);
        }
        QVERIFY(reader.closedByServer());
        QVERIFY2(received < listSize, QByteArray::number(received).constData());
    }

    // A caller that reads a big reply faster than the least rate gets all of
    // it, however far past the request time-out that takes, whichever route
    // made the reply.
    void steadyReaderGetsWholeReply_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("list") << QByteArray("/skarnel/send_list.php");
        QTest::newRow("page") << QByteArray("/");
        QTest::newRow("JSON list") << QByteArray("/skarnel/games.json");
    }
    void steadyReaderGetsWholeReply()
    {
        QFETCH(QByteArray, target);
        LobbyServerProcess lobby;
        // 16 KiB/s: some 30 s more for a reply of 500 KB.
        startFullLobby(lobby, "16");
        if (QTest::currentTestFailed())
            return;
        RawConnection reader("127.0.0.3", lobby.port(), 4096);
        QVERIFY(reader.send(lobbyRequest(target)));
        // About 200 KB/s: well above the least rate, yet several seconds in all.
        QByteArray received;
        const QDeadlineTimer deadline(60000);
        while (
            !reader.closedByServer() && replyBodies(received).isEmpty() && !deadline.hasExpired()) {
            received += reader.readUpTo(2048);
            QThread::msleep(10);
        }
        const QList<QByteArray> bodies = replyBodies(received);
        QVERIFY2(bodies.size() == 1, QByteArray::number(received.size()).constData());
        QCOMPARE(statusLines(received).value(0), "HTTP/1.1 200 OK");
        QVERIFY2(
            bodies.first().size() > 400000, QByteArray::number(bodies.first().size()).constData());
    }

    // With deferred accept a request is queued before the table sees its
    // connection: one the table turns away must never run, nor be logged as
    // answered, and it counts as a refusal.
    void turnedAwayRequestIsNeverRun()
    {
        LobbyServerProcess lobby;
        startFullLobby(lobby, "16", { "--max-connections-per-address", "1" });
        if (QTest::currentTestFailed())
            return;
        // A steady reader of the list keeps its address's one connection busy.
        RawConnection reader("127.0.0.3", lobby.port(), 4096);
        QVERIFY(reader.send(lobbyRequest("/skarnel/send_list.php")));
        QVERIFY(!reader.readUpTo(1024).isEmpty());
        RawConnection turnedAway("127.0.0.3", lobby.port());
        QVERIFY(turnedAway.send(lobbyRequest(
            "/skarnel/add_game.php?ip_addr=10.0.0.7&desc=turned%20away&pass=0", "HTTP/1.0")));
        const QByteArray answer = turnedAway.readAll(2000);
        QVERIFY(!reader.readUpTo(1024).isEmpty());
        QVERIFY(turnedAway.closedByServer());
        QVERIFY2(replyBodies(answer).isEmpty(), answer.constData());

        QVERIFY(!body(lobby, "127.0.0.4", "send_list.php").contains("turned away"));
        RawConnection metrics("127.0.0.1", lobby.port());
        QVERIFY(metrics.send(lobbyRequest("/metrics", "HTTP/1.0")));
        QVERIFY(metrics.readAll().contains(
            "skarnel_refusals_total{reason=\"too_many_connections\"} 1"));
        const QByteArray log = lobby.log();
        QVERIFY(log.contains(" 127.0.0.3 refused: too many connections"));
        QVERIFY2(!log.contains(" 127.0.0.3 GET /skarnel/add_game"), log.right(400).constData());
    }

    // Callers that send a whole request and never read its reply hold their
    // connections busy; they must not keep an honest caller out for long.
    void nonReadersCannotHoldTheTable()
    {
        LobbyServerProcess lobby;
        // The library alone would drop a silent reader after 30 s.
        startFullLobby(lobby, "16", { "--max-connections", "8" }, "30");
        if (QTest::currentTestFailed())
            return;
        std::vector<std::unique_ptr<RawConnection>> nonReaders;
        for (int network = 20; network < 28; ++network) {
            const QByteArray from = "127.0." + QByteArray::number(network) + ".1";
            nonReaders.push_back(
                std::make_unique<RawConnection>(from.constData(), lobby.port(), 2048));
            QVERIFY(nonReaders.back()->send(lobbyRequest("/skarnel/send_list.php")));
            // Its reply has begun: the connection is in the table, and busy.
            QCOMPARE(nonReaders.back()->readUpTo(1).size(), 1);
        }
        QByteArray answered;
        for (const QDeadlineTimer deadline(15000); answered != Version && !deadline.hasExpired();) {
            answered = body(lobby, "127.0.99.1", "version.php");
            QThread::msleep(50);
        }
        QCOMPARE(answered, Version);
        QVERIFY(std::any_of(nonReaders.begin(), nonReaders.end(),
            [](const auto &nonReader) { return nonReader->waitForClose(200); }));
    }

    // However many callers a network sends, its refusals take two log lines
    // a minute, and the second says how many it summed up.
    void refusalsSummedPerNetwork_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("network");
        QTest::newRow("IPv4 /24") << QByteArray("127.0.40.") << QByteArray("127.0.40.0/24");
        QTest::newRow("IPv6 /64") << QByteArray("2001:db8:40:1::")
                                  << QByteArray("2001:db8:40:1::/64");
    }
    void refusalsSummedPerNetwork()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, network);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, "sqlite", {}));
        constexpr int Callers = 200;
        for (int i = 1; i <= Callers; ++i) {
            const QByteArray from = prefix + QByteArray::number(i);
            RawConnection connection(from.constData(), lobby.port());
            QVERIFY(connection.send("POST /skarnel/version.php HTTP/1.0\r\nHost: x\r\n\r\n"));
            QVERIFY(connection.readAll().startsWith("HTTP/1.1 405 "));
        }
        QVERIFY(lobby.terminate());
        const QByteArray log = lobby.log();
        QCOMPARE(log.count("refused: method other than GET"), 1);
        QVERIFY(log.contains(" " + prefix + "1 refused: method other than GET"));
        QVERIFY2(log.contains(" " + network + " refused " + QByteArray::number(Callers - 1)
                     + " more times in the minute: method other than GET"),
            log.constData());
    }
};

QTEST_GUILESS_MAIN(TestLobbyNetworks)
#include "tst_lobbynetworks.moc"
