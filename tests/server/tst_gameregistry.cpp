// The lobby's registry on each store, on a clock the test moves, for what the
// real executable would take minutes to show. The Redis store runs against a
// private redis-server.
#include <csignal>
#include <cstdio>
#include <memory>

#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTest>

#include "server/registry/GameRegistry.h"
#include "server/registry/WireReply.h"
#include "server/store/RateLimiter.h"
#include "server/store/RedisAddress.h"
#include "server/store/RedisConnection.h"
#include "server/store/RedisGameStore.h"
#include "server/store/SqliteGameStore.h"
#include "tests/server/LobbyStoreRows.h"
#include "tests/server/RedisServerProcess.h"

namespace {

// The test clock counts milliseconds, so Second converts seconds to clock units. Start is the
// fixed time that each test begins at.
constexpr std::int64_t Second = 1000;
constexpr std::int64_t Start = 1'700'000'000'000;

// On any outcome other than Ok, gives "(outcome N)" with the enum's integer value, so a failed
// QCOMPARE against list text shows which outcome came back.
std::string listOf(GameRegistry &registry)
{
    const GameList list = registry.gameList();
    return list.outcome == Outcome::Ok ? *list.body
                                       : "(outcome " + std::to_string(int(list.outcome)) + ")";
}

// Everything a FILE* received, for checking log lines.
class CapturedLog final
{
public:
    CapturedLog()
        : m_file(std::tmpfile())
    { }
    ~CapturedLog() { std::fclose(m_file); }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    std::FILE *file() const { return m_file; }
    // Flushes first, so lines the store has buffered reach the file. Then rewinds and reads
    // everything from the start, so each call returns the whole log so far.
    QByteArray text() const
    {
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray all;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            all.append(buffer, qsizetype(got));
        return all;
    }

private:
    std::FILE *m_file;
};

} // namespace

// Each test builds its own store and GameRegistry over m_clock. Only the time in m_now changes
// between steps, so expiry and rate limits are tested without waiting.
class TestGameRegistry final : public QObject
{
    Q_OBJECT

private:
    // Each test of the stores' shared behaviour runs once per store.
    static void storeRows() { LobbyStoreRows::add(); }

    // A fresh, empty store of the current row's kind.
    std::unique_ptr<GameStore> makeStore(const LobbyLimits &limits)
    {
        // The "store" column comes from the current data row. Any value other than "sqlite" gets
        // the shared Redis, emptied first so that one row's games never show up in the next. A
        // failed flush aborts the whole run, because the results would be meaningless.
        QFETCH(QString, store);
        if (store == "sqlite")
            return std::make_unique<SqliteGameStore>(":memory:", limits);
        if (!m_redis.flush())
            qFatal("cannot empty the test's redis");
        RedisAddress address;
        address.socketPath = m_redis.socketPath().toStdString();
        return std::make_unique<RedisGameStore>(address, limits, std::chrono::seconds(2));
    }

    // One server for the whole test case: started in initTestCase, then shared by every Redis row
    // and emptied for each.
    RedisServerProcess m_redis;
    std::int64_t m_now = Start;
    // The lambda reads m_now through this on every call, so a test moves the registry's time just
    // by changing m_now.
    const WallClock m_clock = [this] { return m_now; };

private slots:
    void initTestCase()
    {
        // As the lobby does: a write to a Redis that went away must fail, not kill.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY2(m_redis.start(), qPrintable(m_redis.error()));
    }
    // Runs before every test function and every data row, so each starts at Start.
    void init() { m_now = Start; }

    void lapsedGamesFreeTheirAddressSlot_data() { storeRows(); }
    void lapsedGamesFreeTheirAddressSlot()
    {
        LobbyLimits limits;
        limits.expiry = std::chrono::seconds(90);
        limits.maxGamesPerAddress = 1;
        const auto store = makeStore(limits);
        GameRegistry registry(*store, m_clock);
        QCOMPARE(registry.addGame("1.1.1.1", "10.0.0.1", "a", "0").outcome, Outcome::Ok);
        QCOMPARE(
            registry.addGame("1.1.1.1", "10.0.0.1", "b", "0").outcome, Outcome::TooManyFromAddress);
        const RegistrationResult other = registry.addGame("2.2.2.2", "10.0.0.1", "c", "0");
        QCOMPARE(other.outcome, Outcome::Ok);
        m_now += 60 * Second;
        QCOMPARE(registry.refreshGame(std::to_string(other.gameId), other.token), Outcome::Ok);
        m_now += 30 * Second; // the first lapses, the refreshed one not
        const RegistrationResult again = registry.addGame("1.1.1.1", "10.0.0.1", "d", "0");
        QCOMPARE(again.outcome, Outcome::Ok);
        // A list record is the second argument of addGame, the id, the player count, the fourth
        // argument and the description, ending in <BR>, in order of addition.
        QCOMPARE(listOf(registry),
            "10.0.0.1 " + std::to_string(other.gameId) + " 1 0 c<BR>10.0.0.1 "
                + std::to_string(again.gameId) + " 1 0 d<BR>");
        // A late keep-alive does not bring a lapsed game back.
        QCOMPARE(
            registry.refreshGame(std::to_string(again.gameId - 2), "x"), Outcome::GameNotFound);
    }

    void listFollowsEveryChange_data() { storeRows(); }
    void listFollowsEveryChange()
    {
        const auto store = makeStore(LobbyLimits {});
        GameRegistry registry(*store, m_clock);
        QCOMPARE(listOf(registry), std::string());
        const RegistrationResult first = registry.addGame("h", "10.0.0.1", "one", "1");
        m_now += 10 * Second;
        const RegistrationResult second = registry.addGame("h", "10.0.0.2", "two", "0");
        const std::string one = "10.0.0.1 " + std::to_string(first.gameId) + " 1 1 one<BR>";
        const std::string two = "10.0.0.2 " + std::to_string(second.gameId);
        QCOMPARE(listOf(registry), one + two + " 1 0 two<BR>");
        QCOMPARE(registry.checkGame("7.7.7.7", std::to_string(second.gameId)), Outcome::Ok);
        QCOMPARE(listOf(registry), one + two + " 2 0 two<BR>");
        m_now += 85 * Second; // the first lapses, the second not yet
        QCOMPARE(listOf(registry), two + " 2 0 two<BR>");
        QCOMPARE(registry.removeHost(std::to_string(second.gameId), second.token), Outcome::Ok);
        QCOMPARE(listOf(registry), std::string());
    }

    void playersCountOncePerCaller_data() { storeRows(); }
    void playersCountOncePerCaller()
    {
        const auto store = makeStore(LobbyLimits {});
        GameRegistry registry(*store, m_clock);
        const std::string id = std::to_string(registry.addGame("h", "10.0.0.1", "g", "0").gameId);
        const auto players = [&] {
            const std::string list = listOf(registry);
            const auto start = list.find(' ', list.find(' ') + 1) + 1;
            return list.substr(start, list.find(' ', start) - start);
        };
        // The host counts as one player. Each caller adds at most one more however often it joins,
        // and a leave from a caller not counted changes nothing. Every step still answers Ok.
        const std::pair<const char *, const char *> steps[] = {
            { "join 1.1.1.1", "2" }, { "join 1.1.1.1", "2" }, // the same caller again
            { "join 2.2.2.2", "3" }, { "leave 3.3.3.3", "3" }, // never joined
            { "leave 1.1.1.1", "2" }, { "leave 1.1.1.1", "2" }, // left already
            { "leave 2.2.2.2", "1" }, // the host stays
            { "join 1.1.1.1", "2" }, // and may come back
        };
        for (const auto &[step, expected] : steps) {
            const std::string text = step;
            const std::string caller = text.substr(text.find(' ') + 1);
            // A join is sent as checkGame and a leave as stopPlaying, both with the caller's
            // address.
            const Outcome outcome = text.starts_with("join") ? registry.checkGame(caller, id)
                                                             : registry.stopPlaying(caller, id);
            QCOMPARE(outcome, Outcome::Ok);
            QVERIFY2(players() == expected, step);
        }
        // Both an unknown numeric id and a non-numeric id give GameNotFound.
        QCOMPARE(registry.checkGame("1.1.1.1", "424242"), Outcome::GameNotFound);
        QCOMPARE(registry.stopPlaying("1.1.1.1", "x"), Outcome::GameNotFound);
    }

    // Declares its own columns, including "store" for makeStore, instead of using storeRows,
    // because these rows need address columns as well.
    void networkLimits_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("sameNetwork");
        QTest::addColumn<QString>("otherNetwork");
        for (const char *store : { "sqlite", "redis" }) {
            QTest::addRow("%s, IPv4 /24", store)
                << store << QStringList { "192.0.2.1", "192.0.2.200", "192.0.2.7" } << "192.0.3.1";
            QTest::addRow("%s, IPv6 /64", store)
                << store << QStringList { "2001:db8::1", "2001:db8::ffff:1:2", "2001:db8:0:0:1::7" }
                << "2001:db8:0:1::1";
        }
    }
    void networkLimits()
    {
        QFETCH(QStringList, sameNetwork);
        QFETCH(QString, otherNetwork);
        LobbyLimits limits;
        limits.maxGamesPerAddress = 2;
        limits.maxGamesPerNetwork = 3;
        const auto store = makeStore(limits);
        GameRegistry registry(*store, m_clock);
        const auto add = [&](const QString &caller) {
            return registry.addGame(caller.toStdString(), "10.0.0.1", "x", "0").outcome;
        };
        // Trace: two Ok from the first address, and a third refused by the limit of 2 per address.
        // That refusal takes no network slot, so the second address makes 3 in the network. The
        // third address then hits the network limit of 3 though it has no game yet, while another
        // network is untouched.
        QCOMPARE(add(sameNetwork[0]), Outcome::Ok);
        QCOMPARE(add(sameNetwork[0]), Outcome::Ok);
        QCOMPARE(add(sameNetwork[0]), Outcome::TooManyFromAddress);
        QCOMPARE(add(sameNetwork[1]), Outcome::Ok);
        QCOMPARE(add(sameNetwork[2]), Outcome::TooManyFromNetwork);
        QCOMPARE(add(otherNetwork), Outcome::Ok);
        QCOMPARE(wireReply(RegistrationResult(Outcome::TooManyFromNetwork)).body,
            std::string("NOT_OK Too many games from your network."));
    }

    void requestRates_data() { storeRows(); }
    void requestRates()
    {
        LobbyLimits limits;
        limits.requestsPerSecond = 0.5;
        limits.requestBurst = 3;
        limits.networkRequestsPerSecond = 0.5;
        limits.networkRequestBurst = 4;
        const auto store = makeStore(limits);
        GameRegistry registry(*store, m_clock);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(registry.admit("10.0.0.1"), Outcome::Ok);
        QCOMPARE(registry.admit("10.0.0.1"), Outcome::TooManyRequests);
        // A refused request does not use up the network's share...
        QCOMPARE(registry.admit("10.0.0.2"), Outcome::Ok);
        // ...which is now spent for every address in it.
        QCOMPARE(registry.admit("10.0.0.3"), Outcome::TooManyRequests);
        QCOMPARE(registry.admit("10.0.1.1"), Outcome::Ok);
        m_now += 1999;
        QCOMPARE(registry.admit("10.0.0.3"), Outcome::TooManyRequests);
        m_now += 1;
        QCOMPARE(registry.admit("10.0.0.3"), Outcome::Ok);
        QCOMPARE(registry.admit("10.0.0.4"), Outcome::TooManyRequests);
    }

    // restartAt is measured from Start, in clock milliseconds.
    void expiryGoesOnAcrossRestarts_data()
    {
        QTest::addColumn<std::int64_t>("restartAt");
        QTest::addColumn<bool>("listed");
        // Registered at 0, refreshed at 60 s, expiry 90 s: lapses at 150 s.
        QTest::newRow("back before the lapse") << 149 * Second << true;
        QTest::newRow("back after the lapse") << 150 * Second << false;
    }
    // Each block opens a SqliteGameStore on the same file and destroys it at the block's end, as a
    // lobby restart would. At 149 s the game's age since its refresh is 89 s, so it is still
    // listed. At 150 s it is exactly 90 s old, and the second row shows that this age counts as
    // lapsed.
    void expiryGoesOnAcrossRestarts()
    {
        QFETCH(std::int64_t, restartAt);
        QFETCH(bool, listed);
        QTemporaryDir dir;
        const std::string path = dir.filePath("lobby.db").toStdString();
        LobbyLimits limits;
        limits.expiry = std::chrono::seconds(90);

        std::string id;
        {
            SqliteGameStore store(path, limits);
            GameRegistry registry(store, m_clock);
            const RegistrationResult game = registry.addGame("1.1.1.1", "10.0.0.1", "x", "0");
            id = std::to_string(game.gameId);
            QCOMPARE(registry.checkGame("2.2.2.2", id), Outcome::Ok);
            m_now = Start + 60 * Second;
            QCOMPARE(registry.refreshGame(id, game.token), Outcome::Ok);
        }
        m_now = Start + restartAt;
        {
            SqliteGameStore store(path, limits);
            GameRegistry registry(store, m_clock);
            // The joined caller is remembered too: joining again counts nothing.
            QCOMPARE(listOf(registry), listed ? "10.0.0.1 " + id + " 2 0 x<BR>" : std::string());
            // The second join succeeds only while the game is listed, and it leaves the count at 2
            // because the caller was remembered.
            QCOMPARE(registry.checkGame("2.2.2.2", id) == Outcome::Ok, listed);
            QCOMPARE(listOf(registry), listed ? "10.0.0.1 " + id + " 2 0 x<BR>" : std::string());
        }
        // A lapsed game is gone from the file too, not just hidden.
        m_now = Start;
        // SqliteGameFile reads the rows straight from the file, so the count shows whether the
        // lapsed game was deleted rather than only left out of the list.
        SqliteGameFile file(path);
        QCOMPARE(file.loadAll().size(), listed ? 1u : 0u);
    }

    // A Redis restarted empty counts list versions from 0 again, so the
    // version a node held may come back with other games behind it: after
    // an outage the list and the operator's listing are both read afresh,
    // whichever of them is asked first.
    void listsAfterRedisRestart_data()
    {
        QTest::addColumn<bool>("listFirst");
        QTest::newRow("list asked first") << true;
        QTest::newRow("listing asked first") << false;
    }
    // The server restarts without an append-only file, so it comes back empty. Its counters start
    // over, so the new game gets the old game's id.
    void listsAfterRedisRestart()
    {
        QFETCH(bool, listFirst);
        QVERIFY(m_redis.flush());
        RedisAddress address;
        address.socketPath = m_redis.socketPath().toStdString();
        RedisGameStore store(address, LobbyLimits {}, std::chrono::seconds(2));
        GameRegistry registry(store, m_clock);
        // Collects the descriptions from the operator's listing. A missing games vector counts as
        // empty, and any outcome other than Ok becomes "(unavailable)", so a comparison shows the
        // failure.
        const auto descriptions = [&] {
            const Listing listing = registry.listing();
            QStringList all;
            for (const ListedGame &game :
                listing.games ? *listing.games : std::vector<ListedGame>())
                all << QString::fromStdString(game.description);
            return listing.outcome == Outcome::Ok ? all : QStringList { "(unavailable)" };
        };
        const RegistrationResult before = registry.addGame("1.1.1.1", "10.0.0.1", "before", "0");
        QCOMPARE(before.outcome, Outcome::Ok);
        QCOMPARE(listOf(registry), "10.0.0.1 " + std::to_string(before.gameId) + " 1 0 before<BR>");
        QCOMPARE(descriptions(), QStringList { "before" });

        // kill is SIGKILL, and start reuses the socket path, so the store's address is valid again
        // for the new server.
        m_redis.kill();
        QVERIFY2(m_redis.start(), qPrintable(m_redis.error()));
        // The node learns of the outage at its next call.
        QCOMPARE(
            registry.checkGame("2.2.2.2", std::to_string(before.gameId)), Outcome::Unavailable);
        // The same first id and the same list version as before the restart.
        const RegistrationResult after = registry.addGame("1.1.1.1", "10.0.0.2", "after", "0");
        QCOMPARE(after.outcome, Outcome::Ok);
        QCOMPARE(after.gameId, before.gameId);
        const std::string list = "10.0.0.2 " + std::to_string(after.gameId) + " 1 0 after<BR>";
        if (listFirst)
            QCOMPARE(listOf(registry), list);
        QCOMPARE(descriptions(), QStringList { "after" });
        QCOMPARE(listOf(registry), list);
    }

    // A registration the Add script refuses with a code the store does not
    // know (here: a token already voided after a time-out) is a failure,
    // never a game id.
    void unknownRegistrationRepliesFail()
    {
        QVERIFY(m_redis.flush());
        RedisAddress address;
        address.socketPath = m_redis.socketPath().toStdString();
        std::string error;
        const auto connection = RedisConnection::open(address, std::chrono::seconds(2), error);
        QVERIFY2(connection, error.c_str());
        // Set through a connection of the test's own, outside the store, so Redis already holds
        // the key that goes with the "voided" value given in the game below.
        const RedisReply voided = connection->command({ "SET", "skarnel:void:voided", "1" });
        QVERIFY(voided && voided->type == REDIS_REPLY_STATUS);

        RedisGameStore store(address, LobbyLimits {}, std::chrono::seconds(2));
        NewGame game { "10.0.0.1", "x", false, "voided", "1.1.1.1", "1.1.1.0/24", "1.1.1.0/24" };
        const RegistrationResult result = store.add(game, Start);
        // The refusal must not pass as success: Unavailable, id 0 and no token.
        QCOMPARE(result.outcome, Outcome::Unavailable);
        QCOMPARE(result.gameId, 0);
        QVERIFY(result.token.empty());
        // An empty list at Start shows the store kept nothing of the refused registration.
        QCOMPARE(*store.list(Start).body, std::string());
    }

    // Another process holds the database's write lock: writes fail while it
    // lasts, the games in memory are still listed (and lapse), keep-alives and
    // withdrawals still work, other changes get a clear refusal, and the log
    // says so once per outage, not per request.
    void failingWritesKeepTheListServed()
    {
        // Trace: "kept" is added at 0 and "lapsing" at 30 s. While the lock is held, "kept" is
        // refreshed at 80 s. At 130 s "lapsing" is 100 s old and goes, while "kept", refreshed 50
        // s ago, stays. The lock is then released, taken again and released, which makes two
        // outages. Each outage must give one "failing" and one "recovered" log line.
        QTemporaryDir dir;
        const std::string path = dir.filePath("lobby.db").toStdString();
        CapturedLog log;
        LobbyLimits limits;
        limits.expiry = std::chrono::seconds(90);
        SqliteGameStore store(path, limits, log.file());
        GameRegistry registry(store, m_clock);
        const RegistrationResult kept = registry.addGame("1.1.1.1", "10.0.0.1", "kept", "0");
        m_now += 30 * Second;
        const RegistrationResult lapsing = registry.addGame("1.1.1.1", "10.0.0.2", "lapsing", "0");
        const std::string keptId = std::to_string(kept.gameId);
        const std::string lapsingId = std::to_string(lapsing.gameId);

        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        // BEGIN EXCLUSIVE takes SQLite's write lock on the file at once, so the store's writes
        // fail with "database is locked" until ROLLBACK.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

        QCOMPARE(registry.addGame("1.1.1.1", "10.0.0.3", "new", "0").outcome, Outcome::NotStored);
        // A join writes the caller as a player, so it is refused like a new game.
        QCOMPARE(registry.checkGame("2.2.2.2", keptId), Outcome::NotStored);
        QCOMPARE(wireReply(Outcome::NotStored).body,
            std::string("NOT_OK The lobby cannot save changes now; try again later."));
        // Refusals that need no write still come as they should.
        QCOMPARE(registry.refreshGame(keptId, "wrong"), Outcome::WrongToken);
        const std::string bothListed
            = "10.0.0.1 " + keptId + " 1 0 kept<BR>10.0.0.2 " + lapsingId + " 1 0 lapsing<BR>";
        QCOMPARE(listOf(registry), bothListed);
        // Keep-alives and withdrawals need no room on disk: they work, and
        // reach the file once it takes writes again.
        m_now += 50 * Second;
        QCOMPARE(registry.refreshGame(keptId, kept.token), Outcome::Ok);
        m_now += 50 * Second; // the second lapses, the refreshed one stays
        QCOMPARE(listOf(registry), "10.0.0.1 " + keptId + " 1 0 kept<BR>");

        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        const RegistrationResult late = registry.addGame("1.1.1.1", "10.0.0.3", "new", "0");
        QCOMPARE(late.outcome, Outcome::Ok);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The withdrawal happens in memory during the second outage. The reopened store below
        // shows it also reached the file.
        QCOMPARE(registry.removeHost(std::to_string(late.gameId), late.token), Outcome::Ok);
        QCOMPARE(listOf(registry), "10.0.0.1 " + keptId + " 1 0 kept<BR>");
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        const RegistrationResult after = registry.addGame("1.1.1.1", "10.0.0.5", "after", "0");
        QCOMPARE(after.outcome, Outcome::Ok);
        const std::string afterRecord
            = "10.0.0.5 " + std::to_string(after.gameId) + " 1 0 after<BR>";
        QCOMPARE(listOf(registry), "10.0.0.1 " + keptId + " 1 0 kept<BR>" + afterRecord);

        // The file got what memory had: the refreshed time (the game would
        // have lapsed by its first one) and not the withdrawn game.
        SqliteGameStore reopened(path, limits, nullptr);
        GameRegistry again(reopened, m_clock);
        QCOMPARE(listOf(again), "10.0.0.1 " + keptId + " 1 0 kept<BR>" + afterRecord);

        const QByteArray lines = log.text();
        // Exactly two of each line: one pair per outage, however many requests failed during it.
        QCOMPARE(lines.count("database: failing"), 2);
        QVERIFY2(lines.contains("database is locked"), lines.constData());
        QCOMPARE(lines.count("database: recovered"), 2);
    }

    void redisAddresses_data()
    {
        QTest::addColumn<QString>("text");
        // The password is expected in its own field and left out of the described form. The rows
        // expect database 0 to be left out too, while other database numbers are kept.
        QTest::addColumn<QString>("described"); // empty: refused
        QTest::addColumn<QString>("password");
        QTest::newRow("host, port, database") << "redis://10.0.0.5:6380/2"
                                              << "redis://10.0.0.5:6380/2"
                                              << "";
        QTest::newRow("defaults") << "redis://"
                                  << "redis://127.0.0.1:6379"
                                  << "";
        QTest::newRow("password") << "redis://:s3cret@db.lan/0"
                                  << "redis://db.lan:6379"
                                  << "s3cret";
        QTest::newRow("IPv6") << "redis://[::1]:7000"
                              << "redis://[::1]:7000"
                              << "";
        QTest::newRow("Unix socket") << "/run/redis/redis.sock?db=3"
                                     << "/run/redis/redis.sock?db=3"
                                     << "";
        QTest::newRow("no scheme") << "localhost:6379"
                                   << ""
                                   << "";
        QTest::newRow("port out of range") << "redis://h:70000"
                                           << ""
                                           << "";
        QTest::newRow("empty port") << "redis://h:"
                                    << ""
                                    << "";
        QTest::newRow("database not a number") << "redis://h/x"
                                               << ""
                                               << "";
        QTest::newRow("socket option") << "/tmp/r.sock?timeout=1"
                                       << ""
                                       << "";
    }
    void redisAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, described);
        QFETCH(QString, password);
        const auto address = RedisAddress::parse(text.toStdString());
        // Parsing must succeed exactly for the rows whose described column is not empty.
        QCOMPARE(address.has_value(), !described.isEmpty());
        if (address) {
            QCOMPARE(QString::fromStdString(address->describe()), described);
            QCOMPARE(QString::fromStdString(address->password), password);
        }
    }

    // Trace: "a" spends its burst of 3 at 5000 ms and is refused a fourth time, while "b" has a
    // bucket of its own. By 60 s later both buckets would have refilled past the burst (60 × 0.5 =
    // 30 tokens). After the call for "c", only one bucket is still tracked.
    void rateLimiterForgetsQuietCallers()
    {
        std::int64_t now = 5000;
        RateLimiter limiter(0.5, 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(limiter.allow("a", now));
        QVERIFY(!limiter.allow("a", now));
        QVERIFY(limiter.allow("b", now));
        // Buckets of callers gone quiet are dropped, so memory stays flat.
        now += 60 * Second;
        QVERIFY(limiter.allow("c", now));
        QCOMPARE(limiter.trackedAddresses(), 1u);
    }
};

// Builds main with a QCoreApplication only. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGameRegistry)
#include "tst_gameregistry.moc"
