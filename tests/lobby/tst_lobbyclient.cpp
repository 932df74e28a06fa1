/*
 * Tests the lobby HTTP client and its helpers against a scripted lobby served on the loopback
 * address. Most cases queue replies on a ScriptedLobby, send requests through LobbyClient
 * (directly with get() or through the fetch and fetchBody helpers), then check the bytes the lobby
 * received, the body or the words the user would read for a failure, how many connections were
 * opened or closed, and whether the client is busy or connected. HttpReplyReader is also fed bytes
 * directly, with no socket. LobbyReplyText, LobbyEndpoints and LobbyConfig are checked as plain
 * functions. Two cases run only when an environment variable marks a network namespace of their
 * own.
 */
#include <cerrno>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/UserTexts.h"
#include "lobby/HttpReplyReader.h"
#include "lobby/LobbyClient.h"
#include "lobby/LobbyConfig.h"
#include "lobby/LobbyEndpoints.h"
#include "lobby/LobbyReplyText.h"
#include "lobby/SocketFailure.h"
#include "tests/support/LobbyFetch.h"
#include "tests/support/ScriptedLobby.h"
#include "tests/support/SilentNetwork.h"

using namespace std::chrono_literals;

// Registers ScriptedReply with the meta-type system so hostileReplies_data can use it as a column
// type, which QTest::addColumn requires.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

QByteArray expectedRequest(const QByteArray &target, quint16 port)
{
    return "GET " + target
        + " HTTP/1.0\r\n"
          "Connection: keep-alive\r\n"
          "Content-Type: text/html\r\n"
          "Proxy-Connection: CLOSE\r\n"
          "Host: 127.0.0.1:"
        + QByteArray::number(port)
        + "\r\n"
          "Accept: text/html, */*\r\n"
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
          "\r\n";
}

// The words the user reads for a failure; empty for none.
QString wordsOf(const std::optional<LobbyFailure> &failure)
{
    // An empty string for no failure lets results be compared straight against the empty "failure"
    // cells of the data tables.
    return failure ? UserTexts::lobbyFailure(*failure) : QString();
}

// Returns a marker text rather than an empty string when the request succeeds. A case that
// expected a failure then shows a readable mismatch instead of comparing against nothing.
QString failureOf(LobbyClient &client, const QString &url)
{
    const std::optional<LobbyFailure> failure = fetch(client, url).failure;
    return failure ? wordsOf(failure) : QStringLiteral("(no failure)");
}

// Sends `start` once, then the `repeat` bytes, which the hostile cases use for a lobby that keeps
// sending.
ScriptedReply endless(const QByteArray &start, const QByteArray &repeat)
{
    ScriptedReply reply = ScriptedReply::raw(start);
    reply.repeat = repeat;
    return reply;
}

// "Set-Cookie" lines for `count` cookies named <prefix>0, <prefix>1 … with
// values of `valueSize` bytes.
QByteArray setCookieLines(char prefix, int count, int valueSize = 1)
{
    // Worked example: prefix 'a', count 2 and valueSize 3 give "Set-Cookie: a0=vvv;
    // Path=/\r\nSet-Cookie: a1=vvv; Path=/\r\n". The names differ, so each line counts as a new
    // cookie against the cap.
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "Set-Cookie: " + QByteArray(1, prefix) + QByteArray::number(i) + '='
            + QByteArray(valueSize, 'v') + "; Path=/\r\n";
    return lines;
}

// The cookies a request sends back.
QList<QByteArray> cookiesSent(const QByteArray &request)
{
    // Takes the first "Cookie: " line, drops its eight-byte prefix, trims the trailing CR and
    // splits on ';'. A request without that line gives an empty list. The callers only use the
    // result's size or compare it with an empty list.
    for (const QByteArray &line : request.split('\n')) {
        if (line.startsWith("Cookie: "))
            return line.mid(8).trimmed().split(';');
    }
    return {};
}

} // namespace

// QTest runs each slot once. A slot with a matching _data slot runs once per row that the _data
// slot adds, and QFETCH reads that row's columns.
class TestLobbyClient : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void replies_data();
    void replies();
    // Reuses the socket table, so the same rows check HttpReplyReader on its own.
    void repliesFedByteByByte_data() { replies_data(); }
    void repliesFedByteByByte();
    void keepAliveReusesOneConnection();
    void requestsRunOneAfterAnother();
    void cancelDropsTheRunningRequest();
    void queuePositionsFollowTheSharedLane();
    void eventLoopRunsWhileTheLobbyStalls();
    void keepAliveByEitherHeader_data();
    void keepAliveByEitherHeader();
    void keptConnectionClosedByTheLobby();
    void refusedBodyThatStalls();
    void withoutKeepAliveEachRequestConnects();
    void cookieIsSentBack();
    void proxySettingsAreIgnored();
    void connectionRefused();
    void connectionReset();
    void socketErrorWithoutWordsOfOurOwn();
    void readTimeout();
    void replyOverTheSizeLimit();
    void hostileReplies_data();
    void hostileReplies();
    void cookiesPastTheCap_data();
    void cookiesPastTheCap();
    void ownLaneDoesNotWaitBehindTheQueue();
    void closingTheSharedLaneDoesNotWaitForTheOwnLane();
    void unresolvableHost();
    void connectTimeout();
    void replyTextKeepsTheByteOrderMark();
    void replyReading_data();
    void replyReading();
    void lobbyBaseUrl();
};

// Each row pairs an endpoint built with an empty base with the request target the lobby must see.
// The test puts lobby.baseUrl() in front. The rows fix the escaping rules: spaces become %20,
// booleans become 1 or 0, and empty values stay present as "key=".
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
    QTest::newRow("add, empty description") << LobbyEndpoints::addGame(base, "10.0.0.5", "",
        false) << QByteArray("/skarnel/add_game.php?ip_addr=10.0.0.5&desc=&pass=0");
    // Every character that could end or split the value is escaped, so a description can never add
    // a second "pass" parameter or a fragment.
    QTest::newRow("add, query characters stay inside the value")
        << LobbyEndpoints::addGame(base, "1.2.3.4", "fun&pass=1#x?/+", false)
        << QByteArray(
               "/skarnel/add_game.php?ip_addr=1.2.3.4&desc=fun%26pass%3D1%23x%3F%2F%2B&pass=0");
    // Traced: '%' becomes %25, so a typed "%20" arrives as "%2520"; the backslash becomes %5C, the
    // space %20, and the umlaut its two UTF-8 bytes %C3%A4. The newline in the address is escaped
    // to %0A rather than dropped.
    QTest::newRow("add, typed %20, backslash, umlaut")
        << LobbyEndpoints::addGame(base, "1.2.3.4\n", "a%20b\\c \u00e4", false)
        << QByteArray("/skarnel/add_game.php?ip_addr=1.2.3.4%0A&desc=a%2520b%5Cc%20%C3%A4&pass=0");
    QTest::newRow("refresh") << LobbyEndpoints::refreshGame(base, "17", "ab cd")
                             << QByteArray("/skarnel/refresh_game.php?game_id=17&md5sum=ab%20cd");
    QTest::newRow("remove, empty id and token") << LobbyEndpoints::removeHost(
        base, "", "") << QByteArray("/skarnel/remove_host.php?game_id=&md5sum=");
    QTest::newRow("check") << LobbyEndpoints::checkGame(base, "42")
                           << QByteArray("/skarnel/check_game.php?game_id=42");
    QTest::newRow("stop") << LobbyEndpoints::stopPlaying(base, "0")
                          << QByteArray("/skarnel/stop_playing.php?game_id=0");
    // '+' and '/' in the token are escaped as %2B and %2F, so neither can be read as a space or a
    // path. The port is written in decimal and "proto=tcp" is always appended.
    QTest::newRow("port check") << LobbyEndpoints::checkPort(base, "17", "a+b/c", 65535)
                                << QByteArray("/skarnel/check_port.php?game_id=17&md5sum=a%2Bb%2Fc"
                                              "&port=65535&proto=tcp");
}

// A single "x" reply lets the request complete. Only the first recorded request is compared, byte
// for byte.
void TestLobbyClient::requestBytes()
{
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, target);
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok("x"));
    LobbyClient client;
    fetchBody(client, lobby.baseUrl() + endpoint);
    QCOMPARE(lobby.requests().value(0), expectedRequest(target, lobby.port()));
}

// Rows of raw reply bytes with the body the client must return, or the words of the failure it
// must report. These rows show that only status 200 yields a body; any other final status fails
// with its status line as the text and no body. A 200 that carries a Location header fails the
// same way. A close before the promised length gives what arrived, without a failure.
void TestLobbyClient::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure"); // empty: the body is returned

    const QByteArray ok = "HTTP/1.0 200 OK\r\n";
    QTest::newRow("content length")
        << ok + "Content-Length: 5\r\n\r\nhello" << QByteArray("hello") << "";
    QTest::newRow("body bytes kept as they are")
        << ok + "Content-Length: 7\r\n\r\n1.2\r\n\xff\x01" << QByteArray("1.2\r\n\xff\x01") << "";
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")
                             << QByteArray("abcde") << "";
    QTest::newRow("until close") << ok + "\r\nread until the end"
                                 << QByteArray("read until the end") << "";
    QTest::newRow("empty body") << ok + "Content-Length: 0\r\n\r\n" << QByteArray() << "";
    QTest::newRow("shorter than its length")
        << ok + "Content-Length: 10\r\n\r\nabc" << QByteArray("abc") << "";
    QTest::newRow("100 then 200") << QByteArray(
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
                                  << QByteArray("ok") << "";
    QTest::newRow("404") << QByteArray("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope")
                         << QByteArray() << "HTTP/1.0 404 Not Found";
    QTest::newRow("404 without body")
        << QByteArray("HTTP/1.1 404 Nicht gefunden\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << "HTTP/1.1 404 Nicht gefunden";
    QTest::newRow("301") << QByteArray(
        "HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1/\r\n"
        "Content-Length: 0\r\n\r\n")
                         << QByteArray() << "HTTP/1.1 301 Moved Permanently";
    QTest::newRow("200 with Location") << ok + "Location: /elsewhere\r\nContent-Length: 2\r\n\r\nok"
                                       << QByteArray() << "HTTP/1.0 200 OK";
    QTest::newRow("headers cut off") << ok + "Content-Type: text/html\r\n"
                                     << QByteArray() << "Undefined situation";
    QTest::newRow("closed before the status line")
        << QByteArray() << QByteArray() << "Connection Closed Gracefully.";
    QTest::newRow("over-long header line")
        << ok + "X-Long: " + QByteArray(17000, 'a') + "\r\nContent-Length: 2\r\n\r\nok"
        << QByteArray() << "Max line length exceeded.";
    // "X-Long: " is 8 bytes, so 16384 - 8 'a's make the line exactly 16384 bytes before its CR LF.
    // That is accepted, while the 17000-byte row above is refused.
    QTest::newRow("header line at the limit")
        << ok + "X-Long: " + QByteArray(16384 - 8, 'a') + "\r\nContent-Length: 2\r\n\r\nok"
        << QByteArray("ok") << "";
    QTest::newRow("very long header line")
        << ok + "X-Long: " + QByteArray(120000, 'a') + "\r\nContent-Length: 2\r\n\r\nok"
        << QByteArray() << "Max line length exceeded.";
    QTest::newRow("over-long status line") << "HTTP/1.0 200 " + QByteArray(16384, 'K') + "\r\n\r\n"
                                           << QByteArray() << "Max line length exceeded.";
    // The status code is the second word; anything else is -1 and fails.
    QTest::newRow("code not a number")
        << QByteArray("HTTP/1.0 abc OK\r\nContent-Length: 2\r\n\r\nok") << QByteArray()
        << "HTTP/1.0 abc OK";
    // Only 100 is skipped as an interim reply. Any other code, even one in the 1xx range, is taken
    // as the final status and refused.
    QTest::newRow("informational code other than 100")
        << QByteArray("HTTP/1.0 199 Odd\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << "HTTP/1.0 199 Odd";
    // With no CR LF at all, the whole text received before the close is used as the status line in
    // the failure.
    QTest::newRow("not HTTP at all") << QByteArray("hello world") << QByteArray() << "hello world";
    QTest::newRow("one word") << QByteArray("hello\r\n\r\n") << QByteArray() << "hello";
    // The protocol word is not checked. Only the second word, the code, decides, so "ICY 200" is
    // accepted like "HTTP/1.0 200".
    QTest::newRow("other protocol version with a code")
        << QByteArray("ICY 200 OK\r\nContent-Length: 2\r\n\r\nok") << QByteArray("ok") << "";
    // Headers cut off by the close follow the length rules all the same.
    QTest::newRow("headers cut off, length known") << ok + "Content-Length: 10\r\n"
                                                   << QByteArray() << "";
    QTest::newRow("headers cut off, length zero") << ok + "Content-Length: 0\r\n"
                                                  << QByteArray() << "";
    QTest::newRow("headers cut off, no content")
        << QByteArray("HTTP/1.0 204 No Content\r\n") << QByteArray() << "";
    QTest::newRow("headers cut off, refused")
        << QByteArray("HTTP/1.0 500 Oops\r\nX: y") << QByteArray() << "HTTP/1.0 500 Oops";
    // The UTF-8 byte-order mark is not stripped; the body keeps all five bytes.
    QTest::newRow("byte-order mark kept")
        << ok + "Content-Length: 5\r\n\r\n\xEF\xBB\xBFv1" << QByteArray("\xEF\xBB\xBFv1") << "";
}

// Runs each row through the real client over a socket. Whatever the outcome, the client must be
// left without an open connection.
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
        QCOMPARE(fetchBody(client, url), body);
    else
        QCOMPARE(failureOf(client, url), failure);
    QVERIFY(!client.isConnected());
}

// The same replies arriving one byte at a time, then the close.
void TestLobbyClient::repliesFedByteByByte()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    HttpReplyReader reader;
    for (qsizetype i = 0; i < reply.size(); ++i)
        reader.feed(QByteArrayView(reply).sliced(i, 1));
    reader.closed();
    QVERIFY(reader.isFinished());
    QCOMPARE(wordsOf(reader.failure()), failure);
    QCOMPARE(reader.body(), body);
}

// Three keep-alive replies are queued, and closeConnection() is queued behind the three requests.
// The bodies must come back in request order, over a single connection, and the connection must be
// closed once the client emits idle.
void TestLobbyClient::requestsRunOneAfterAnother()
{
    ScriptedLobby lobby;
    for (const char *body : { "1", "2", "3" })
        lobby.enqueue(ScriptedReply::ok(body, true));
    LobbyClient client;
    QObject context;
    QList<QByteArray> bodies;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    for (int i = 0; i < 3; ++i)
        client.get(url, &context, [&](const LobbyResult &result) { bodies << result.body; });
    client.closeConnection(); // waits its turn behind the three
    QVERIFY(bodies.isEmpty()); // handlers never run inside get()
    // The client counts as busy from the moment a request is queued, before any byte is sent.
    QVERIFY(client.isBusy());
    QSignalSpy idle(&client, &LobbyClient::idle);
    QVERIFY(idle.wait(10000));
    QCOMPARE(bodies, QList<QByteArray>({ "1", "2", "3" }));
    QCOMPARE(lobby.connections(), 1);
    QVERIFY(!client.isConnected());
}

// Waiting until the lobby has recorded the first request makes sure cancel() hits a request
// already on the wire, not one still queued. Cancelling by context object drops it without running
// its handler, and the queued request behind it then goes out and gets "next".
void TestLobbyClient::cancelDropsTheRunningRequest()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.enqueue(stall);
    lobby.enqueue(ScriptedReply::ok("next"));
    LobbyClient client;
    QObject cancelled;
    QObject kept;
    bool cancelledRan = false;
    QByteArray keptBody;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    client.get(url, &cancelled, [&](const LobbyResult &) { cancelledRan = true; });
    client.get(url, &kept, [&](const LobbyResult &result) { keptBody = result.body; });
    QTRY_COMPARE(lobby.requests().size(), 1);
    client.cancel(&cancelled);
    QTRY_COMPARE(keptBody, QByteArray("next"));
    QVERIFY(!cancelledRan);
}

// What the window's status line reads to name the request on the wire and
// the ones waiting behind it.
void TestLobbyClient::queuePositionsFollowTheSharedLane()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.enqueue(stall); // one for each lane, whichever asks first
    lobby.enqueue(stall);
    LobbyClient client;
    QObject first;
    QObject second;
    QObject beside;
    QObject nothing;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    client.get(url, &first, [](const LobbyResult &) {});
    client.get(url, &second, [](const LobbyResult &) {});
    client.get(url, &second, [](const LobbyResult &) {});
    client.get(
        url, &beside, [](const LobbyResult &) {}, LobbyClient::Lane::Own);
    QCOMPARE(client.sharedQueuePosition(&first), 0);
    QCOMPARE(client.sharedQueuePosition(&second), 1);
    QCOMPARE(client.sharedQueuePosition(&beside), -1);
    QCOMPARE(client.sharedQueuePosition(&nothing), -1);
    QTRY_COMPARE(lobby.requests().size(), 2);
    QCOMPARE(client.sharedQueuePosition(&first), 0); // on the wire now
    client.cancel(&first);
    QCOMPARE(client.sharedQueuePosition(&first), -1);
    QCOMPARE(client.sharedQueuePosition(&second), 0);
    client.cancel(&second);
    client.cancel(&beside);
}

void TestLobbyClient::eventLoopRunsWhileTheLobbyStalls()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.enqueue(stall);
    // The timer ticks every 50 ms through the whole wait for the 2 s value, so roughly forty ticks
    // are possible. Requiring five leaves room for slow machines while still catching a blocking
    // client.
    LobbyClient client(LobbyTimeouts { 10000ms, 2000ms });
    QObject context;
    std::optional<LobbyFailure> failure;
    client.get(LobbyEndpoints::version(lobby.baseUrl()), &context,
        [&](const LobbyResult &result) { failure = result.failure; });
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(failure.has_value(), 10000);
    QCOMPARE(wordsOf(failure), QStringLiteral("Read Timeout"));
    // A client that blocked would let the timer tick at most once.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

// Replies made with ok(body, true) let the connection stay open, so two fetches share one
// connection. closeConnection() drops it, which makes the third fetch open a second one.
void TestLobbyClient::keepAliveReusesOneConnection()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok("1", true));
    lobby.enqueue(ScriptedReply::ok("2", true));
    lobby.enqueue(ScriptedReply::ok("3", true));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    QCOMPARE(fetchBody(client, url), QByteArray("1"));
    QVERIFY(client.isConnected());
    QCOMPARE(fetchBody(client, url), QByteArray("2"));
    QCOMPARE(lobby.connections(), 1);

    client.closeConnection();
    QVERIFY(!client.isConnected());
    QCOMPARE(fetchBody(client, url), QByteArray("3"));
    QCOMPARE(lobby.connections(), 2);
}

// Either header may ask for keep-alive. The name is matched in any case and the value with
// surrounding spaces trimmed, but only the bare value "keep-alive" counts, not a list that
// contains it.
void TestLobbyClient::keepAliveByEitherHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Connection") << QByteArray("Connection: keep-alive") << true;
    QTest::newRow("Proxy-Connection alone") << QByteArray("Proxy-Connection: keep-alive") << true;
    QTest::newRow("any case, spaces around")
        << QByteArray("proxy-connection:   Keep-Alive  ") << true;
    QTest::newRow("close") << QByteArray("Connection: close") << false;
    QTest::newRow("other value") << QByteArray("Connection: keep-alive, Upgrade") << false;
}

// The lobby keeps the socket open in every row, so only the client's reading of the header
// decides: one connection when kept, two otherwise.
void TestLobbyClient::keepAliveByEitherHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, kept);
    ScriptedLobby lobby;
    const QByteArray reply = "HTTP/1.0 200 OK\r\n" + header + "\r\nContent-Length: 1\r\n\r\n";
    lobby.enqueue(ScriptedReply::raw(reply + "1", true));
    lobby.enqueue(ScriptedReply::raw(reply + "2", true));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    QCOMPARE(fetchBody(client, url), QByteArray("1"));
    QCOMPARE(client.isConnected(), kept);
    QCOMPARE(fetchBody(client, url), QByteArray("2"));
    QCOMPARE(lobby.connections(), kept ? 1 : 2);
}

// Waiting until the lobby has recorded the close, before the second fetch, makes the client find
// its kept socket already closed. It must then connect again rather than fail.
void TestLobbyClient::keptConnectionClosedByTheLobby()
{
    ScriptedLobby lobby;
    // Asks for keep-alive, then closes all the same: the next request connects anew.
    lobby.enqueue(ScriptedReply::raw(
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\n1"));
    lobby.enqueue(ScriptedReply::ok("2"));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    QCOMPARE(fetchBody(client, url), QByteArray("1"));
    QTRY_COMPARE(lobby.closedConnections(), 1);
    QCOMPARE(fetchBody(client, url), QByteArray("2"));
    QCOMPARE(lobby.connections(), 2);
}

// The client waits for the body a 404 promised, so a body that stops part-way fails as a read
// timeout, not with the status line.
void TestLobbyClient::refusedBodyThatStalls()
{
    ScriptedLobby lobby;
    lobby.enqueue(
        ScriptedReply::raw("HTTP/1.0 404 Not Found\r\nContent-Length: 100\r\n\r\npart", true));
    LobbyClient client(LobbyTimeouts { 10000ms, 10000ms });
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())),
        QStringLiteral("Read Timeout"));
}

// setRoute answers every request for version.php with the same reply, so both fetches are served.
// HTTP/1.1 alone does not make the client keep the connection.
void TestLobbyClient::withoutKeepAliveEachRequestConnects()
{
    ScriptedLobby lobby;
    // An HTTP/1.1 reply without "Connection: keep-alive" still closes.
    lobby.setRoute(
        "version.php", ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nv", true));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    fetchBody(client, url);
    QVERIFY(!client.isConnected());
    fetchBody(client, url);
    QCOMPARE(lobby.connections(), 2);
}

// The cookie from the first reply is sent back as "name=value" only, without its Path attribute,
// on a line of its own placed after the fixed headers. The first request carries no Cookie line.
void TestLobbyClient::cookieIsSentBack()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::raw("HTTP/1.0 200 OK\r\nSet-Cookie: session=abc; Path=/\r\n"
                                     "Content-Length: 0\r\n\r\n"));
    lobby.enqueue(ScriptedReply::ok(""));
    LobbyClient client;
    fetchBody(client, LobbyEndpoints::publicAddress(lobby.baseUrl()));
    fetchBody(client, LobbyEndpoints::version(lobby.baseUrl()));
    const QByteArray second = lobby.requests().value(1);
    // The cookie comes last, after the six fixed headers.
    QCOMPARE(second,
        expectedRequest("/skarnel/version.php", lobby.port()).chopped(2)
            + "Cookie: session=abc\r\n\r\n");
    QVERIFY(!lobby.requests().value(0).contains("Cookie"));
}

// http_proxy points at a loopback port with no listener, so a client that used the proxy would
// fail to connect. The case ends with http_proxy unset and no_proxy set to "*", whatever they were
// before.
void TestLobbyClient::proxySettingsAreIgnored()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok("direct"));
    qputenv(
        "http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()).toLatin1());
    qunsetenv("no_proxy");
    LobbyClient client;
    const QByteArray body = fetchBody(client, LobbyEndpoints::version(lobby.baseUrl()));
    qunsetenv("http_proxy");
    qputenv("no_proxy", "*");
    QCOMPARE(body, QByteArray("direct"));
}

void TestLobbyClient::connectionRefused()
{
    LobbyClient client;
    const QString url
        = QStringLiteral("http://127.0.0.1:%1/skarnel/ip.php").arg(unusedLoopbackPort());
    // Failure words are two lines joined by CR LF: the socket error number first, then its
    // description.
    QCOMPARE(failureOf(client, url), QStringLiteral("Socket Error # 10061\r\nConnection refused."));
}

void TestLobbyClient::connectionReset()
{
    ScriptedLobby lobby;
    ScriptedReply reset;
    // The reset flag makes the scripted lobby reset the connection instead of replying.
    reset.reset = true;
    lobby.enqueue(reset);
    LobbyClient client;
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())),
        QStringLiteral("Socket Error # 10054\r\nConnection reset by peer."));
}

// A socket error the client has no words for reads as the system words it,
// under the number the system gave.
void TestLobbyClient::socketErrorWithoutWordsOfOurOwn()
{
#ifdef Q_OS_WIN
    // The address-not-available code is chosen per platform so the system's own description can be
    // looked up. No socket is opened.
    const long addressNotAvailable = 10049; // WSAEADDRNOTAVAIL
#else
    const long addressNotAvailable = EADDRNOTAVAIL;
#endif
    // The first line must show the number exactly as given. The second must be the system's
    // non-empty text, not a generic unknown-error message.
    const QStringList lines
        = UserTexts::lobbyFailure(windowsSocketFailure(addressNotAvailable)).split("\r\n");
    QCOMPARE(lines.value(0), QStringLiteral("Socket Error # %1").arg(addressNotAvailable));
    QVERIFY(!lines.value(1).isEmpty());
    QVERIFY2(
        !lines.value(1).contains("Unknown error", Qt::CaseInsensitive), qPrintable(lines.value(1)));
}

void TestLobbyClient::readTimeout()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.enqueue(stall);
    // A body that stops arriving half-way counts the same.
    lobby.enqueue(ScriptedReply::raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npart", true));
    // The second timeout value, 1 s, is the one these stalls run into. The first is left at 10 s
    // so it cannot fire first.
    LobbyClient client(LobbyTimeouts { 10000ms, 1000ms });
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())),
        QStringLiteral("Read Timeout"));
    QCOMPARE(failureOf(client, LobbyEndpoints::version(lobby.baseUrl())),
        QStringLiteral("Read Timeout"));
}

// Checks both sides of the limit: one byte over MaxReplyBytes fails with the size text, and
// exactly MaxReplyBytes is returned whole. The second request also shows the client recovers after
// a refusal.
void TestLobbyClient::replyOverTheSizeLimit()
{
    ScriptedLobby lobby;
    lobby.enqueue(ScriptedReply::ok(QByteArray(LobbyClient::MaxReplyBytes + 1, 'x')));
    lobby.enqueue(ScriptedReply::ok(QByteArray(LobbyClient::MaxReplyBytes, 'x')));
    LobbyClient client;
    const QString url = LobbyEndpoints::gameList(lobby.baseUrl());
    QCOMPARE(
        failureOf(client, url), QStringLiteral("The lobby's reply is too large (over 8 MiB)."));
    QCOMPARE(fetchBody(client, url).size(), LobbyClient::MaxReplyBytes);
}

// Each row is a reply that never finishes properly, paired with the words of the failure that must
// end it. The limits are counted across the whole reply.
void TestLobbyClient::hostileReplies_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("failure");

    const QByteArray ok = "HTTP/1.0 200 OK\r\n";
    const QString tooManyLines
        = QStringLiteral("The lobby's reply has too many header lines (over 100).");
    const QString tooLate = QStringLiteral("The lobby took too long to answer.");
    QTest::newRow("Set-Cookie lines without end")
        << endless(ok, "Set-Cookie: session=abc; Path=/\r\n") << tooManyLines;
    // Sixty distinct cookies would pass the cookie cap, but the header block never ends, so the
    // line cap is what stops it.
    QTest::newRow("distinct cookies without end")
        << endless(ok + setCookieLines('a', 60), "Set-Cookie: b=1\r\n") << tooManyLines;
    // Each line is 16007 bytes plus CR LF, under the per-line limit, so only the total can trip.
    // Four lines, about 64 000 bytes, still fit under 64 KiB, and the fifth crosses it.
    QTest::newRow("long header lines without end")
        << endless(ok, "X-Pad: " + QByteArray(16000, 'a') + "\r\n")
        << "The lobby's reply headers are too large (over 64 KiB).";
    // Lines of repeated interim blocks add up toward the same 100-line cap; each new block does
    // not start a fresh count.
    QTest::newRow("interim replies without end")
        << endless({}, "HTTP/1.1 100 Continue\r\n\r\n") << tooManyLines;
    QTest::newRow("trailers without end") << endless(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n", "X-Trailer: x\r\n")
                                          << tooManyLines;
    // A header block that fails sets none of the cookies it named so far.
    QTest::newRow("Set-Cookie then an over-long line") << ScriptedReply::raw(
        ok + "Set-Cookie: session=abc\r\nX-Pad: " + QByteArray(17000, 'a') + "\r\n\r\n")
                                                       << "Max line length exceeded.";
    QTest::newRow("Set-Cookie then a close mid-headers")
        << ScriptedReply::raw(ok + "Set-Cookie: session=abc\r\n") << "Undefined situation";
    // A refused reply is reported with its status line, even though its body keeps arriving in 64
    // KiB pieces without end.
    QTest::newRow("refused reply with a body without end") << endless("HTTP/1.0 500 Oops\r\n\r\n",
        QByteArray(qsizetype { 64 } * 1024, 'x')) << "HTTP/1.0 500 Oops";

    // Each byte comes well within the wait per read, the whole never.
    ScriptedReply drip = ScriptedReply::ok(QByteArray(100, 'x'));
    drip.dripInterval = 100ms;
    QTest::newRow("reply dripping a byte at a time") << drip << tooLate;
    ScriptedReply refusedDrip = endless("HTTP/1.0 404 Not Found\r\n\r\n", "x");
    refusedDrip.dripInterval = 100ms;
    QTest::newRow("refused body dripping without end") << refusedDrip << tooLate;
    ScriptedReply dripTrailers
        = endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", "X\r\n");
    dripTrailers.dripInterval = 100ms;
    QTest::newRow("trailers dripping without end") << dripTrailers << tooLate;
}

// A lobby that sends without end holds neither the request nor memory: the
// request fails with a clear text and nothing of the reply is kept.
void TestLobbyClient::hostileReplies()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, failure);
    ScriptedLobby lobby;
    lobby.enqueue(reply);
    lobby.enqueue(ScriptedReply::ok("next"));
    LobbyClient client(LobbyTimeouts { 2000ms, 1000ms, 3000ms });
    const QString url = LobbyEndpoints::gameList(lobby.baseUrl());
    QCOMPARE(failureOf(client, url), failure);
    QVERIFY(!client.isConnected());
    QCOMPARE(fetchBody(client, url), QByteArray("next"));
    QCOMPARE(cookiesSent(lobby.requests().value(1)), QList<QByteArray>());
}

// Traced rows: 25 plus 25 distinct cookies make 50, which fits. Fifty, then one more, makes the
// second request fail while the first 50 stay. The same 50 names set twice still count 50. Two
// 3000-byte values fit, but a third brings the total near 9000 bytes, over 8 KiB. Fifty-one in a
// single reply fail together, so none are kept.
void TestLobbyClient::cookiesPastTheCap_data()
{
    QTest::addColumn<QByteArray>("first"); // Set-Cookie lines of a first reply
    QTest::addColumn<QByteArray>("second"); // and of a second one
    QTest::addColumn<QString>("failure"); // of the second request
    QTest::addColumn<int>("sentBack"); // cookies a third request carries

    const QString tooMany
        = QStringLiteral("The lobby set too many cookies (over 50, or over 8 KiB).");
    QTest::newRow("fifty fit") << setCookieLines('a', 25) << setCookieLines('b', 25) << "" << 50;
    QTest::newRow("the fifty-first fails, the fifty stay")
        << setCookieLines('a', 50) << setCookieLines('b', 1) << tooMany << 50;
    QTest::newRow("a cookie set again counts once")
        << setCookieLines('a', 50) << setCookieLines('a', 50) << "" << 50;
    QTest::newRow("over 8 KiB together")
        << setCookieLines('a', 2, 3000) << setCookieLines('b', 1, 3000) << tooMany << 2;
    QTest::newRow("one reply past the cap")
        << QByteArray() << setCookieLines('a', 51) << tooMany << 0;
}

// The first reply never passes the cap, so its fetch always succeeds. The third request's Cookie
// line shows which cookies survived the second reply.
void TestLobbyClient::cookiesPastTheCap()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, failure);
    QFETCH(int, sentBack);
    ScriptedLobby lobby;
    for (const QByteArray &cookies : { first, second })
        lobby.enqueue(
            ScriptedReply::raw("HTTP/1.0 200 OK\r\n" + cookies + "Content-Length: 2\r\n\r\nok"));
    lobby.enqueue(ScriptedReply::ok("third"));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    QCOMPARE(fetchBody(client, url), QByteArray("ok"));
    const LobbyResult result = fetch(client, url);
    QCOMPARE(wordsOf(result.failure), failure);
    QCOMPARE(fetchBody(client, url), QByteArray("third"));
    QCOMPARE(cookiesSent(lobby.requests().value(2)).size(), sentBack);
}

// A request on its own lane is sent and answered while the shared lane hangs,
// and its connection is closed after it.
void TestLobbyClient::ownLaneDoesNotWaitBehindTheQueue()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.setRoute("send_list.php", stall);
    lobby.setRoute("refresh_game.php", ScriptedReply::ok("OK", true));
    LobbyClient client;
    QObject context;
    bool listEnded = false;
    QByteArray keepAlive;
    client.get(LobbyEndpoints::gameList(lobby.baseUrl()), &context,
        [&](const LobbyResult &) { listEnded = true; });
    QTRY_COMPARE(lobby.endpoints(), QStringList({ "send_list.php" }));
    client.get(
        LobbyEndpoints::refreshGame(lobby.baseUrl(), "7", "tok"), &context,
        [&](const LobbyResult &result) { keepAlive = result.body; }, LobbyClient::Lane::Own);
    QTRY_COMPARE(keepAlive, QByteArray("OK"));
    QVERIFY(!listEnded);
    QCOMPARE(lobby.connections(), 2);
    QTRY_COMPARE(
        lobby.closedConnections(), 1); // the keep-alive's, though the lobby offered to keep it
    QVERIFY(client.isBusy());

    QSignalSpy idle(&client, &LobbyClient::idle);
    client.cancel(&context);
    QVERIFY(idle.wait(10000));
    QVERIFY(!client.isBusy());
    QVERIFY(!listEnded);
}

// The shared lane's kept connection closes at once, though a keep-alive still
// runs on the own lane, and the client goes idle once that one has ended.
void TestLobbyClient::closingTheSharedLaneDoesNotWaitForTheOwnLane()
{
    ScriptedLobby lobby;
    ScriptedReply stall;
    stall.stall = true;
    lobby.setRoute("version.php", ScriptedReply::ok("1", true));
    lobby.setRoute("refresh_game.php", stall);
    LobbyClient client;
    QCOMPARE(fetchBody(client, LobbyEndpoints::version(lobby.baseUrl())), QByteArray("1"));
    QObject keepAlive;
    client.get(
        LobbyEndpoints::refreshGame(lobby.baseUrl(), "7", "tok"), &keepAlive,
        [](const LobbyResult &) {}, LobbyClient::Lane::Own);
    QTRY_COMPARE(lobby.connections(), 2);

    client.closeConnection();
    QVERIFY(!client.isConnected());
    QTRY_COMPARE(lobby.closedConnections(), 1);
    QSignalSpy idle(&client, &LobbyClient::idle);
    client.cancel(&keepAlive);
    QVERIFY(idle.wait(10000));
    QVERIFY(!client.isBusy());
}

void TestLobbyClient::unresolvableHost()
{
    // A name lookup may only fail inside a network namespace of our own, where
    // no query can leave the machine; ctest runs this case and the next there.
    if (qEnvironmentVariable("SKARNEL_IN_NETNS") != QLatin1String("1"))
        QSKIP("runs only inside its own network namespace (tst_lobbyclient_netns)");
    LobbyClient client;
    // The ".invalid" top-level name is reserved and never resolves, so the lookup must fail with
    // the host-not-found words.
    QCOMPARE(failureOf(client, "http://no-such-lobby.invalid/skarnel/ip.php"),
        QStringLiteral("Socket Error # 11001\r\nHost not found."));
}

void TestLobbyClient::connectTimeout()
{
    if (qEnvironmentVariable("SKARNEL_IN_NETNS") != QLatin1String("1"))
        QSKIP("runs only inside its own network namespace (tst_lobbyclient_netns)");
    // setUp returns an empty string on success, otherwise the words of what went wrong, which are
    // shown if the check fails.
    const QString problem = SilentNetwork::setUp();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The connect to SilentNetwork::host(1) never completes, so the 1 s first timeout value ends
    // it with the timed-out words.
    LobbyClient client(LobbyTimeouts { 1000ms, 1000ms });
    const QString url = QStringLiteral("http://%1/skarnel/ip.php").arg(SilentNetwork::host(1));
    QCOMPARE(
        failureOf(client, url), QStringLiteral("Socket Error # 10060\r\nConnection timed out."));
}

// Rows show the reading rules. A registration splits at the first space: the part before is the
// game id, everything after is the token, untrimmed. With no space, the id is empty and the whole
// text is the token. A refusal is any text that contains upper-case "NOT_OK", and its text is
// whatever follows the first occurrence, leading space included.
void TestLobbyClient::replyReading_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("refusal");
    QTest::addColumn<QString>("gameId");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("refusalText");

    QTest::newRow("acceptance") << "17 0123abcd" << false << "17"
                                << "0123abcd"
                                << "";
    QTest::newRow("two spaces keep the second") << "17 ab cd " << false << "17"
                                                << "ab cd "
                                                << "";
    QTest::newRow("no space") << "token" << false << ""
                              << "token"
                              << "";
    QTest::newRow("empty") << "" << false << ""
                           << ""
                           << "";
    QTest::newRow("refusal") << "NOT_OK Game is full" << true << "NOT_OK"
                             << "Game is full"
                             << " Game is full";
    QTest::newRow("refusal after other text") << "oops NOT_OKgone NOT_OK" << true << "oops"
                                              << "NOT_OKgone NOT_OK"
                                              << "gone NOT_OK";
    QTest::newRow("bare refusal") << "NOT_OK" << true << ""
                                  << "NOT_OK"
                                  << "";
    QTest::newRow("lower case is no refusal") << "not_ok" << false << ""
                                              << "not_ok"
                                              << "";
}

void TestLobbyClient::replyTextKeepsTheByteOrderMark()
{
    // The byte-order mark is decoded to U+FEFF and kept, so it ends up at the front of the game
    // id.
    const QString text = LobbyReplyText::text("\xEF\xBB\xBF"
                                              "17 tok");
    QCOMPARE(text, QString(QChar(0xFEFF)) + "17 tok");
    QCOMPARE(LobbyReplyText::registration(text).gameId, QString(QChar(0xFEFF)) + "17");
}

void TestLobbyClient::replyReading()
{
    QFETCH(QString, reply);
    QFETCH(bool, refusal);
    QFETCH(QString, gameId);
    QFETCH(QString, token);
    QFETCH(QString, refusalText);
    // The three readings are taken from the same text independently; a refusal is still split into
    // an id and a token.
    QCOMPARE(LobbyReplyText::isRefusal(reply), refusal);
    const LobbyReplyText::RegisteredGame registration = LobbyReplyText::registration(reply);
    QCOMPARE(registration.gameId, gameId);
    QCOMPARE(registration.token, token);
    QCOMPARE(LobbyReplyText::refusalText(reply), refusalText);
}

// Unsetting the variable first makes the result independent of the caller's environment. When set,
// the variable overrides the argument, and an empty argument falls back to DefaultBaseUrl. The
// project page address drops the scheme and the trailing slash.
void TestLobbyClient::lobbyBaseUrl()
{
    qunsetenv(LobbyConfig::EnvironmentVariable);
    QCOMPARE(LobbyConfig::baseUrl(""), QString::fromLatin1(LobbyConfig::DefaultBaseUrl));
    QCOMPARE(LobbyConfig::baseUrl("http://lobby.example:81/skarnel/"),
        "http://lobby.example:81/skarnel/");
    qputenv(LobbyConfig::EnvironmentVariable, "http://10.1.1.1/skarnel/");
    QCOMPARE(LobbyConfig::baseUrl("http://lobby.example:81/skarnel/"), "http://10.1.1.1/skarnel/");
    qunsetenv(LobbyConfig::EnvironmentVariable);
    QCOMPARE(LobbyConfig::projectPageAddress("http://lobby.example:81/skarnel/"),
        "lobby.example:81/skarnel");
}

// Runs the tests with a QCoreApplication, with no GUI. The .moc include compiles the Q_OBJECT
// class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLobbyClient)
#include "tst_lobbyclient.moc"
