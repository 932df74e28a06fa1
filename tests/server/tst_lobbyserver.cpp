// The lobby executable, driven through the program's own lobby client over
// real loopback sockets.
#include <memory>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "lobby/LobbyReplyText.h"
#include "tests/server/LobbyServerProcess.h"
#include "tests/support/LobbyFetch.h"

namespace {

// One game as a list reply carries it: five space-separated fields, the last of which, the
// description, may itself hold spaces.
struct Record
{
    QString address;
    QString id;
    QString players;
    QString passFlag;
    QString description;
};

// Helpers cannot use QVERIFY, which returns from the function it stands in;
// this marks the running test failed all the same.
void failTest(const QString &why)
{
    // The failure is reported at this helper's own line, not the caller's, and the caller keeps
    // running, so each helper that calls this decides for itself whether to return.
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

// Reads a list reply by its wire grammar; a record that breaks it fails the test.
QList<Record> parseList(const QByteArray &body)
{
    QList<Record> records;
    // Every record ends in "<BR>", so a well-formed body splits into the records plus one empty
    // piece after the last; an empty body gives a single empty piece and so an empty list.
    QStringList pieces = QString::fromUtf8(body).split(QStringLiteral("<BR>"));
    // Anything after the final "<BR>" is a record cut short or stray bytes, which the grammar does
    // not allow.
    if (!pieces.last().isEmpty())
        failTest("text after the last record: " + pieces.last());
    pieces.removeLast();
    for (const QString &piece : pieces) {
        // Splitting on single spaces turns runs of spaces into empty fields, and the rejoin below
        // restores them exactly: "A 5 1 0  two  spaces " gives A, 5, 1, 0, "", two, "", spaces,
        // "", and fields five on join back to " two  spaces ".
        const QStringList head = piece.split(QLatin1Char(' '));
        if (head.size() < 5) {
            failTest("record with fewer than five fields: " + piece);
            return {};
        }
        Record r { head[0], head[1], head[2], head[3], head.mid(4).join(QLatin1Char(' ')) };
        bool numeric = false;
        // The id must parse as a whole number, while address and player count need only be
        // non-empty; the flag is not checked here.
        r.id.toLongLong(&numeric);
        if (!numeric || r.address.isEmpty() || r.players.isEmpty()) {
            failTest("malformed record: " + piece);
            return {};
        }
        records.append(r);
    }
    return records;
}

// Linear search by id text; if ids repeated, the first match would be returned.
std::optional<Record> findGame(const QList<Record> &records, const QString &id)
{
    for (const Record &r : records) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

} // namespace

class TestLobbyServer final : public QObject
{
    Q_OBJECT

private:
    // Reply bodies are turned into text by the client's own reply helper, as a real caller reads
    // them.
    QString get(const QString &url) { return LobbyReplyText::text(fetchBody(m_client, url)); }
    QList<Record> list(const LobbyServerProcess &server)
    {
        // Each call asks the server again, so it sees every change made so far.
        return parseList(fetchBody(m_client, LobbyEndpoints::gameList(server.baseUrl())));
    }
    // Registers a game without a password at the given address, a fixed one by default, and hands
    // back its id and token. A refusal, or a reply not shaped like "id token", marks the test
    // failed, but registration() is still applied to the reply.
    LobbyReplyText::RegisteredGame host(const LobbyServerProcess &server,
        const QString &description, const QString &address = QStringLiteral("10.0.0.7"))
    {
        const QString reply
            = get(LobbyEndpoints::addGame(server.baseUrl(), address, description, false));
        if (LobbyReplyText::isRefusal(reply) || !m_tokenReply.match(reply).hasMatch())
            failTest("registration refused: " + reply);
        return LobbyReplyText::registration(reply);
    }

    // One client serves every request of the test case.
    LobbyClient m_client;
    LobbyServerProcess m_shared; // lenient limits, for tests that need no setting of their own
    // A successful registration reply: an id with no leading zero, one space, then 32 lowercase
    // hex digits.
    const QRegularExpression m_tokenReply { QStringLiteral("^[1-9][0-9]* [0-9a-f]{32}$") };

private slots:
    void initTestCase()
    {
        // In-memory store, with 0 for the rate and for both the per-address and per-network game
        // limits, the value the "in all" row of registrationLimits also uses to take those two
        // limits out of play. Tests that need a limit start a server of their own.
        QVERIFY2(m_shared.start({ "--db", ":memory:", "--rate", "0", "--max-games-per-address", "0",
                     "--max-games-per-network", "0" }),
            qPrintable(m_shared.error()));
    }

    // Walks one game through its whole life: register, list, join, leave, refresh, withdraw, then
    // the log.
    void everyEndpoint()
    {
        const QString base = m_shared.baseUrl();
        // Over loopback the lobby tells the caller the loopback address.
        QCOMPARE(get(LobbyEndpoints::publicAddress(base)), QStringLiteral("127.0.0.1"));
        QCOMPARE(get(LobbyEndpoints::version(base)), QStringLiteral("SkarnelNet v.1.3"));

        // Registered with the password flag on, so the list must show the flag as 1.
        const QString reply = get(LobbyEndpoints::addGame(
            base, QStringLiteral("192.168.1.20"), "Capture the flag", true));
        QVERIFY2(m_tokenReply.match(reply).hasMatch(), qPrintable(reply));
        const LobbyReplyText::RegisteredGame game = LobbyReplyText::registration(reply);

        auto record = findGame(list(m_shared), game.gameId);
        QVERIFY(record);
        QCOMPARE(record->address, QStringLiteral("192.168.1.20"));
        // The host alone counts as one player from registration on.
        QCOMPARE(record->players, QStringLiteral("1"));
        QCOMPARE(record->passFlag, QStringLiteral("1"));
        QCOMPARE(record->description, QStringLiteral("Capture the flag"));

        // A caller joins once however often it asks, and leaves once; the
        // host never leaves its own count. (Other callers: tst_lobbynodes.)
        QCOMPARE(get(LobbyEndpoints::checkGame(base, game.gameId)), QStringLiteral("OK"));
        // A second check from the same caller is still accepted, but the next line shows it is not
        // counted again.
        QCOMPARE(get(LobbyEndpoints::checkGame(base, game.gameId)), QStringLiteral("OK"));
        QCOMPARE(findGame(list(m_shared), game.gameId)->players, QStringLiteral("2"));
        // Two leaves from the one joined caller take the count back to 1, never below the host.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(get(LobbyEndpoints::stopPlaying(base, game.gameId)), QStringLiteral("OK"));
        QCOMPARE(findGame(list(m_shared), game.gameId)->players, QStringLiteral("1"));

        QCOMPARE(
            get(LobbyEndpoints::refreshGame(base, game.gameId, game.token)), QStringLiteral("OK"));
        QCOMPARE(
            get(LobbyEndpoints::removeHost(base, game.gameId, game.token)), QStringLiteral("OK"));
        // Once withdrawn, the game is gone from the list and a check on it is refused.
        QVERIFY(!findGame(list(m_shared), game.gameId));
        QVERIFY(LobbyReplyText::isRefusal(get(LobbyEndpoints::checkGame(base, game.gameId))));

        // The log shows the request but never the token that owns the game.
        const QByteArray log = m_shared.log();
        QVERIFY(log.contains(
            "/skarnel/refresh_game.php?game_id=" + game.gameId.toUtf8() + "&md5sum=***"));
        QVERIFY(!log.contains(game.token.toUtf8()));
    }

    void versionTitleIsASetting()
    {
        // A server of its own, since the title is given as a start option.
        LobbyServerProcess server;
        QVERIFY2(server.start({ "--db", ":memory:", "--version-title", "SkarnelNet v.2.0 beta" }),
            qPrintable(server.error()));
        QCOMPARE(get(LobbyEndpoints::version(server.baseUrl())),
            QStringLiteral("SkarnelNet v.2.0 beta"));
    }

    // Each row is a raw add_game query, so that missing, empty and malformed parameters can be
    // sent as written, together with the exact refusal expected for it.
    void addGameRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("reply");
        const QString badAddress = QStringLiteral("NOT_OK Invalid address.");
        // The address rows expect only four dot-separated numbers up to 255 to pass; encoded line
        // breaks, spaces, a NUL byte followed by an encoded record end, IPv6 and host names must
        // each be refused before anything reaches the list.
        QTest::newRow("empty address") << "ip_addr=&desc=x&pass=0" << badAddress;
        QTest::newRow("three parts") << "ip_addr=10.0.0&desc=x&pass=0" << badAddress;
        QTest::newRow("octet above 255") << "ip_addr=10.0.0.256&desc=x&pass=0" << badAddress;
        QTest::newRow("host name") << "ip_addr=example.com&desc=x&pass=0" << badAddress;
        QTest::newRow("IPv6") << "ip_addr=%3A%3A1&desc=x&pass=0" << badAddress;
        QTest::newRow("trailing line break")
            << "ip_addr=10.0.0.1%0D%0A&desc=x&pass=0" << badAddress;
        QTest::newRow("space inside") << "ip_addr=10.0.0.1%20x&desc=x&pass=0" << badAddress;
        QTest::newRow("NUL, then a record end")
            << "ip_addr=10.0.0.1%00x%3CBR%3E&desc=x&pass=0" << badAddress;
        QTest::newRow("missing address") << "desc=x&pass=0" << badAddress;
        const QString badFlag = QStringLiteral("NOT_OK Invalid password flag.");
        // A flag of 2, an empty flag and a missing flag each get the flag's own refusal, distinct
        // from the address one.
        QTest::newRow("flag 2") << "ip_addr=10.0.0.1&desc=x&pass=2" << badFlag;
        QTest::newRow("flag empty") << "ip_addr=10.0.0.1&desc=x&pass=" << badFlag;
        QTest::newRow("flag missing") << "ip_addr=10.0.0.1&desc=x" << badFlag;
    }
    void addGameRefusals()
    {
        QFETCH(QString, query);
        QFETCH(QString, reply);
        // The list size is compared before and after, so a refusal that still stored a game would
        // fail.
        const qsizetype before = list(m_shared).size();
        // Concatenated by hand, so the query reaches the server exactly as the row writes it.
        QCOMPARE(get(m_shared.baseUrl() + "add_game.php?" + query), reply);
        QCOMPARE(list(m_shared).size(), before);
    }

    // Rows hold placeholders, since the real tokens exist only once the test has registered its
    // games; the test body swaps them for values derived from those tokens.
    void ownershipToken_data()
    {
        QTest::addColumn<QString>("wrongToken");
        QTest::newRow("empty") << QString();
        // A token of the expected length and alphabet that no game was given.
        QTest::newRow("all zeros") << QString(32, QLatin1Char('0'));
        QTest::newRow("one character short") << QStringLiteral("SHORT");
        QTest::newRow("one character more") << QStringLiteral("LONG");
        QTest::newRow("upper case") << QStringLiteral("UPPER");
        QTest::newRow("another game's") << QStringLiteral("OTHER");
    }
    void ownershipToken()
    {
        QFETCH(QString, wrongToken);
        const QString base = m_shared.baseUrl();
        const LobbyReplyText::RegisteredGame game = host(m_shared, "mine");
        // A second game per row makes "another game's" token a real, valid token that belongs to
        // someone else.
        const LobbyReplyText::RegisteredGame other = host(m_shared, "theirs");
        if (wrongToken == "SHORT")
            wrongToken = game.token.chopped(1);
        else if (wrongToken == "LONG")
            wrongToken = game.token + "0";
        else if (wrongToken == "UPPER")
            wrongToken = game.token.toUpper() == game.token ? QString() : game.token.toUpper();
        else if (wrongToken == "OTHER")
            wrongToken = other.token;

        const QString refusal = QStringLiteral("NOT_OK Wrong token.");
        // Both owner-only endpoints must refuse, and the game must still be listed afterwards.
        QCOMPARE(get(LobbyEndpoints::removeHost(base, game.gameId, wrongToken)), refusal);
        QCOMPARE(get(LobbyEndpoints::refreshGame(base, game.gameId, wrongToken)), refusal);
        QVERIFY(findGame(list(m_shared), game.gameId));
        // The rightful owner still can.
        QCOMPARE(
            get(LobbyEndpoints::removeHost(base, game.gameId, game.token)), QStringLiteral("OK"));
        // Both games are withdrawn, so the shared server's list does not grow from row to row.
        QCOMPARE(
            get(LobbyEndpoints::removeHost(base, other.gameId, other.token)), QStringLiteral("OK"));
    }

    // Ids that cannot name a game: never issued, zero, negative, empty, not a number, and a number
    // too large for 64 bits.
    void unknownGame_data()
    {
        QTest::addColumn<QString>("gameId");
        QTest::newRow("never issued") << QStringLiteral("987654321");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("empty") << QString();
        QTest::newRow("not a number") << QStringLiteral("1 OR 1=1");
        QTest::newRow("huge") << QStringLiteral("99999999999999999999999");
    }
    void unknownGame()
    {
        QFETCH(QString, gameId);
        const QString base = m_shared.baseUrl();
        const QString reply = get(LobbyEndpoints::checkGame(base, gameId));
        QVERIFY(LobbyReplyText::isRefusal(reply));
        // Compared with its leading space: the text after the refusal marker, as the full replies
        // of the other endpoints below show.
        QCOMPARE(LobbyReplyText::refusalText(reply), QStringLiteral(" Game not found."));
        // A 32-character token, the length the lobby hands out, so the reply is expected to be
        // about the game rather than the token.
        for (const QString &url : { LobbyEndpoints::stopPlaying(base, gameId),
                 LobbyEndpoints::refreshGame(base, gameId, QString(32, 'a')),
                 LobbyEndpoints::removeHost(base, gameId, QString(32, 'a')) })
            QCOMPARE(get(url), QStringLiteral("NOT_OK Game not found."));
    }

    void hostileDescriptions_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("listed");
        const QString fifty(50, QLatin1Char('x'));
        // Record ends are removed whatever their case, and again when a removal forms a new one
        // ("a<B<BR>R>b" gives "ab"); control characters are removed first, so "a<B\nR>b" also
        // gives "ab"; the result is then cut to 50 characters.
        QTest::newRow("record end") << "a<BR>b"
                                    << "ab";
        QTest::newRow("record end, lower case") << "a<br>b"
                                                << "ab";
        QTest::newRow("record end, mixed case") << "<bR>x<Br>"
                                                << "x";
        QTest::newRow("record end formed by a removal") << "a<B<BR>R>b"
                                                        << "ab";
        QTest::newRow("record end split by a control") << "a<B\nR>b"
                                                       << "ab";
        QTest::newRow("only record ends") << "<BR><BR>"
                                          << "";
        QTest::newRow("CR LF") << "line one\r\nline two"
                               << "line oneline two";
        QTest::newRow("tab, NUL and DEL")
            << QString("a\tb") + QChar(0) + "c" + QChar(0x7f) << "abc";
        QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b"
                                        << "ab";
        QTest::newRow("60 characters") << QString(60, QLatin1Char('x')) << fifty;
        // The cut comes after removal: "<BR>" plus 60 letters leaves 60, cut to 50.
        QTest::newRow("cut after removal") << "<BR>" + QString(60, QLatin1Char('x')) << fifty;
        // The limit counts characters, not UTF-8 bytes: 60 two-byte letters keep 50 letters.
        QTest::newRow("60 letters outside ASCII")
            << QString(60, QChar(0xFC)) << QString(50, QChar(0xFC));
        const char32_t smile = 0x1F600;
        QString smiles;
        for (int i = 0; i < 51; ++i)
            smiles += QString::fromUcs4(&smile, 1);
        // 51 emoji are 102 UTF-16 units; left(100) keeps 50 whole emoji, so the limit counts code
        // points and never splits a surrogate pair.
        QTest::newRow("characters beyond the BMP") << smiles << smiles.left(100);
        // Percent signs and query punctuation must come back exactly as typed, neither decoded a
        // second time nor read as further parameters.
        QTest::newRow("percent sequences") << "100%20%25%zz%"
                                           << "100%20%25%zz%";
        QTest::newRow("query characters") << "a&pass=1&desc=#x+y"
                                          << "a&pass=1&desc=#x+y";
        QTest::newRow("spaces kept") << " two  spaces "
                                     << " two  spaces ";
    }
    void hostileDescriptions()
    {
        QFETCH(QString, description);
        QFETCH(QString, listed);
        const LobbyReplyText::RegisteredGame game = host(m_shared, description);
        QVERIFY(!game.gameId.isEmpty());

        // The raw body is kept for the checks, and the game is withdrawn straight after.
        const QByteArray body = fetchBody(m_client, LobbyEndpoints::gameList(m_shared.baseUrl()));
        // Withdrawn before any check, so a failing row leaves the next ones a clean list.
        QCOMPARE(get(LobbyEndpoints::removeHost(m_shared.baseUrl(), game.gameId, game.token)),
            QStringLiteral("OK"));
        const QList<Record> records = parseList(body);
        // One record per "<BR>" in the raw body; a description that smuggled a record end in would
        // add a piece.
        QCOMPARE(records.size(), int(body.count("<BR>")));
        const auto record = findGame(records, game.gameId);
        QVERIFY(record);
        QCOMPARE(record->description, listed);
        // Address and flag unchanged show that the description spilled into no other field or
        // parameter.
        QCOMPARE(record->address, QStringLiteral("10.0.0.7"));
        QCOMPARE(record->passFlag, QStringLiteral("0"));
    }

    void expiry()
    {
        LobbyServerProcess server;
        // Expiry 1, the smallest value, since 0 is refused at start.
        QVERIFY2(server.start({ "--db", ":memory:", "--expiry", "1" }), qPrintable(server.error()));
        const LobbyReplyText::RegisteredGame game = host(server, "short-lived");
        QVERIFY(!game.gameId.isEmpty());
        // Retried for up to 10 seconds until the expired game leaves the list.
        QTRY_VERIFY_WITH_TIMEOUT(list(server).isEmpty(), 10000);
        QCOMPARE(get(LobbyEndpoints::checkGame(server.baseUrl(), game.gameId)),
            QStringLiteral("NOT_OK Game not found."));
        // A late keep-alive does not bring a lapsed game back.
        QCOMPARE(get(LobbyEndpoints::refreshGame(server.baseUrl(), game.gameId, game.token)),
            QStringLiteral("NOT_OK Game not found."));
    }

    void registrationLimits_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("refusal");
        // Each row sets one limit to 2 and gives the refusal expected for the third game; the "in
        // all" row sets the per-address and per-network limits to 0, so only the total can refuse.
        QTest::newRow("per caller address") << QStringList { "--max-games-per-address",
            "2" } << QStringLiteral("NOT_OK Too many games from your address.");
        QTest::newRow("in all") << QStringList { "--max-games", "2", "--max-games-per-address", "0",
            "--max-games-per-network", "0" }
                                << QStringLiteral("NOT_OK The lobby is full.");
    }
    void registrationLimits()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, refusal);
        LobbyServerProcess server;
        QVERIFY2(server.start(QStringList { "--db", ":memory:", "--rate", "0" } + options),
            qPrintable(server.error()));
        // The first game is kept so that withdrawing it can free a place later.
        const LobbyReplyText::RegisteredGame first = host(server, "one");
        QVERIFY(!host(server, "two").gameId.isEmpty());
        const QString addUrl
            = LobbyEndpoints::addGame(server.baseUrl(), "10.0.0.7", "three", false);
        // The third registration is refused, and the list still holds two games.
        QCOMPARE(get(addUrl), refusal);
        QCOMPARE(list(server).size(), 2);
        // A withdrawn game frees its place.
        get(LobbyEndpoints::removeHost(server.baseUrl(), first.gameId, first.token));
        // The same registration now succeeds, which shows the withdrawal above took effect.
        QVERIFY(m_tokenReply.match(get(addUrl)).hasMatch());
    }

    void requestRate()
    {
        LobbyServerProcess server;
        // A burst of 3 lets three requests through at once, and the refill at the rate of 0.5 is
        // not expected in time for a fourth; the per-address game limit is off, so only the rate
        // can refuse.
        QVERIFY2(server.start({ "--db", ":memory:", "--rate", "0.5", "--burst", "3",
                     "--max-games-per-address", "0" }),
            qPrintable(server.error()));
        const QString addUrl = LobbyEndpoints::addGame(server.baseUrl(), "10.0.0.7", "x", false);
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_tokenReply.match(get(addUrl)).hasMatch());
        QCOMPARE(get(addUrl), QStringLiteral("NOT_OK Too many requests."));
        // Endpoints without a refusal of their own answer with a status.
        const QString limited
            = fetch(m_client, LobbyEndpoints::gameList(server.baseUrl()))
                  .failure.value_or(LobbyFailure { LobbyFailure::Kind::Transport, 0, "(served)" })
                  .detail;
        QVERIFY2(limited.startsWith("HTTP/1.1 429 "), qPrintable(limited));
    }

    void queryLength()
    {
        LobbyServerProcess server;
        // Queries longer than 80 characters are to be refused.
        QVERIFY2(server.start({ "--db", ":memory:", "--max-query-length", "80" }),
            qPrintable(server.error()));
        const QString longText(100, QLatin1Char('x'));
        // A 100-character description alone takes the add_game query past 80.
        QCOMPARE(get(LobbyEndpoints::addGame(server.baseUrl(), "10.0.0.7", longText, false)),
            QStringLiteral("NOT_OK Request too long."));
        const QString tooLong
            = fetch(m_client, server.baseUrl() + "ip.php?" + longText)
                  .failure.value_or(LobbyFailure { LobbyFailure::Kind::Transport, 0, "(served)" })
                  .detail;
        QVERIFY2(tooLong.startsWith("HTTP/1.1 414 "), qPrintable(tooLong));
        // The refused registration stored nothing.
        QVERIFY(list(server).isEmpty());
    }

    void survivesRestart_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::newRow("SIGKILL") << true;
        QTest::newRow("SIGTERM") << false;
    }
    void survivesRestart()
    {
        QFETCH(bool, crash);
        QTemporaryDir dir;
        // A database file in a temporary folder, so the second process opens what the first one
        // wrote.
        const QStringList options { "--db", dir.filePath("lobby.db"), "--rate", "0" };
        auto server = std::make_unique<LobbyServerProcess>();
        QVERIFY2(server->start(options), qPrintable(server->error()));
        const LobbyReplyText::RegisteredGame kept = host(*server, "kept game", "10.0.0.1");
        const LobbyReplyText::RegisteredGame joined = host(*server, "joined game", "10.0.0.2");
        const LobbyReplyText::RegisteredGame withdrawn = host(*server, "withdrawn", "10.0.0.3");
        get(LobbyEndpoints::checkGame(server->baseUrl(), joined.gameId));
        get(LobbyEndpoints::removeHost(server->baseUrl(), withdrawn.gameId, withdrawn.token));
        // A byte-for-byte snapshot of the list before the stop.
        const QByteArray before = fetchBody(m_client, LobbyEndpoints::gameList(server->baseUrl()));

        // The crash row gives the lobby no chance to finish its work, so only what was already
        // written can survive; the other row takes the orderly stop.
        if (crash)
            server->kill();
        else
            QVERIFY(server->terminate()); // a clean stop ends with exit code 0
        // Reassigning the pointer destroys the stopped server's object; the new one opens the same
        // file with the same options.
        server = std::make_unique<LobbyServerProcess>();
        QVERIFY2(server->start(options), qPrintable(server->error()));

        // The restarted lobby lists exactly the same bytes, player counts included.
        QCOMPARE(fetchBody(m_client, LobbyEndpoints::gameList(server->baseUrl())), before);
        // Two games survive, the kept and the joined one; the withdrawn one stays withdrawn.
        QCOMPARE(parseList(before).size(), 2);
        QCOMPARE(get(LobbyEndpoints::refreshGame(server->baseUrl(), kept.gameId, kept.token)),
            QStringLiteral("OK"));
        // Tokens survive too, each still bound to its own game.
        QCOMPARE(get(LobbyEndpoints::refreshGame(server->baseUrl(), kept.gameId, joined.token)),
            QStringLiteral("NOT_OK Wrong token."));
        // Ids are never handed out twice, not even the withdrawn newest one.
        const LobbyReplyText::RegisteredGame next = host(*server, "next");
        // Compared as numbers, since ids are decimal text.
        QVERIFY(next.gameId.toLongLong() > withdrawn.gameId.toLongLong());
    }

    // A database the lobby cannot write is refused at start, with a message
    // that names it, rather than when the first host registers. Root may
    // write any file, so the folder is made read-only by a read-only bind
    // mount in a mount namespace of the test's own.
    void readOnlyDatabaseIsRefusedAtStart_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("existing database") << true;
        QTest::newRow("database not created yet") << false;
    }
    void readOnlyDatabaseIsRefusedAtStart()
    {
        QFETCH(bool, fileExists);
        QTemporaryDir dir;
        const QString path = dir.filePath("lobby.db");
        // For this row the lobby creates the file and then stops cleanly, so a real database
        // exists before the read-only start.
        if (fileExists) {
            LobbyServerProcess server;
            QVERIFY2(server.start({ "--db", path }), qPrintable(server.error()));
            QVERIFY(server.terminate());
        }
        QProcess lobby;
        // In a new user and mount namespace, with the user mapped to root, the shell binds the
        // folder onto itself and remounts that bind read-only, a change seen only inside the
        // namespace. $1 is the folder and $2 the lobby executable; the "sh" before them fills $0.
        // exec makes the lobby the process waited on.
        lobby.start(QStringLiteral("unshare"),
            { "--map-root-user", "--mount", "sh", "-c",
                // One script in two lines.
                "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 99\n" // NOLINT(bugprone-suspicious-missing-comma)
                "exec \"$2\" --port 0 --db \"$1/lobby.db\"",
                "sh", dir.path(), QStringLiteral(SKARNEL_LOBBY_EXECUTABLE) });
        QVERIFY(lobby.waitForFinished(20000));
        const QByteArray errors = lobby.readAllStandardError();
        // Exit code 99 means the mounts failed, and a message from unshare itself means no
        // namespace was made; in either case the lobby never ran, so the row is skipped.
        if (lobby.exitCode() == 99 || errors.startsWith("unshare:"))
            QSKIP(qPrintable("no mount namespace here: " + QString::fromUtf8(errors)));
        // This test expects exit code 1 here, unlike the 2 the bad-option rows expect.
        QCOMPARE(lobby.exitCode(), 1);
        QVERIFY2(errors.startsWith("error: cannot "), errors.constData());
        QVERIFY2(errors.contains(path.toUtf8()), errors.constData());
        // Only for an existing file must the message also say read-only.
        if (fileExists)
            QVERIFY2(errors.contains("read-only"), errors.constData());
        QVERIFY(lobby.readAllStandardOutput().isEmpty()); // never listened
    }

    // What an operator got wrong is named, and the lobby never listens.
    // "@dir" stands for a folder of the test's own.
    void badStartIsRefusedByName_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("banFileText");
        QTest::addColumn<QByteArray>("error");
        // Each row gives options to add, text for a ban file (empty means no file is written), and
        // a fragment the error output must contain.
        QTest::newRow("port not a number") << QStringList { "--port", "80x" } << QByteArray()
                                           << QByteArray("invalid value for --port: \"80x\"");
        QTest::newRow("port out of range")
            << QStringList { "--port", "70000" } << QByteArray() << QByteArray("--port: \"70000\"");
        QTest::newRow("expiry zero") << QStringList { "--expiry", "0" } << QByteArray()
                                     << QByteArray("invalid value for --expiry: \"0\"");
        QTest::newRow("later option") << QStringList { "--unlist-hold", "-1" } << QByteArray()
                                      << QByteArray("--unlist-hold: \"-1\"");
        QTest::newRow("ban file missing")
            << QStringList { "--ban-file", "@dir/none" } << QByteArray()
            << QByteArray("bans: cannot read @dir/none: No such file or directory; not started");
        QTest::newRow("ban file is a folder")
            << QStringList { "--ban-file", "@dir" } << QByteArray()
            << QByteArray("bans: cannot read @dir: Is a directory; not started");
        QTest::newRow("ban file with a bad line")
            << QStringList { "--ban-file", "@dir/bans" } << QByteArray("192.0.2.1\nlobby.example\n")
            << QByteArray("line 2: not an address or address/prefix: lobby.example; not started");
    }
    void badStartIsRefusedByName()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, banFileText);
        QFETCH(QByteArray, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (!banFileText.isEmpty()) {
            QFile bans(dir.filePath("bans"));
            QVERIFY(
                bans.open(QIODevice::WriteOnly) && bans.write(banFileText) == banFileText.size());
        }
        // "@dir" is replaced in the options and in the expected message alike, so both name the
        // real temporary folder.
        options.replaceInStrings(QStringLiteral("@dir"), dir.path());
        error.replace("@dir", dir.path().toUtf8());

        QProcess lobby;
        lobby.start(QStringLiteral(SKARNEL_LOBBY_EXECUTABLE),
            QStringList { "--port", "0", "--db", ":memory:" } + options);
        const bool ended = lobby.waitForFinished(20000);
        const QByteArray errors = lobby.readAllStandardError();
        // A lobby that did start is killed rather than left running after the test.
        if (!ended)
            lobby.kill();
        QVERIFY2(ended, "still running; stderr: " + errors);
        // Every bad-start row expects exit code 2.
        QCOMPARE(lobby.exitCode(), 2);
        QVERIFY2(errors.contains(error), errors.constData());
        QVERIFY2(!errors.contains("in force"), errors.constData());
        QVERIFY(lobby.readAllStandardOutput().isEmpty()); // never listened
    }
};

QTEST_GUILESS_MAIN(TestLobbyServer)
#include "tst_lobbyserver.moc"
