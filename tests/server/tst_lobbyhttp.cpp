// The lobby executable's HTTP front against hostile and careless callers,
// over real loopback connections; each 127.x.y.z address is another caller.
#include <memory>
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "tests/server/LobbyServerProcess.h"
#include "tests/server/RawConnection.h"

namespace {

// The body version.php returns; it is 16 bytes long, which is the Content-Length that
// http10ReplyBytes expects.
const QByteArray Version = "SkarnelNet v.1.3";

// Returns the single body that replyBodies finds. With none or several, it returns the whole raw
// reply wrapped in angle brackets, so a failed comparison prints what actually came back.
QByteArray bodyOf(const QByteArray &reply)
{
    const QList<QByteArray> bodies = replyBodies(reply);
    return bodies.size() == 1 ? bodies.first() : QByteArray("<" + reply + ">");
}

} // namespace

// Each private slot is a test case. Most of them share m_server. Cases that need other options
// start a LobbyServerProcess of their own, so those options cannot leak into the shared one.
class TestLobbyHttp final : public QObject
{
    Q_OBJECT

private:
    // One request on a fresh connection from `from`; the whole reply's bytes.
    QByteArray exchange(const LobbyServerProcess &server, const char *from,
        const QByteArray &target, const QByteArray &headers = {})
    {
        // A new connection for every exchange, so nothing an earlier request left on a socket can
        // affect this one.
        RawConnection connection(from, server.port());
        // HTTP/1.0 makes the server close after its one reply, as http10ReplyBytes checks, and
        // that close is what lets readAll finish.
        connection.send(lobbyRequest(target, "HTTP/1.0", headers));
        return connection.readAll();
    }

    // Shared by most cases, so its state carries over from one case to the next. For example,
    // every game added by rangeIsIgnored stays in its list.
    LobbyServerProcess m_server;
    // port() is zero until operatorEndpointsThroughProxy first starts it. After that, every data
    // row of that case reuses this process.
    LobbyServerProcess m_proxied; // behind a proxy on 127.0.0.1, started when first needed

private slots:
    void initTestCase()
    {
        // The one-second request time-out is what slowTrickleIsCutOff and
        // idleConnectionsAreDropped measure against. The rate and per-address game options are set
        // to 0 because later cases make many requests and add many games from a handful of
        // addresses.
        QVERIFY2(m_server.start({ "--db", ":memory:", "--rate", "0", "--max-games-per-address", "0",
                     "--request-timeout", "1" }),
            qPrintable(m_server.error()));
    }

    // The client reads these bytes: the status line, the length, and the close.
    void http10ReplyBytes()
    {
        RawConnection connection("127.0.0.1", m_server.port());
        QVERIFY(connection.send(lobbyRequest("/skarnel/version.php", "HTTP/1.0")));
        // Compares the exact bytes, so any change in header order, spelling or case fails this.
        // The status line says HTTP/1.1 even though the request was HTTP/1.0.
        QCOMPARE(connection.readAll(),
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n"
            "Content-Length: 16\r\n\r\n"
                + Version);
        // The close must come from the server, because the request asked for it by being HTTP/1.0.
        QVERIFY(connection.closedByServer());
    }

    // The request is over 200 bytes, with the padding alone being 200. At one byte per 20 ms, each
    // trickler needs more than 4 s, far past the 1 s allowed.
    void slowTrickleIsCutOff()
    {
        // More tricklers than the old server had workers; each sends a byte
        // at a time, far slower than the 1 s the server allows for a request.
        const QByteArray request = lobbyRequest(
            "/skarnel/ip.php", "HTTP/1.1", "X-Padding: " + QByteArray(200, 'p') + "\r\n");
        std::vector<std::unique_ptr<RawConnection>> tricklers;
        for (int i = 1; i <= 16; ++i) {
            const QByteArray from = "127.0.1." + QByteArray::number(i);
            tricklers.push_back(std::make_unique<RawConnection>(from.constData(), m_server.port()));
            QVERIFY(tricklers.back()->isConnected());
        }
        // Meanwhile everyone else is answered at once.
        QCOMPARE(bodyOf(exchange(m_server, "127.0.2.1", "/skarnel/ip.php")), "127.0.2.1");

        // sent is the index of the next byte to send. If the loop stops early, sent is still below
        // request.size().
        qsizetype sent = 0;
        std::vector<bool> cut(tricklers.size(), false);
        for (; sent < request.size(); ++sent) {
            bool allCut = true;
            for (std::size_t i = 0; i < tricklers.size(); ++i) {
                // A failed send marks the connection as cut for good, and later rounds skip it.
                // Every trickler still counts towards allCut.
                cut[i] = cut[i] || !tricklers[i]->send(request.mid(sent, 1));
                allCut = allCut && cut[i];
            }
            // The loop stops only once all sixteen are cut, leaving sent at the byte where the
            // last one failed.
            if (allCut)
                break;
            QThread::msleep(20);
        }
        // Reaching the end of the request would mean at least one trickler was still being let
        // through after more than 4 s.
        QVERIFY2(sent < request.size(), "a trickled request was let run to its end");
        for (auto &trickler : tricklers) {
            QVERIFY(trickler->waitForClose(5000));
            // With a zero wait, readAll takes only what has already arrived. A cut trickler must
            // have got no reply body at all.
            QVERIFY(replyBodies(trickler->readAll(0)).isEmpty());
        }
    }

    // One connection sends nothing. The other sends one HTTP/1.1 request. Both must be closed by
    // the server within 10 s.
    void idleConnectionsAreDropped()
    {
        RawConnection silent("127.0.3.1", m_server.port());
        RawConnection keptAlive("127.0.3.2", m_server.port());
        QVERIFY(keptAlive.send(lobbyRequest("/skarnel/version.php")));
        // readReplies(1) waits for one whole reply rather than for the close, since HTTP/1.1 keeps
        // the connection open.
        QCOMPARE(replyBodies(keptAlive.readReplies(1)), QList<QByteArray> { Version });
        QVERIFY(!keptAlive.closedByServer()); // HTTP/1.1 keeps it, for a while
        QVERIFY(silent.waitForClose(10000));
        QVERIFY(keptAlive.waitForClose(10000));
    }

    // Each filler line is the 12-byte name and colon, 5000 bytes of 'f' and CRLF, so 5014 bytes.
    // Four of them make 20,056 bytes, past 16 KB.
    void oversizedRequestIsRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        // Each line is short; together they pass 16 KB.
        QByteArray manyLines;
        for (int i = 0; i < 4; ++i)
            manyLines
                += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(5000, 'f') + "\r\n";
        QTest::newRow("many header lines")
            << lobbyRequest("/skarnel/version.php", "HTTP/1.1", manyLines);
        // A 20,000-byte query in the request line alone.
        QTest::newRow("long request line")
            << lobbyRequest("/skarnel/version.php?" + QByteArray(20000, 'q'), "HTTP/1.1");
    }
    void oversizedRequestIsRefused()
    {
        QFETCH(QByteArray, request);
        RawConnection connection("127.0.3.3", m_server.port());
        connection.send(request);
        const QByteArray reply = connection.readAll();
        // Any 4xx status is accepted. The first 80 bytes of the reply are printed if it does not
        // match.
        QVERIFY2(QRegularExpression("^HTTP/1.1 4[0-9][0-9] ")
                     .match(QString::fromLatin1(reply))
                     .hasMatch(),
            reply.left(80).constData());
        // The refused request must not have been served anyway.
        QVERIFY(!reply.contains(Version));
        QVERIFY(connection.closedByServer());
        // The same address is served normally right afterwards, so a refusal does not shut the
        // caller out.
        QCOMPARE(bodyOf(exchange(m_server, "127.0.3.3", "/skarnel/version.php")), Version);
    }

    void pipelinedRequestsAnsweredInOrder()
    {
        RawConnection connection("127.0.3.4", m_server.port());
        // All four requests go in one send. The last is HTTP/1.0, so the server closes after
        // answering it and readAll can finish. Game 987654321 is not expected to exist.
        QVERIFY(connection.send(lobbyRequest("/skarnel/ip.php")
            + lobbyRequest("/skarnel/check_game.php?game_id=987654321")
            + lobbyRequest("/skarnel/version.php") + lobbyRequest("/skarnel/ip.php", "HTTP/1.0")));
        // Bodies must come back in the order the requests were sent.
        QCOMPARE(replyBodies(connection.readAll()),
            (QList<QByteArray> { "127.0.3.4", "NOT_OK Game not found.", Version, "127.0.3.4" }));
        QVERIFY(connection.closedByServer()); // after the HTTP/1.0 one
    }

    // The same half-close test, once with each HTTP version.
    void halfClosedCallerGetsItsReply_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0");
        QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1");
    }
    void halfClosedCallerGetsItsReply()
    {
        // Thirty separate connections, all from 127.0.3.5.
        QFETCH(QByteArray, version);
        // The old server lost such replies at random: try it many times.
        for (int i = 0; i < 30; ++i) {
            RawConnection connection("127.0.3.5", m_server.port());
            QVERIFY(connection.send(lobbyRequest("/skarnel/version.php", version)));
            // Closes only the sending side after the request, while the caller keeps reading.
            connection.shutdownWrite();
            // readReplies(1) is used rather than readAll, because with HTTP/1.1 the server may
            // keep its side open.
            QCOMPARE(bodyOf(connection.readReplies(1)), Version);
        }
    }

    void rangeIsIgnored()
    {
        const QByteArray added = bodyOf(exchange(
            m_server, "127.0.3.6", "/skarnel/add_game.php?ip_addr=10.0.0.9&desc=ranged&pass=0"));
        // A successful registration answers with a decimal id, a space and 32 lowercase hex
        // digits. The same two fields serve later as game_id and md5sum.
        QVERIFY2(QRegularExpression("^[0-9]+ [0-9a-f]{32}$")
                     .match(QString::fromLatin1(added))
                     .hasMatch(),
            added.constData());
        const QByteArray whole = bodyOf(exchange(m_server, "127.0.3.6", "/skarnel/send_list.php"));
        // Each game in the list ends in <BR> after its description.
        QVERIFY(whole.contains("ranged<BR>"));
        // Five one-byte ranges of the list.
        const QByteArray ranged = exchange(m_server, "127.0.3.6", "/skarnel/send_list.php",
            "Range: bytes=0-0,1-1,2-2,3-3,4-4\r\n");
        // The server must ignore Range: a plain 200 with the full body and no Content-Range
        // header.
        QVERIFY(ranged.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(!ranged.contains("Content-Range"));
        QCOMPARE(bodyOf(ranged), whole);
    }

    void getWithBodyIsRefused_data()
    {
        // The add_game request hidden inside each row is described as "smuggled". Whether it ran
        // is checked afterwards by looking for that word in the list.
        const QByteArray smuggled
            = lobbyRequest("/skarnel/add_game.php?ip_addr=10.6.6.6&desc=smuggled&pass=0");
        QTest::addColumn<QByteArray>("request");
        // The hidden request is sent as a declared body of a GET.
        QTest::newRow("Content-Length")
            << "GET /skarnel/version.php HTTP/1.1\r\nHost: x\r\nContent-Length: "
                + QByteArray::number(smuggled.size()) + "\r\n\r\n" + smuggled;
        // Chunked framing: the size in hex, the data, then the zero-length chunk that ends the
        // body.
        QTest::newRow("chunked") << "GET /skarnel/version.php HTTP/1.1\r\nHost: x\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n"
                + QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n";
        // Whoever reads the second length sees a body; the server must not
        // read the first and take that body for a request.
        QTest::newRow("two lengths, the first 0")
            << "GET /skarnel/version.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
               "Content-Length: "
                + QByteArray::number(smuggled.size()) + "\r\n\r\n" + smuggled;
        QTest::newRow("length 0 and chunked")
            << "GET /skarnel/version.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
               "Transfer-Encoding: chunked\r\n\r\n"
                + QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n";
        // A proxy that reads these heads leniently sees a chunked body.
        QTest::newRow("blank before the colon")
            << "GET /skarnel/version.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n"
                + QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n";
        // The coding sits on a folded continuation line that starts with a space.
        QTest::newRow("folded coding") << "GET /skarnel/version.php HTTP/1.1\r\nHost: "
                                          "x\r\nTransfer-Encoding:\r\n chunked\r\n\r\n"
                + QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n";
        // The library would cut the path at the NUL and serve another endpoint.
        QTest::newRow("NUL in the path")
            << lobbyRequest("/skarnel/add_game.php%00.jpg?ip_addr=10.6.6.6&desc=smuggled&pass=0");
    }
    void getWithBodyIsRefused()
    {
        QFETCH(QByteArray, request);
        RawConnection connection("127.0.3.7", m_server.port());
        connection.send(request);
        const QByteArray reply = connection.readAll();
        // Exactly one status line: the server must answer 400 once and must not answer the hidden
        // request as a second one.
        QCOMPARE(statusLines(reply), QList<QByteArray> { "HTTP/1.1 400 Bad Request" });
        QVERIFY(connection.closedByServer());
        // The list is checked from the same address. No row may have added the smuggled game to
        // m_server.
        QVERIFY(!bodyOf(exchange(m_server, "127.0.3.7", "/skarnel/send_list.php"))
                     .contains("smuggled"));
    }

    // from is the connecting address, headers are the extra request headers, and caller is what
    // ip.php must report.
    void callerBehindTrustedProxy_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("caller");
        const QByteArray forwarded = "X-Forwarded-For: 203.0.113.9, 198.51.100.7\r\n";
        // From a trusted proxy, the rightmost address in the header is taken as the caller.
        QTest::newRow("trusted proxy")
            << QByteArray("127.0.0.2") << forwarded << QByteArray("198.51.100.7");
        QTest::newRow("anyone else")
            << QByteArray("127.0.0.3") << forwarded << QByteArray("127.0.0.3");
        QTest::newRow("through a trusted inner proxy")
            << QByteArray("127.0.0.2") << QByteArray("X-Forwarded-For: 198.51.100.7, 10.1.2.3\r\n")
            << QByteArray("198.51.100.7");
        // Two header lines count as one list, and the last address of the second line is the
        // caller.
        QTest::newRow("two header lines")
            << QByteArray("127.0.0.2")
            << QByteArray("X-Forwarded-For: 1.2.3.4\r\nX-Forwarded-For: 198.51.100.9\r\n")
            << QByteArray("198.51.100.9");
        // A trusted proxy that names nobody is reported as itself.
        QTest::newRow("proxy without a header")
            << QByteArray("127.0.0.2") << QByteArray() << QByteArray("127.0.0.2");
    }
    void callerBehindTrustedProxy()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, caller);
        LobbyServerProcess server;
        // A process of its own, since m_server trusts no proxy.
        QVERIFY2(server.start({ "--db", ":memory:", "--trusted-proxy", "127.0.0.2,10.0.0.0/8" }),
            qPrintable(server.error()));
        QCOMPARE(bodyOf(exchange(server, from.constData(), "/skarnel/ip.php", headers)), caller);
    }

    // Through a trusted proxy the operator's endpoints answer only a caller
    // the proxy names that --metrics-from lists; a caller it names is never
    // this machine, and a header that names no caller is refused.
    void operatorEndpointsThroughProxy_data()
    {
        // method and target form the request line, headers carry the forwarded caller, and status
        // is the code expected back.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        const QByteArray metrics = "/metrics";
        const QByteArray unlist = "/admin/unlist?id=987654321";
        // Builds the header line that names a forwarded caller.
        const auto names
            = [](const QByteArray &caller) { return "X-Forwarded-For: " + caller + "\r\n"; };
        QTest::newRow("the proxy's machine itself")
            << QByteArray("GET") << metrics << QByteArray() << 200;
        QTest::newRow("names a listed caller")
            << QByteArray("GET") << metrics << names("198.51.100.7") << 200;
        QTest::newRow("names another caller")
            << QByteArray("GET") << metrics << names("203.0.113.9") << 403;
        QTest::newRow("names 127.0.0.1")
            << QByteArray("GET") << metrics << names("127.0.0.1") << 403;
        QTest::newRow("names ::1") << QByteArray("GET") << metrics << names("::1") << 403;
        QTest::newRow("names mapped loopback")
            << QByteArray("GET") << metrics << names("::ffff:127.0.0.9") << 403;
        QTest::newRow("names garbage") << QByteArray("GET") << metrics << names("garbage") << 400;
        // Garbage in the rightmost place refuses the request, even though a listed address comes
        // before it.
        QTest::newRow("ends in garbage")
            << QByteArray("GET") << metrics << names("198.51.100.7, garbage") << 400;
        QTest::newRow("empty header") << QByteArray("GET") << metrics << names("") << 400;
        // A bad header gets 400 on the client's endpoints too.
        QTest::newRow("garbage to the client's endpoints")
            << QByteArray("GET") << QByteArray("/skarnel/ip.php") << names("garbage") << 400;
        // A 404 means the request got as far as the unlist handler itself.
        QTest::newRow("unlist, the proxy's machine itself")
            << QByteArray("POST") << unlist << QByteArray() << 404; // reached: no such game
        QTest::newRow("unlist, names 127.0.0.1")
            << QByteArray("POST") << unlist << names("127.0.0.1") << 403;
        QTest::newRow("unlist, names garbage")
            << QByteArray("POST") << unlist << names("garbage") << 400;
    }
    void operatorEndpointsThroughProxy()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        // Started on the first row only. If starting fails, this row fails and the next row tries
        // again.
        if (!m_proxied.port()) {
            QVERIFY2(m_proxied.start({ "--db", ":memory:", "--trusted-proxy", "127.0.0.1",
                         "--metrics-from", "127.0.0.0/8,::1,198.51.100.7" }),
                qPrintable(m_proxied.error()));
        }
        RawConnection connection("127.0.0.1", m_proxied.port());
        // Written by hand so that the method can be POST. It has no body and no Content-Length.
        QVERIFY(connection.send(
            method + ' ' + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + headers + "\r\n"));
        const QList<QByteArray> statuses = statusLines(connection.readAll());
        QCOMPARE(statuses.size(), 1);
        // In "HTTP/1.1 NNN Reason" the code starts at offset 9, right after "HTTP/1.1 ".
        QCOMPARE(statuses.first().mid(9, 3).toInt(), status);
    }

    // caller is the address the proxy names, address is the ip_addr being registered, and accepted
    // says whether the lobby takes it.
    void gameAddressMustBeTheCallers_data()
    {
        QTest::addColumn<QByteArray>("caller");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("accepted");
        const QByteArray remote = "198.51.100.7";
        QTest::newRow("the caller's own") << remote << QByteArray("198.51.100.7") << true;
        // A private LAN address is allowed alongside the caller's own public one.
        QTest::newRow("a LAN address") << remote << QByteArray("192.168.1.20") << true;
        QTest::newRow("a third party") << remote << QByteArray("203.0.113.5") << false;
        QTest::newRow("loopback") << remote << QByteArray("127.0.0.1") << false;
        QTest::newRow("broadcast") << remote << QByteArray("255.255.255.255") << false;
        // Loopback callers may register anything, but a forwarded one is never this machine.
        QTest::newRow("forwarded loopback caller, a third party")
            << QByteArray("127.0.0.1") << QByteArray("203.0.113.5") << false;
        QTest::newRow("forwarded loopback caller, loopback")
            << QByteArray("127.0.0.1") << QByteArray("127.0.0.1") << false;
    }
    void gameAddressMustBeTheCallers()
    {
        QFETCH(QByteArray, caller);
        QFETCH(QByteArray, address);
        QFETCH(bool, accepted);
        LobbyServerProcess server;
        QVERIFY2(server.start({ "--db", ":memory:", "--trusted-proxy", "127.0.0.2" }),
            qPrintable(server.error()));
        // A remote caller, as the proxy in front names it.
        const QByteArray reply = bodyOf(exchange(server, "127.0.0.2",
            "/skarnel/add_game.php?ip_addr=" + address + "&desc=x&pass=0",
            "X-Forwarded-For: " + caller + "\r\n"));
        // Success is any answer that does not start with NOT_OK. Every refusal here must carry
        // exactly the invalid-address text.
        QCOMPARE(!reply.startsWith("NOT_OK"), accepted);
        if (!accepted)
            QCOMPARE(reply, "NOT_OK Invalid address.");
        const QByteArray list = bodyOf(exchange(server, "127.0.0.2", "/skarnel/send_list.php"));
        // A fresh store lists only this row's game, so the list starts with the address exactly
        // when it was accepted.
        QCOMPARE(list.startsWith(address + " "), accepted);
    }

    // Behind the proxy, players are told apart by the forwarded address: each
    // joins a game once (the host counts as one), and each has a request rate
    // of its own.
    void forwardedCallersAreCountedApart()
    {
        LobbyServerProcess server;
        // With --burst 2 and a refill as slow as --rate 0.01, each forwarded caller gets two
        // requests within this test. --network-rate 0 is set alongside them.
        QVERIFY2(server.start({ "--db", ":memory:", "--trusted-proxy", "127.0.0.2", "--rate",
                     "0.01", "--burst", "2", "--network-rate", "0" }),
            qPrintable(server.error()));
        const auto as = [&](const QByteArray &player, const QByteArray &target) {
            return bodyOf(exchange(
                server, "127.0.0.2", "/skarnel/" + target, "X-Forwarded-For: " + player + "\r\n"));
        };
        const QByteArray registered
            = as("198.51.100.7", "add_game.php?ip_addr=198.51.100.7&desc=x&pass=0");
        // The game id is the first field of the registration reply.
        const QByteArray id = registered.split(' ').value(0);
        QVERIFY2(!id.isEmpty() && !registered.startsWith("NOT_OK"), registered.constData());

        QCOMPARE(as("203.0.113.1", "check_game.php?game_id=" + id), "OK");
        QCOMPARE(as("203.0.113.1", "check_game.php?game_id=" + id), "OK");
        QCOMPARE(as("203.0.114.1", "check_game.php?game_id=" + id), "OK");
        // List fields: address, id, players, a 0 field, then the description.
        QCOMPARE(as("203.0.115.1", "send_list.php"), "198.51.100.7 " + id + " 3 0 x<BR>");

        // 203.0.113.1 has used its burst; the proxy's other players have not.
        QCOMPARE(as("203.0.113.1", "check_game.php?game_id=" + id), "NOT_OK Too many requests.");
        QCOMPARE(as("203.0.114.1", "stop_playing.php?game_id=" + id), "OK");
        QCOMPARE(as("203.0.115.1", "send_list.php"), "198.51.100.7 " + id + " 2 0 x<BR>");
    }

    // A game has one id, spelt one way: no escapes, no leading zeros.
    void gameIdHasOneSpelling_data()
    {
        // Each row's query, in which %1 stands for the new game's id.
        QTest::addColumn<QByteArray>("query"); // %1 stands for the id
        QTest::newRow("canonical") << QByteArray("game_id=%1");
        // %3 followed by the first digit is that digit percent-escaped; for an id of 42 the query
        // reads game_id=%342.
        QTest::newRow("first digit escaped") << QByteArray("game_id=%3%1");
        QTest::newRow("a leading zero") << QByteArray("game_id=0%1");
        QTest::newRow("many leading zeros") << QByteArray("game_id=0000000000000%1");
        // %67 is an escaped 'g', so only the key is spelt differently.
        QTest::newRow("key escaped") << QByteArray("%67ame_id=%1");
        // An escaped id comes first, then the plain id under the same key.
        QTest::newRow("escaped, then plain") << QByteArray("game_id=%3%1&game_id=%1");
    }
    void gameIdHasOneSpelling()
    {
        QFETCH(QByteArray, query);
        // Every row registers a fresh game on the shared lobby from 127.0.3.8.
        const QByteArray added = bodyOf(exchange(
            m_server, "127.0.3.8", "/skarnel/add_game.php?ip_addr=10.0.0.9&desc=spelt&pass=0"));
        const QList<QByteArray> parts = added.split(' ');
        QCOMPARE(parts.size(), 2);
        QByteArray spelt = query;
        if (spelt.contains("%3%1")) // the first digit as %3N
            spelt.replace("%3%1", "%3" + parts[0].left(1) + parts[0].mid(1));
        // Fills in any %1 still left, such as the plain second id in the last row.
        spelt.replace("%1", parts[0]);
        const bool canonical = query == "game_id=%1";
        const QByteArray notFound = "NOT_OK Game not found.";
        // The check comes from another caller, 127.0.3.9. Refresh and remove come from the host,
        // using the md5sum it was given.
        QCOMPARE(bodyOf(exchange(m_server, "127.0.3.9", "/skarnel/check_game.php?" + spelt)),
            canonical ? QByteArray("OK") : notFound);
        QCOMPARE(bodyOf(exchange(m_server, "127.0.3.8",
                     "/skarnel/refresh_game.php?" + spelt + "&md5sum=" + parts[1])),
            canonical ? QByteArray("OK") : notFound);
        QCOMPARE(bodyOf(exchange(m_server, "127.0.3.8",
                     "/skarnel/remove_host.php?" + spelt + "&md5sum=" + parts[1])),
            canonical ? QByteArray("OK") : notFound);
        // Other spellings must have left the game in place. The canonical removal proves that, and
        // it keeps the games from piling up in m_server. In the canonical row the game was already
        // removed above.
        if (!canonical) {
            QCOMPARE(bodyOf(exchange(m_server, "127.0.3.8",
                         "/skarnel/remove_host.php?game_id=" + parts[0] + "&md5sum=" + parts[1])),
                "OK");
        }
    }

    // However long the path or query, one request writes about 1 KB to the log at most.
    void logLinesStayShort_data()
    {
        QTest::addColumn<QByteArray>("target");
        // 15,000 bytes stay below the 16 KB limit, so the request is read through to the log.
        QTest::newRow("long path") << "/skarnel/" + QByteArray(15000, 'a');
        // Bytes that the log has to escape, and escaping makes them longer.
        QTest::newRow("long path of bytes to escape") << "/skarnel/" + QByteArray(5000, '\x7f');
        QTest::newRow("long query")
            << "/skarnel/check_game.php?game_id=1&" + QByteArray(15000, 'k') + "=1";
        // 3000 escapes of %FF make a 9000-byte value.
        QTest::newRow("long escaped query") << "/skarnel/check_game.php?x="
                + QByteArray(3000, 'q').replace("q", "%FF") + "&game_id=1";
    }
    void logLinesStayShort()
    {
        QFETCH(QByteArray, target);
        // The static counter keeps its value across data rows, so row n comes from 127.0.(80+n).1,
        // each in a /24 of its own.
        static int caller = 0;
        // Each from a network of its own: refusals are logged once per network.
        const QByteArray from = "127.0." + QByteArray::number(80 + ++caller) + ".1";
        RawConnection connection(from.constData(), m_server.port());
        QVERIFY(connection.send(lobbyRequest(target, "HTTP/1.0")));
        // Any HTTP status will do; only the log line is checked.
        QVERIFY(connection.readAll().startsWith("HTTP/1.1 "));
        QByteArray line;
        // QTRY_VERIFY re-runs the lambda until it holds or times out, since the log line may be
        // written after the reply. The last line naming the address, with a space on each side, is
        // kept.
        QTRY_VERIFY([&] {
            for (const QByteArray &logged : m_server.log().split('\n')) {
                if (logged.contains(" " + from + " "))
                    line = logged;
            }
            return !line.isEmpty();
        }());
        QVERIFY2(line.size() <= 1024, QByteArray::number(line.size()).constData());
    }

    // The library's own messages quote what the caller sent: they reach the
    // log cleaned, and summed up by their wording, not one line per path.
    void libraryMessagesAreCleaned()
    {
        // A process of its own, so its log holds only this test's lines.
        LobbyServerProcess server;
        QVERIFY2(server.start({ "--db", ":memory:" }), qPrintable(server.error()));
        // The literal is split so that 31m is not read as further hex digits of the \x9b escape.
        const QByteArray hostile = "/skarnel/\xc2\x9b"
                                   "31m\xe2\x80\xa8\xff<";
        // A reply to a caller who is gone fails now and then; try until it has.
        int tries = 0;
        // Up to 2000 connections, each reset right after its request. The tries number makes every
        // path different, so the summing by wording is tested rather than by path.
        for (; tries < 2000 && !server.log().contains("Failed to send"); ++tries) {
            RawConnection connection("127.0.9.1", server.port());
            QVERIFY(connection.send(lobbyRequest(hostile + QByteArray::number(tries))));
            connection.reset();
            // A 20 ms pause every 50 tries.
            if (tries % 50 == 49)
                QThread::msleep(20);
        }
        QVERIFY2(tries < 2000, "no reply failed");
        // Stopped first, so the log read next no longer grows.
        QVERIFY(server.terminate());
        const QByteArray log = server.log();
        // None of the raw byte sequences may appear anywhere in the log.
        for (const QByteArray raw : { "\xc2\x9b", "\xe2\x80\xa8", "\xff" })
            QVERIFY2(!log.contains(raw), log.right(600).constData());
        // Exactly one such line, however many sends failed.
        QCOMPARE(log.count("- library: Failed to send"), 1); // any more are one count line
        // The path appears with its hostile bytes percent-escaped in uppercase hex, and the '<' is
        // left as it is.
        QVERIFY(log.contains("/skarnel/%C2%9B31m%E2%80%A8%FF<"));
    }

    void refusalsLoggedOncePerCaller()
    {
        LobbyServerProcess server;
        // A burst of 1 with a slow refill: one request from an address is served and the rest are
        // refused.
        QVERIFY2(server.start({ "--db", ":memory:", "--rate", "0.01", "--burst", "1" }),
            qPrintable(server.error()));
        QCOMPARE(bodyOf(exchange(server, "127.0.6.1", "/skarnel/version.php")), Version);
        // Forty more requests from the same address, each refused with 429.
        for (int i = 0; i < 40; ++i) {
            QVERIFY(
                exchange(server, "127.0.6.1", "/skarnel/version.php").startsWith("HTTP/1.1 429 "));
        }
        // A caller at another address is still served.
        QVERIFY(exchange(server, "127.0.6.2", "/skarnel/version.php").endsWith(Version));
        const QByteArray log = server.log();
        // Forty refusals leave one refusal line, and only the one served request is logged as a
        // GET.
        QCOMPARE(log.count("127.0.6.1 refused: too many requests"), 1);
        QCOMPARE(log.count("127.0.6.1 GET"), 1); // only the one served
        QCOMPARE(log.count("127.0.6.2 GET"), 1);
    }
};

// Runs the test object with a core application and no GUI.
QTEST_GUILESS_MAIN(TestLobbyHttp)
#include "tst_lobbyhttp.moc"
