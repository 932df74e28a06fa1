// The lobby as its operators see it, on the real executable over loopback,
// on each store: the public page, the JSON list, health, metrics, the ban
// file reread on SIGHUP, and unlisting a game.

#include <csignal>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/server/LobbyServerProcess.h"
#include "tests/server/RawHttp.h"
#include "tests/server/RedisServerProcess.h"

namespace {

// A lobby on the row's store, without request rates so that the tests'
// bursts from one address are never refused; Redis is private to the test.
struct Lobby
{
    // Null on the SQLite rows; on the Redis rows it owns the lobby's private server. It is
    // declared before process, so it is destroyed after it and the lobby never outlives its store.
    std::unique_ptr<RedisServerProcess> redis;
    LobbyServerProcess process;

    // The port of the running lobby. Every helper below takes it, since RawHttp addresses the
    // lobby by port alone.
    quint16 port() const { return process.port(); }
};

// Starts the lobby, and for a Redis row first its own Redis, which needs no flush because nothing
// else uses it. On either failure it logs the process's error and returns false, so callers wrap
// it in QVERIFY. The caller's options come last, after the store and the two zero rates.
bool startLobby(Lobby &lobby, bool onRedis, const QStringList &options)
{
    // The default store is SQLite in memory, so each lobby starts empty and leaves nothing behind.
    QStringList store { QStringLiteral("--db"), QStringLiteral(":memory:") };
    if (onRedis) {
        lobby.redis = std::make_unique<RedisServerProcess>();
        if (!lobby.redis->start()) {
            qWarning("%s", qPrintable(lobby.redis->error()));
            return false;
        }
        // Replaces the SQLite options entirely, so a Redis row never passes --db.
        store = QStringList { QStringLiteral("--redis"), lobby.redis->socketPath() };
    }
    // Both --rate and --network-rate are 0, so bursts from one address in these tests are never
    // refused. viewsCountAgainstTheRate starts its own process because it needs a rate.
    if (!lobby.process.start(
            store + QStringList { "--rate", "0", "--network-rate", "0" } + options)) {
        qWarning("%s", qPrintable(lobby.process.error()));
        return false;
    }
    return true;
}

// Registers a game under the caller's own address; "<id> <token>" or a refusal.
QByteArray addGame(quint16 port, const char *from, const QByteArray &description)
{
    // The caller's own address is both the declared ip_addr and the connection's source. The
    // description is percent-encoded so spaces, quotes, ampersands and angle brackets reach the
    // lobby whole rather than splitting the query string. The body comes back unparsed: either an
    // id and token, or a refusal.
    return RawHttp::lobby(port,
        "add_game.php?ip_addr=" + QByteArray(from) + "&desc=" + description.toPercentEncoding()
            + "&pass=0",
        from)
        .body;
}

QByteArray idOf(const QByteArray &registration)
{
    // Takes the text before the first space. For example, "17 <token>" gives "17", a refusal such
    // as "NOT_OK Cheating." gives "NOT_OK", and an empty body gives an empty id. That is why
    // callers check for isEmpty or startsWith("NOT_OK").
    return registration.split(' ').value(0);
}

// The extra string is appended as it is after the game id, so it must carry its own leading '&',
// as in "&md5sum=" + token. Only the body is returned, not the status.
QByteArray lobbyCall(quint16 port, const QByteArray &endpoint, const QByteArray &gameId,
    const char *from, const QByteArray &extra = {})
{
    return RawHttp::lobby(port, endpoint + "?game_id=" + gameId + extra, from).body;
}

// The value of one series in a metrics text ("name" or "name{labels}"); nothing when absent.
std::optional<double> metric(const QByteArray &text, const QByteArray &series)
{
    for (const QByteArray &line : text.split('\n')) {
        // Matching on the name followed by a space means "skarnel_games" finds the line
        // "skarnel_games 1" but not "skarnel_games_total 3" or any labelled series. A labelled
        // series has to be given in full, labels included.
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1).toDouble();
    }
    // Absent and zero stay distinct, so a test can require that a series is missing, as the outage
    // check does with !metric(...).
    return std::nullopt;
}

double metricOr0(const QByteArray &text, const QByteArray &series)
{
    // A counter that first appears between two scrapes counts from zero, so differences still work
    // for it.
    return metric(text, series).value_or(0);
}

QByteArray scrape(quint16 port)
{
    // Scrapes from RawHttp's default caller. The tests that scrape pass --metrics-from for that
    // caller; any other address gets 403.
    return RawHttp::get(port, "/metrics").body;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // Truncates any previous contents and succeeds only if every byte was written. The QFile
    // closes when the function returns, so the text is on disk before the test sends SIGHUP.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

// Qt runs the private slots in declaration order. A slot with a _data twin runs once per row of
// that table.
class TestLobbyOperator final : public QObject
{
    Q_OBJECT

private:
    // The one data table shared by the store-independent tests: one row per store, with the bool
    // column "redis" read by QFETCH.
    static void storeRows()
    {
        QTest::addColumn<bool>("redis");
        QTest::newRow("sqlite") << false;
        QTest::newRow("redis") << true;
    }

private slots:
    void pageAndJsonShowTheGames_data() { storeRows(); }
    // Renders three games and checks the HTML page and the JSON list for counts, order, escaping
    // and caching.
    void pageAndJsonShowTheGames()
    {
        QFETCH(bool, redis);
        Lobby lobby;
        QVERIFY(startLobby(lobby, redis, {}));
        const quint16 port = lobby.port();

        // Each game comes from a different caller, so each starts with one player: the host.
        const QByteArray quiet = idOf(addGame(port, "127.0.0.2", "Quiet one"));
        // Tags, an event attribute, double quotes, an ampersand and single quotes, so every
        // escaping case shows up in one string.
        const QByteArray hostile = "<b onclick=\"x\">Busy</b> & 'co'";
        const QByteArray busy = idOf(addGame(port, "127.0.0.3", hostile));
        const QByteArray later = idOf(addGame(port, "127.0.0.4", "Later one"));
        QVERIFY(!quiet.isEmpty() && !busy.isEmpty() && !later.isEmpty());
        // Two joins bring the busy game to 3 players. The lobby then holds 1 + 3 + 1 = 5 players
        // in 3 games, the total the page must state.
        QCOMPARE(lobbyCall(port, "check_game.php", busy, "127.0.0.5"), QByteArray("OK"));
        QCOMPARE(lobbyCall(port, "check_game.php", busy, "127.0.0.6"), QByteArray("OK"));

        const RawHttp::Reply page = RawHttp::get(port, "/");
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("Content-Type").startsWith("text/html"));
        const QByteArray policy = page.header("Content-Security-Policy");
        // Without any script-src, default-src 'none' also forbids scripts, and frame-ancestors
        // 'none' forbids embedding the page in a frame.
        QVERIFY2(policy.contains("default-src 'none'") && policy.contains("frame-ancestors 'none'")
                && !policy.contains("script-src"),
            policy.constData());
        QVERIFY(page.body.contains("3 open games, 5 players"));
        // Angle brackets, double quotes and the ampersand are escaped, while the single quotes
        // remain as typed.
        QVERIFY(page.body.contains("&lt;b onclick=&quot;x&quot;&gt;Busy&lt;/b&gt; &amp; 'co'"));
        QVERIFY(!page.body.contains("<b onclick"));
        // Most players first, then the oldest.
        const qsizetype busyAt = page.body.indexOf("Busy");
        // The busy game has 3 players and comes first. The other two have one player each, so the
        // older, "Quiet one", comes before "Later one". Requiring busyAt > 0 also proves "Busy"
        // was found, since indexOf gives -1 otherwise.
        const qsizetype quietAt = page.body.indexOf("Quiet one");
        const qsizetype laterAt = page.body.indexOf("Later one");
        QVERIFY(busyAt > 0 && busyAt < quietAt && quietAt < laterAt);
        // The /skarnel/ path serves the very same bytes as the root page.
        QCOMPARE(RawHttp::get(port, "/skarnel/").body, page.body);

        const RawHttp::Reply json = RawHttp::get(port, "/skarnel/games.json");
        QCOMPARE(json.status, 200);
        QCOMPARE(json.header("Content-Type"), QByteArray("application/json"));
        // The one-second cache lifetime matches how often the views are rendered.
        QVERIFY(json.header("Cache-Control").contains("max-age=1"));
        QJsonParseError error {};
        const QJsonObject root = QJsonDocument::fromJson(json.body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The generated time is UTC to the second, with a trailing Z.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(root.value("generated").toString())
                    .hasMatch());
        const QJsonArray games = root.value("games").toArray();
        QCOMPARE(games.size(), 3);
        // Unlike the page, the JSON keeps registration order, so its second entry is the busy
        // game, registered second.
        const QJsonObject second = games.at(1).toObject();
        QCOMPARE(second.value("id").toInteger(), busy.toLongLong());
        QCOMPARE(second.value("address").toString(), QStringLiteral("127.0.0.3"));
        QCOMPARE(second.value("players").toInt(), 3);
        // The defaults passed to toBool(true) and toInteger(-1) below make a missing field fail
        // the check instead of passing as the expected value.
        QCOMPARE(second.value("password").toBool(true), false);
        QCOMPARE(second.value("description").toString(), QString::fromUtf8(hostile));
        QVERIFY(second.value("age_seconds").toInteger(-1) >= 0);

        // Rendered once per change: a second later the page still shows the
        // time it was made, until the list changes.
        const QString generated = root.value("generated").toString();
        // Polls until the JSON carries a newer generated time. The page fetched afterwards must
        // still equal the first copy byte for byte, because no game changed in between.
        QTRY_VERIFY_WITH_TIMEOUT(
            QJsonDocument::fromJson(RawHttp::get(port, "/skarnel/games.json").body)
                    .object()
                    .value("generated")
                    .toString()
                != generated,
            10000);
        QCOMPARE(RawHttp::get(port, "/").body, page.body);
        // One joiner leaves, so the total drops from 5 players to 4 once a new copy is rendered.
        QCOMPARE(lobbyCall(port, "stop_playing.php", busy, "127.0.0.6"), QByteArray("OK"));
        // At most a second later.
        QTRY_VERIFY_WITH_TIMEOUT(
            RawHttp::get(port, "/").body.contains("3 open games, 4 players"), 10000);
    }

    // Changes as fast as the lobby takes them, each followed by a read of the
    // views: they are rendered at most once a second, HEAD never renders,
    // and every request counts against the caller's rate.
    void viewsRenderedAtMostOncePerSecond_data() { storeRows(); }
    // Alternates joins and leaves as fast as the lobby answers, reading both views after each
    // change, and counts how many distinct copies come back.
    void viewsRenderedAtMostOncePerSecond()
    {
        QFETCH(bool, redis);
        Lobby lobby;
        QVERIFY(startLobby(lobby, redis, {}));
        const quint16 port = lobby.port();

        // HEAD takes the copy there is and renders nothing: with no reader
        // yet, the length stays that of the empty list made at start.
        const QByteArray empty = RawHttp::send(port, "HEAD", "/").header("Content-Length");
        QVERIFY(!empty.isEmpty());
        const QByteArray game = idOf(addGame(port, "127.0.0.2", "Late one"));
        QVERIFY(!game.isEmpty());
        // Waits past the one-second window, so if a HEAD could render, the next two HEADs would
        // already report the game.
        QTest::qWait(1100);
        for (const char *target : { "/", "/skarnel/" })
            QCOMPARE(RawHttp::send(port, "HEAD", target).header("Content-Length"), empty);
        // The first reader waits for a copy of the list as it is.
        const QByteArray firstPage = RawHttp::get(port, "/").body;
        // The first GET renders the current list with its single host. After it, HEAD reports that
        // copy's exact length.
        QVERIFY(firstPage.contains("1 open game, 1 player"));
        QCOMPARE(RawHttp::send(port, "HEAD", "/").header("Content-Length"),
            QByteArray::number(firstPage.size()));

        QElapsedTimer clock;
        clock.start();
        QSet<QByteArray> pages;
        QSet<QByteArray> lists;
        int changes = 0;
        // For 2.5 s, changes%4 steps through join by the fourth caller, join by the third, leave
        // by the fourth, leave by the third. The player count therefore cycles 2, 3, 2, 1, and
        // every change makes the list differ from the one before.
        while (clock.elapsed() < 2500) {
            const char *player = changes % 2 ? "127.0.0.3" : "127.0.0.4";
            QCOMPARE(lobbyCall(port, changes % 4 < 2 ? "check_game.php" : "stop_playing.php", game,
                         player),
                QByteArray("OK"));
            ++changes;
            pages.insert(RawHttp::get(port, "/").body);
            lists.insert(RawHttp::get(port, "/skarnel/games.json").body);
        }
        // At least 20 changes, so each one-second window sees several, and few distinct copies can
        // only mean the lobby held back rendering.
        QVERIFY2(changes >= 20, qPrintable(QString::number(changes)));
        // At most one copy a second: four in 2.5 s.
        QVERIFY2(pages.size() <= 4, qPrintable(QString::number(pages.size())));
        // Windows of one second covering 2.5 s can start at most four copies. Two or more prove
        // that rendering did happen again.
        QVERIFY2(lists.size() <= 4, qPrintable(QString::number(lists.size())));
        QVERIFY(pages.size() >= 2);
    }

    // Requests for the views are charged like any other.
    void viewsCountAgainstTheRate()
    {
        // A burst of 3 and one request a second for the caller. Twelve quick requests can get only
        // the burst plus about a second's refill through, so at least six are refused.
        LobbyServerProcess lobby;
        QVERIFY(lobby.start(
            { "--db", ":memory:", "--rate", "1", "--burst", "3", "--network-rate", "0" }));
        int refused = 0;
        for (int i = 0; i < 12; ++i) {
            // Mixes the two HTML paths and the JSON path; odd i sends HEAD. Rendering rules or
            // cached copies therefore never exempt a request from the rate.
            const char *target = i % 3 == 0 ? "/" : i % 3 == 1 ? "/skarnel/games.json" : "/";
            const QByteArray method = i % 2 ? "HEAD" : "GET";
            refused += RawHttp::send(lobby.port(), method, target, "127.0.0.9").status != 200;
        }
        QVERIFY2(refused >= 6, qPrintable(QString::number(refused)));
        // A different caller has its own budget and is still answered.
        QCOMPARE(RawHttp::lobby(lobby.port(), "ip.php", "127.0.0.10").status, 200);
    }

    // Loads the page in a real headless browser and checks that hostile descriptions end up only
    // as text in the resulting DOM.
    void pageInHeadlessChromium()
    {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium is not installed; scripts/install-deps.sh installs it");
        // The profile directory is removed when the test returns, so each run starts with a fresh
        // browser profile.
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        // Offline, on loopback only, with a profile of its own; root needs --no-sandbox.
        const QStringList flags { "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-sync", "--disable-extensions",
            "--disable-dev-shm-usage", "--no-proxy-server", "--user-data-dir=" + profile.path(),
            "--window-size=360,740", "--virtual-time-budget=2000", "--dump-dom" };
        // Runs the browser on one URL and takes stdout as the serialized DOM and stderr for
        // diagnostics. A browser that does not finish within 60 s is killed, and it counts as
        // success only when it ended with exit code 0.
        const auto dumpDom = [&](const QString &url, QByteArray &dom, QByteArray &errors) {
            QProcess browser;
            browser.start(chromium, flags + QStringList { url });
            const bool ended = browser.waitForFinished(60000);
            dom = browser.readAllStandardOutput();
            errors = browser.readAllStandardError();
            if (!ended)
                browser.kill();
            return ended && browser.exitCode() == 0;
        };
        QByteArray dom;
        QByteArray errors;
        // A trivial data: URL first tells "this browser cannot run here" apart from a lobby
        // failure. It skips with the last 400 bytes of stderr.
        if (!dumpDom(QStringLiteral("data:text/html,<p>probe</p>"), dom, errors)
            || !dom.contains("probe"))
            QSKIP(qPrintable("chromium cannot run here: " + QString::fromUtf8(errors.right(400))));

        Lobby lobby;
        QVERIFY(startLobby(lobby, false, {}));
        // Were any of it markup, the script would retitle the page and mark the body.
        const QByteArray attack = "<script>document.title='pwned'</script>";
        // The two payloads test a script element and an image error handler. Neither one should
        // come out as markup.
        QVERIFY(!idOf(addGame(lobby.port(), "127.0.0.2", attack)).isEmpty());
        QVERIFY(
            !idOf(addGame(lobby.port(), "127.0.0.3", "<img src=x onerror=alert(1)>")).isEmpty());

        QVERIFY2(dumpDom(QStringLiteral("http://127.0.0.1:%1/").arg(lobby.port()), dom, errors),
            errors.constData());
        // Each game has only its host, so two games mean two players.
        QVERIFY2(dom.contains("2 open games, 2 players"), dom.constData());
        QVERIFY(dom.contains("<title>SkarnelNet lobby: 2 open games, 2 players</title>"));
        QVERIFY(dom.contains("&lt;script&gt;document.title='pwned'&lt;/script&gt;"));
        QVERIFY(dom.contains("&lt;img src=x onerror=alert(1)&gt;"));
        // The serialized DOM has no script or img element at all, and the title was not rewritten
        // by any script.
        QVERIFY(!dom.contains("<script"));
        QVERIFY(!dom.contains("<img"));
        QVERIFY(!dom.contains("pwned</title>"));
    }

    void healthAndMetrics_data() { storeRows(); }
    // Checks health, the metrics counters across a fixed series of requests, expiry and
    // withdrawal, and, on Redis, an outage and the recovery.
    void healthAndMetrics()
    {
        QFETCH(bool, redis);
        Lobby lobby;
        // A two-second expiry lets an unrefreshed game lapse within the test. Only the scraping
        // caller may read /metrics.
        QVERIFY(startLobby(lobby, redis, { "--expiry", "2", "--metrics-from", "127.0.0.1" }));
        const quint16 port = lobby.port();

        const RawHttp::Reply health = RawHttp::get(port, "/healthz");
        QCOMPARE(health.status, 200);
        QCOMPARE(health.body, QByteArray("OK\n"));

        const QByteArray before = scrape(port);
        QCOMPARE(metric(before, "skarnel_games"), 0.0);
        QCOMPARE(metric(before, "skarnel_store_up"), 1.0);
        // A scrape from another caller is refused. That request shows up in the metrics and
        // refusal counters checked below.
        QCOMPARE(RawHttp::get(port, "/metrics", "127.0.0.2").status, 403);
        const QByteArray game = addGame(port, "127.0.0.2", "Counted");
        QCOMPARE(lobbyCall(port, "check_game.php", idOf(game), "127.0.0.3"), QByteArray("OK"));
        // The pass flag 7 is not accepted, so the registration is refused and counted as
        // invalid_password_flag.
        QVERIFY(RawHttp::lobby(port, "add_game.php?ip_addr=127.0.0.2&desc=x&pass=7", "127.0.0.2")
                    .body.startsWith("NOT_OK"));
        QCOMPARE(RawHttp::lobby(port, "send_list.php").status, 200);
        QCOMPARE(RawHttp::lobby(port, "send_list.php").status, 200);
        // An unknown endpoint is 404 and is counted under endpoint "other" instead of its own
        // name.
        QCOMPARE(RawHttp::lobby(port, "nothing.php").status, 404);
        const QByteArray after = scrape(port);

        // Each difference is taken between the two scrapes, so whatever the lobby counted while
        // starting cancels out.
        const auto moved = [&](const QByteArray &series) {
            return metricOr0(after, series) - metricOr0(before, series);
        };
        QCOMPARE(metric(after, "skarnel_games"), 1.0);
        QCOMPARE(metric(after, "skarnel_players"), 2.0);
        QCOMPARE(moved("skarnel_registrations_total"), 1.0);
        QCOMPARE(moved("skarnel_requests_total{endpoint=\"send_list\",status=\"200\"}"), 2.0);
        QCOMPARE(moved("skarnel_requests_total{endpoint=\"other\",status=\"404\"}"), 1.0);
        QCOMPARE(moved("skarnel_requests_total{endpoint=\"metrics\",status=\"403\"}"), 1.0);
        QCOMPARE(moved("skarnel_refusals_total{reason=\"invalid_password_flag\"}"), 1.0);
        // Read as an absolute value: the single 403 above is the only one in this lobby's life.
        QCOMPARE(metricOr0(after, "skarnel_refusals_total{reason=\"not_metrics_address\"}"), 1.0);
        // The seven requests between the scrapes are the refused scrape, two registrations, a
        // join, two lists and the 404. Comparing with ≥ leaves room for anything else counted, and
        // every one of these requests that reached the store shows in the store durations.
        QVERIFY(moved("skarnel_request_duration_seconds_count") >= 6);
        QVERIFY(moved("skarnel_store_duration_seconds_count") >= 5);
        QVERIFY(metricOr0(after, "skarnel_open_connections") >= 1);
        QCOMPARE(moved("skarnel_store_errors_total"), 0.0);

        // Withdrawn, then one left to lapse.
        const QList<QByteArray> owned = addGame(port, "127.0.0.4", "Withdrawn").split(' ');
        // The token from the registration reply authorises the withdrawal. Without it the game
        // would lapse and count as an expiry instead.
        QCOMPARE(lobbyCall(port, "remove_host.php", owned.value(0), "127.0.0.4",
                     "&md5sum=" + owned.value(1)),
            QByteArray("OK"));
        QCOMPARE(metric(scrape(port), "skarnel_withdrawals_total"), 1.0);
        // "Counted" is never refreshed, so with a two-second expiry it lapses. The wait is
        // generous because expiry runs on the lobby's own schedule.
        QTRY_COMPARE_WITH_TIMEOUT(metric(scrape(port), "skarnel_expiries_total"), 1.0, 15000);
        QCOMPARE(metric(scrape(port), "skarnel_games"), 0.0);

        // Only Redis can be killed from outside; the SQLite store lives in the lobby's own
        // process.
        if (redis) {
            lobby.redis->kill();
            const RawHttp::Reply down = RawHttp::get(port, "/healthz");
            QCOMPARE(down.status, 503);
            QVERIFY2(down.body.contains("redis"), down.body.constData());
            const QByteArray outage = scrape(port);
            QVERIFY2(metric(outage, "skarnel_store_up") == 0.0, outage.constData());
            // During the outage the games series is absent rather than 0, so a dashboard does not
            // show an empty lobby.
            QVERIFY(!metric(outage, "skarnel_games"));
            QVERIFY(metricOr0(outage, "skarnel_store_errors_total") >= 1);
            // Like the list, the views may come from the node's copy of the last second.
            QTRY_COMPARE_WITH_TIMEOUT(RawHttp::get(port, "/").status, 503, 10000);
            // Once the page has gone to 503, the JSON, served from the same copy, is also 503.
            QCOMPARE(RawHttp::get(port, "/skarnel/games.json").status, 503);
            QVERIFY(lobby.redis->start());
            // The lobby reconnects by itself. No signal or restart is sent to it.
            QTRY_COMPARE_WITH_TIMEOUT(RawHttp::get(port, "/healthz").status, 200, 10000);
        }
    }

    void banFileOnSighup_data() { storeRows(); }
    // Rereads the ban file on each SIGHUP. Bans take games off the list and refuse their callers;
    // a file that cannot be used leaves the bans in force unchanged.
    void banFileOnSighup()
    {
        QFETCH(bool, redis);
        QTemporaryDir dir;
        const QString banFile = dir.filePath(QStringLiteral("bans"));
        QVERIFY(writeFile(banFile, "# nobody yet\n"));
        Lobby lobby;
        QVERIFY(startLobby(lobby, redis, { "--ban-file", banFile }));
        const quint16 port = lobby.port();
        // A reread logs a summary ending in ": N in force". Here N is 2, or 1 after the last edit.
        // The lambda is true once at least `times` summaries are in the log.
        const auto reloaded = [&](int times) {
            return lobby.process.log().count(": 2 in force")
                + lobby.process.log().count(": 1 in force")
                >= times;
        };

        // The whole reply is kept, because refreshing the cheater's game below needs its token as
        // well as its id.
        const QList<QByteArray> cheat = addGame(port, "127.0.0.2", "Cheater").split(' ');
        const QByteArray fair = idOf(addGame(port, "127.0.0.3", "Fair"));
        // This caller lies inside the network the file is about to ban as a whole.
        const QByteArray inNetwork = idOf(addGame(port, "127.0.1.7", "Neighbour"));
        QVERIFY(!cheat.value(0).isEmpty() && !fair.isEmpty() && !inNetwork.isEmpty());

        // An address with a reason and a trailing comment, a blank line, then a network with no
        // reason. The reason becomes the refusal text; an entry without one gives "NOT_OK
        // Banned.".
        QVERIFY(writeFile(banFile, "127.0.0.2   Cheating.   # reported twice\n\n127.0.1.0/24\n"));
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(reloaded(1), 10000);
        // Their games left the list at once; the others stay.
        const QByteArray list = RawHttp::lobby(port, "send_list.php").body;
        // Matching the address followed by a space keeps one address from matching a longer one
        // that starts with it.
        QVERIFY2(!list.contains("127.0.0.2 ") && !list.contains("127.0.1.7 "), list.constData());
        QVERIFY(list.contains("127.0.0.3 " + fair + ' '));
        // A banned caller may not register, refresh its own game even with the right token, or
        // join someone else's game.
        QCOMPARE(addGame(port, "127.0.0.2", "Again"), QByteArray("NOT_OK Cheating."));
        QCOMPARE(lobbyCall(port, "refresh_game.php", cheat.value(0), "127.0.0.2",
                     "&md5sum=" + cheat.value(1)),
            QByteArray("NOT_OK Cheating."));
        QCOMPARE(
            lobbyCall(port, "check_game.php", fair, "127.0.0.2"), QByteArray("NOT_OK Cheating."));
        QCOMPARE(
            lobbyCall(port, "check_game.php", fair, "127.0.1.9"), QByteArray("NOT_OK Banned."));
        QCOMPARE(lobbyCall(port, "check_game.php", fair, "127.0.0.4"), QByteArray("OK"));
        QVERIFY(!RawHttp::get(port, "/").body.contains("Cheater"));

        // Reread unchanged: nothing new is logged but the reread itself.
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(reloaded(2), 10000);
        // Bans already in force are not logged as added again when the file has not changed.
        QCOMPARE(lobby.process.log().count("ban added: 127.0.0.2 (Cheating.)"), 1);
        QCOMPARE(lobby.process.log().count("ban added: 127.0.1.0/24"), 1);

        // A file with a bad line changes nothing.
        QVERIFY(writeFile(banFile, "127.0.0.3\nlobby.example.org\n"));
        // The second line is neither an address nor a network. The whole file is rejected, so the
        // old bans stay and the fair host, listed in the new file, is not banned.
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(lobby.process.log().contains("line 2"), 10000);
        QCOMPARE(addGame(port, "127.0.0.2", "Again"), QByteArray("NOT_OK Cheating."));
        QVERIFY(RawHttp::lobby(port, "send_list.php").body.contains("127.0.0.3 "));
        // Nor does one that cannot be read, such as a folder in its place.
        QVERIFY(QFile::remove(banFile) && QDir().mkdir(banFile));
        // A directory cannot be read as a file, so the old bans stay. The gauge still counts both
        // bans, and the directory is removed afterwards so the file can be written again.
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(
            lobby.process.log().contains("Is a directory; the bans in force stay"), 10000);
        QCOMPARE(addGame(port, "127.0.0.2", "Again"), QByteArray("NOT_OK Cheating."));
        QCOMPARE(metric(scrape(port), "skarnel_bans"), 2.0);
        QVERIFY(QDir().rmdir(banFile));

        // Lifting one ban and adding another.
        QVERIFY(writeFile(banFile, "127.0.0.3\n"));
        // Now only the fair host is banned. The cheater is forgiven and may register again, the
        // fair host's game leaves the list, and its registration gets the generic refusal because
        // its line has no reason.
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(
            lobby.process.log().contains("ban lifted: 127.0.0.2 (Cheating.)"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !RawHttp::lobby(port, "send_list.php").body.contains("127.0.0.3 "), 10000);
        QCOMPARE(addGame(port, "127.0.0.3", "Again"), QByteArray("NOT_OK Banned."));
        QVERIFY(!idOf(addGame(port, "127.0.0.2", "Forgiven")).startsWith("NOT_OK"));
        QCOMPARE(metric(scrape(port), "skarnel_bans"), 1.0);
    }

    // A FIFO in the ban file's place would block whoever opens it: the bans
    // in force stay, and SIGTERM still stops the lobby.
    void banFileReplacedByFifo()
    {
        // Starts on SQLite with one ban, then swaps the file for a FIFO at the same path while the
        // lobby runs.
        QTemporaryDir dir;
        const QString banFile = dir.filePath(QStringLiteral("bans"));
        QVERIFY(writeFile(banFile, "127.0.0.2 Cheating.\n"));
        Lobby lobby;
        QVERIFY(startLobby(lobby, false, { "--ban-file", banFile }));
        QVERIFY(QFile::remove(banFile));
        // mkfifo returns 0 on success. Mode 0600 gives the test's user read and write access and
        // no one else any.
        QCOMPARE(::mkfifo(QFile::encodeName(banFile).constData(), 0600), 0);
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(
            lobby.process.log().contains("not a regular file; the bans in force stay"), 10000);
        QCOMPARE(addGame(lobby.port(), "127.0.0.2", "Again"), QByteArray("NOT_OK Cheating."));
        QVERIFY(lobby.process.terminate());
    }

    // 100,000 entries, 1,000 games: the reload takes the banned games off in
    // one pass, every lookup still finds its entry (IPv4 in ::ffff:0:0/96
    // form too), and a SIGTERM right after a SIGHUP ends the lobby as usual.
    void largeBanFile()
    {
        // The three game limits are 0, so a thousand registrations, many from one network, are all
        // accepted.
        QTemporaryDir dir;
        const QString banFile = dir.filePath(QStringLiteral("bans"));
        QVERIFY(writeFile(banFile, "# none yet\n"));
        Lobby lobby;
        QVERIFY(startLobby(lobby, false,
            { "--ban-file", banFile, "--max-games-per-address", "0", "--max-games-per-network", "0",
                "--max-games", "0" }));
        const quint16 port = lobby.port();
        // Ten callers of 127.0.7.0/24 among 990 others.
        for (int i = 0; i < 1000; ++i) {
            const QByteArray from = i % 100 == 0
                ? "127.0.7." + QByteArray::number(1 + i / 100)
                : "127.1." + QByteArray::number(i % 50) + '.' + QByteArray::number(1 + i / 50);
            QVERIFY(!idOf(addGame(port, from.constData(), "Game " + QByteArray::number(i)))
                         .startsWith("NOT_OK"));
        }

        QByteArray bans;
        for (int i = 0; i < 50000; ++i) {
            bans += "10." + QByteArray::number(i >> 8 & 0xff) + '.' + QByteArray::number(i & 0xff)
                + ".7\n";
            bans += "2001:db8:" + QByteArray::number(i, 16) + "::/48 Spam.\n";
        }
        // A /120 in the ::ffff:0:0/96 form covers the last 24 bits, so this entry bans the whole
        // IPv4 /24. With the single address that makes 100,002 entries, which is the count the log
        // must show.
        bans += "::ffff:127.0.7.0/120 Cheating.\n127.1.3.9\n";
        QVERIFY(writeFile(banFile, bans));
        lobby.process.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(lobby.process.log().contains(": 100002 in force"), 30000);
        const QByteArray list = RawHttp::lobby(port, "send_list.php").body;
        QCOMPARE(list.count("<BR>"), 1000 - 10 - 1);
        QVERIFY(!list.contains("127.0.7."));
        QCOMPARE(lobby.process.log().count("bans: unlisted game"), 11);
        QCOMPARE(addGame(port, "127.0.7.200", "Again"), QByteArray("NOT_OK Cheating."));
        QCOMPARE(addGame(port, "127.1.3.9", "Again"), QByteArray("NOT_OK Banned."));
        // The address right next to the banned one is unaffected, so the single-address ban does
        // not widen to its network.
        QVERIFY(!addGame(port, "127.1.3.10", "Neighbour").startsWith("NOT_OK"));

        // The two signals arrive back to back, so the lobby receives SIGTERM while the reread
        // started by SIGHUP may still be running.
        lobby.process.signal(SIGHUP);
        lobby.process.signal(SIGTERM);
        QVERIFY(lobby.process.terminate());
    }

    void unlistCommand_data() { storeRows(); }
    // The lobby's own unlist subcommand removes a game by id over the admin endpoint. The game's
    // owner is then refused registration but may still join.
    void unlistCommand()
    {
        QFETCH(bool, redis);
        Lobby lobby;
        // Admin requests, like scrapes, are accepted only from the --metrics-from address.
        QVERIFY(startLobby(lobby, redis, { "--metrics-from", "127.0.0.1" }));
        const quint16 port = lobby.port();
        const QByteArray abusive = idOf(addGame(port, "127.0.0.2", "Abusive"));
        const QByteArray other = idOf(addGame(port, "127.0.0.3", "Other"));

        // Runs the subcommand against this lobby's port and gathers stdout and stderr together. It
        // returns the exit code, or -1 if the command did not exit normally.
        const auto unlist = [port](const QByteArray &id, QByteArray &output) {
            QProcess command;
            command.start(QStringLiteral(SKARNEL_LOBBY_EXECUTABLE),
                { "unlist", QString::fromLatin1(id), "--port", QString::number(port) });
            command.waitForFinished(30000);
            output = command.readAllStandardOutput() + command.readAllStandardError();
            // A crash or a timeout therefore cannot pass for any of the expected codes 0, 1 or 2.
            return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
        };
        QByteArray output;
        QCOMPARE(unlist(abusive, output), 0);
        const QByteArray list = RawHttp::lobby(port, "send_list.php").body;
        QVERIFY2(!list.contains("127.0.0.2 ") && list.contains("127.0.0.3 "), list.constData());
        // Its owner may not register for a while, but may still join.
        QCOMPARE(addGame(port, "127.0.0.2", "Back again"), QByteArray("NOT_OK Banned."));
        QCOMPARE(lobbyCall(port, "check_game.php", other, "127.0.0.2"), QByteArray("OK"));
        QVERIFY(!idOf(addGame(port, "127.0.0.4", "Someone else")).startsWith("NOT_OK"));
        QVERIFY(lobby.process.log().contains("unlisted game " + abusive + " of 127.0.0.2"));

        // Exit code 1 means the lobby answered but had no such game; 2 means the command line
        // itself was refused.
        QCOMPARE(unlist(abusive, output), 1);
        QVERIFY2(output.contains("Game not found."), output.constData());
        QCOMPARE(unlist("x1", output), 2);
        // Only from the operator's addresses, and only by POST.
        QCOMPARE(RawHttp::send(port, "POST", "/admin/unlist?id=" + other, "127.0.0.2").status, 403);
        // GET is refused with 405 even from the operator's own address. The other game stays
        // listed through both refused attempts.
        QCOMPARE(RawHttp::get(port, "/admin/unlist?id=" + other).status, 405);
        QVERIFY(RawHttp::lobby(port, "send_list.php").body.contains("127.0.0.3 "));
        // Only the one successful unlist is counted; the failed calls add nothing.
        QCOMPARE(metric(scrape(port), "skarnel_unlisted_total"), 1.0);
    }

    // The command line alone, refused or answered before any lobby is asked
    // (port 1, where none listens, should a row reach the network).
    void unlistCommandLine_data()
    {
        // Rows with exit code 0 name text that stdout must contain. The rest expect code 2 and an
        // empty stdout.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("stdOut");
        QTest::newRow("--help") << QStringList { "--help" } << 0
                                << QByteArray("usage: skarnel-lobby unlist <game id>");
        // A help flag anywhere on the line wins over an id given before it.
        QTest::newRow("-h after an id")
            << QStringList { "41", "-h" } << 0 << QByteArray("only from its --metrics-from");
        QTest::newRow("port with a suffix")
            << QStringList { "41", "--port", "1x" } << 2 << QByteArray();
        // 65537 is above the largest 16-bit port, so it is refused rather than wrapped around.
        QTest::newRow("port out of range")
            << QStringList { "41", "--port", "65537" } << 2 << QByteArray();
        QTest::newRow("no id") << QStringList { "--port", "1" } << 2 << QByteArray();
    }
    // Runs the subcommand with only the row's arguments. Success rows check stdout; failure rows
    // need an empty stdout and a usage line on stderr.
    void unlistCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, stdOut);
        QProcess command;
        command.start(
            QStringLiteral(SKARNEL_LOBBY_EXECUTABLE), QStringList { "unlist" } + arguments);
        QVERIFY(command.waitForFinished(30000));
        const QByteArray output = command.readAllStandardOutput();
        const QByteArray errors = command.readAllStandardError();
        QCOMPARE(command.exitCode(), exitCode);
        if (exitCode == 0) {
            QVERIFY2(output.contains(stdOut), output.constData());
        } else {
            QVERIFY(output.isEmpty());
            QVERIFY2(errors.startsWith("usage: skarnel-lobby unlist"), errors.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestLobbyOperator)
#include "tst_lobbyoperator.moc"
