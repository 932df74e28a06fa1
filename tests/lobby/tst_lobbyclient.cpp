#include "LobbyClient.h"
#include "LobbyConfig.h"
#include "LobbyEndpoints.h"
#include "ScriptedLobby.h"
#include "SilentNetwork.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

QByteArray expectedRequest(const QByteArray &target, quint16 port)
{
    return "GET " + target + " HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: text/html\r\n"
           "Proxy-Connection: CLOSE\r\n"
           "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"
           "Accept: text/html, */*\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n";
}

QString failureOf(LobbyClient &client, const QString &url)
{
    try {
        client.LobbyGet(url);
    } catch (const LobbyError &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class TestLobbyClient : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void replies_data();
    void replies();
    void keepAliveReusesOneConnection();
    void withoutKeepAliveEachRequestConnects();
    void cookieIsSentBack();
    void proxySettingsAreIgnored();
    void connectionRefused();
    void connectionReset();
    void readTimeout();
    void replyOverTheSizeLimit();
    void unresolvableHost();
    void connectTimeout();
    void replyReading_data();
    void replyReading();
    void lobbyBaseUrl();
};

void TestLobbyClient::requestBytes_data()
{
    QTest::addColumn<QString>("endpoint"); // the pieces after the base address
    QTest::addColumn<QByteArray>("target");

    const QString base; // filled in by the test with the fixture's address
    QTest::newRow("ip") << LobbyEndpoints::publicAddress(base) << QByteArray("/skarnel/ip.php");
    QTest::newRow("version") << LobbyEndpoints::version(base) << QByteArray("/skarnel/version.php");
    QTest::newRow("list") << LobbyEndpoints::gameList(base) << QByteArray("/skarnel/send_list.php");
    QTest::newRow("add, two words, password")
            << LobbyEndpoints::addGame(base, "10.0.0.5", "two words", true)
            << QByteArray("/skarnel/add_game.php?ip_addr=10.0.0.5&desc=two%20words&pass=1");
    QTest::newRow("add, empty description")
            << LobbyEndpoints::addGame(base, "10.0.0.5", "", false)
            << QByteArray("/skarnel/add_game.php?ip_addr=10.0.0.5&desc=&pass=0");
    QTest::newRow("add, query characters stay inside the value")
            << LobbyEndpoints::addGame(base, "1.2.3.4", "fun&pass=1#x?/+", false)
            << QByteArray("/skarnel/add_game.php?ip_addr=1.2.3.4&desc=fun%26pass%3D1%23x%3F%2F%2B&pass=0");
    QTest::newRow("add, typed %20, backslash, umlaut")
            << LobbyEndpoints::addGame(base, "1.2.3.4\n", "a%20b\\c \u00e4", false)
            << QByteArray("/skarnel/add_game.php?ip_addr=1.2.3.4%0A&desc=a%2520b%5Cc%20%C3%A4&pass=0");
    QTest::newRow("refresh") << LobbyEndpoints::refreshGame(base, "17", "ab cd")
                             << QByteArray("/skarnel/refresh_game.php?game_id=17&md5sum=ab%20cd");
    QTest::newRow("remove, empty id and token") << LobbyEndpoints::removeHost(base, "", "")
                                                << QByteArray("/skarnel/remove_host.php?game_id=&md5sum=");
    QTest::newRow("check") << LobbyEndpoints::checkGame(base, "42")
                           << QByteArray("/skarnel/check_game.php?game_id=42");
    QTest::newRow("stop") << LobbyEndpoints::stopPlaying(base, "0")
                          << QByteArray("/skarnel/stop_playing.php?game_id=0");
}

void TestLobbyClient::requestBytes()
{
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, target);
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok("x"));
    LobbyClient client;
    client.LobbyGet(lobby.baseUrl() + endpoint);
    QCOMPARE(lobby.requests().value(0), expectedRequest(target, lobby.port()));
}

void TestLobbyClient::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure"); // empty: the body is returned

    const QByteArray ok = "HTTP/1.0 200 OK\r\n";
    QTest::newRow("content length") << ok + "Content-Length: 5\r\n\r\nhello" << QByteArray("hello") << "";
    QTest::newRow("body bytes kept as they are")
            << ok + "Content-Length: 7\r\n\r\n1.2\r\n\xff\x01" << QByteArray("1.2\r\n\xff\x01") << "";
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")
                             << QByteArray("abcde") << "";
    QTest::newRow("until close") << ok + "\r\nread until the end" << QByteArray("read until the end") << "";
    QTest::newRow("empty body") << ok + "Content-Length: 0\r\n\r\n" << QByteArray() << "";
    QTest::newRow("shorter than its length") << ok + "Content-Length: 10\r\n\r\nabc" << QByteArray("abc") << "";
    QTest::newRow("100 then 200")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
            << QByteArray("ok") << "";
    QTest::newRow("404") << QByteArray("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope")
                         << QByteArray() << "HTTP/1.0 404 Not Found";
    QTest::newRow("404 without body") << QByteArray("HTTP/1.1 404 Nicht gefunden\r\nContent-Length: 0\r\n\r\n")
                                      << QByteArray() << "HTTP/1.1 404 Nicht gefunden";
    QTest::newRow("301") << QByteArray("HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1/\r\n"
                                       "Content-Length: 0\r\n\r\n")
                         << QByteArray() << "HTTP/1.1 301 Moved Permanently";
    QTest::newRow("200 with Location") << ok + "Location: /elsewhere\r\nContent-Length: 2\r\n\r\nok"
                                       << QByteArray() << "HTTP/1.0 200 OK";
    QTest::newRow("headers cut off") << ok + "Content-Type: text/html\r\n" << QByteArray()
                                     << "Undefined situation";
    QTest::newRow("closed before the status line") << QByteArray() << QByteArray()
                                                   << "Connection Closed Gracefully.";
    QTest::newRow("over-long header line")
            << ok + "X-Long: " + QByteArray(17000, 'a') + "\r\nContent-Length: 2\r\n\r\nok" << QByteArray()
            << "Max line length exceeded.";
    QTest::newRow("header line at the limit")
            << ok + "X-Long: " + QByteArray(16384 - 8, 'a') + "\r\nContent-Length: 2\r\n\r\nok"
            << QByteArray("ok") << "";
}

void TestLobbyClient::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::raw(reply));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    if (failure.isEmpty())
        QCOMPARE(client.LobbyGet(url), body);
    else
        QCOMPARE(failureOf(client, url), failure);
    QVERIFY(!client.isConnected());
}

void TestLobbyClient::keepAliveReusesOneConnection()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok("1", true));
    lobby.enqueue(ScriptedReply::ok("2", true));
    lobby.enqueue(ScriptedReply::ok("3", true));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    QCOMPARE(client.LobbyGet(url), QByteArray("1"));
    QVERIFY(client.isConnected());
    QCOMPARE(client.LobbyGet(url), QByteArray("2"));
    QCOMPARE(lobby.connections(), 1);

    client.LobbyDisconnect();
    QVERIFY(!client.isConnected());
    QCOMPARE(client.LobbyGet(url), QByteArray("3"));
    QCOMPARE(lobby.connections(), 2);
}

void TestLobbyClient::withoutKeepAliveEachRequestConnects()
{
    ScriptedLobby lobby;
    // An HTTP/1.1 reply without "Connection: keep-alive" still closes.
    lobby.setRoute("version.php", ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nv", true));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    client.LobbyGet(url);
    QVERIFY(!client.isConnected());
    client.LobbyGet(url);
    QCOMPARE(lobby.connections(), 2);
}

void TestLobbyClient::cookieIsSentBack()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::raw("HTTP/1.0 200 OK\r\nSet-Cookie: session=abc; Path=/\r\n"
                                     "Content-Length: 0\r\n\r\n"));
    lobby.enqueue(ScriptedReply::ok(""));
    LobbyClient client;
    client.LobbyGet(LobbyEndpoints::publicAddress(lobby.baseUrl()));
    client.LobbyGet(LobbyEndpoints::version(lobby.baseUrl()));
    const QByteArray second = lobby.requests().value(1);
    QVERIFY2(second.startsWith("GET /skarnel/version.php HTTP/1.0\r\nCookie: session=abc\r\n"
                               "Connection: keep-alive\r\n"),
             second.constData());
    QVERIFY(!lobby.requests().value(0).contains("Cookie"));
}

void TestLobbyClient::proxySettingsAreIgnored()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok("direct"));
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()).toLatin1());
    qunsetenv("no_proxy");
    LobbyClient client;
    const QByteArray body = client.LobbyGet(LobbyEndpoints::version(lobby.baseUrl()));
    qunsetenv("http_proxy");
    qputenv("no_proxy", "*");
    QCOMPARE(body, QByteArray("direct"));
}

void TestLobbyClient::connectionRefused()
{
    LobbyClient client;
    const QString url = QStringLiteral("http://127.0.0.1:%1/skarnel/ip.php").arg(unusedLoopbackPort());
    QCOMPARE(failureOf(client, url), QStringLiteral("Socket Error # 10061\r\nConnection refused."));
}

void TestLobbyClient::connectionReset()
{
    ScriptedLobby lobby;
    ScriptedReply reset;
    reset.reset = true;
    lobby.enqueue(reset);
    LobbyClient client;
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())),
             QStringLiteral("Socket Error # 10054\r\nConnection reset by peer."));
}

void TestLobbyClient::readTimeout()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.enqueue(stall);
    // A body that stops arriving half-way counts the same.
    lobby.enqueue(ScriptedReply::raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npart", true));
    LobbyClient client(LobbyTimeouts { 10000ms, 1000ms });
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())), QStringLiteral("Read Timeout"));
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())), QStringLiteral("Read Timeout"));
}

void TestLobbyClient::replyOverTheSizeLimit()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok(QByteArray(LobbyClient::MaxReplyBytes + 1, 'x')));
    lobby.enqueue(ScriptedReply::ok(QByteArray(LobbyClient::MaxReplyBytes, 'x')));
    LobbyClient client;
    const QString url = LobbyEndpoints::gameList(lobby.baseUrl());
    QCOMPARE(failureOf(client, url), QStringLiteral("The lobby's reply is too large (over 8 MiB)."));
    QCOMPARE(client.LobbyGet(url).size(), LobbyClient::MaxReplyBytes);
}

void TestLobbyClient::unresolvableHost()
{
    // A name lookup may only fail inside a network namespace of our own, where
    // no query can leave the machine; ctest runs this case and the next there.
    if (qEnvironmentVariable("SKARNEL_IN_NETNS") != QLatin1String("1"))
        QSKIP("runs only inside its own network namespace (tst_lobbyclient_netns)");
    LobbyClient client;
    QCOMPARE(failureOf(client, "http://no-such-lobby.invalid/skarnel/ip.php"),
             QStringLiteral("Socket Error # 11001\r\nHost not found."));
}

void TestLobbyClient::connectTimeout()
{
    if (qEnvironmentVariable("SKARNEL_IN_NETNS") != QLatin1String("1"))
        QSKIP("runs only inside its own network namespace (tst_lobbyclient_netns)");
    const QString problem = SilentNetwork::setUp();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    LobbyClient client(LobbyTimeouts { 1000ms, 1000ms });
    const QString url = QStringLiteral("http://%1/skarnel/ip.php").arg(SilentNetwork::host(1));
    QCOMPARE(failureOf(client, url), QStringLiteral("Socket Error # 10060\r\nConnection timed out."));
}

void TestLobbyClient::replyReading_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("refusal");
    QTest::addColumn<QString>("gameId");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("refusalText");

    QTest::newRow("acceptance") << "17 0123abcd" << false << "17" << "0123abcd" << "";
    QTest::newRow("two spaces keep the second") << "17 ab cd " << false << "17" << "ab cd " << "";
    QTest::newRow("no space") << "token" << false << "" << "token" << "";
    QTest::newRow("empty") << "" << false << "" << "" << "";
    QTest::newRow("refusal") << "NOT_OK Game is full" << true << "NOT_OK" << "Game is full"
                             << " Game is full";
    QTest::newRow("refusal after other text") << "oops NOT_OKgone NOT_OK" << true << "oops"
                                              << "NOT_OKgone NOT_OK" << "gone NOT_OK";
    QTest::newRow("bare refusal") << "NOT_OK" << true << "" << "NOT_OK" << "";
    QTest::newRow("lower case is no refusal") << "not_ok" << false << "" << "not_ok" << "";
}

void TestLobbyClient::replyReading()
{
    QFETCH(QString, reply);
    QFETCH(bool, refusal);
    QFETCH(QString, gameId);
    QFETCH(QString, token);
    QFETCH(QString, refusalText);
    QCOMPARE(LobbyReply::isRefusal(reply), refusal);
    const LobbyReply::Registration registration = LobbyReply::registration(reply);
    QCOMPARE(registration.gameId, gameId);
    QCOMPARE(registration.token, token);
    QCOMPARE(LobbyReply::refusalText(reply), refusalText);
}

void TestLobbyClient::lobbyBaseUrl()
{
    qunsetenv(LobbyConfig::EnvironmentVariable);
    QCOMPARE(LobbyConfig::baseUrl(""), QString::fromLatin1(LobbyConfig::DefaultBaseUrl));
    QCOMPARE(LobbyConfig::baseUrl("http://lobby.example:81/skarnel/"), "http://lobby.example:81/skarnel/");
    qputenv(LobbyConfig::EnvironmentVariable, "http://10.1.1.1/skarnel/");
    QCOMPARE(LobbyConfig::baseUrl("http://lobby.example:81/skarnel/"), "http://10.1.1.1/skarnel/");
    qunsetenv(LobbyConfig::EnvironmentVariable);
    QCOMPARE(LobbyConfig::projectPageAddress("http://lobby.example:81/skarnel/"), "lobby.example:81/skarnel");
}

QTEST_GUILESS_MAIN(TestLobbyClient)
#include "tst_lobbyclient.moc"
