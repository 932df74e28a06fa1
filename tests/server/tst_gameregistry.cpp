// The lobby's registry and limiter on a clock the test moves, for what the
// real executable would take minutes to show.
#include "GameRegistry.h"
#include "GameStore.h"
#include "RateLimiter.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr std::int64_t Second = 1000;

std::pair<std::string, std::string> split(const std::string &reply)
{
    const auto space = reply.find(' ');
    return { reply.substr(0, space), space == std::string::npos ? "" : reply.substr(space + 1) };
}

} // namespace

class TestGameRegistry final : public QObject
{
    Q_OBJECT

private slots:
    void expiryGoesOnAcrossRestarts_data()
    {
        QTest::addColumn<std::int64_t>("restartAt");
        QTest::addColumn<bool>("listed");
        // Registered at 0, refreshed at 60 s, expiry 90 s: lapses at 150 s.
        QTest::newRow("back before the lapse") << 149 * Second << true;
        QTest::newRow("back after the lapse") << 150 * Second << false;
    }
    void expiryGoesOnAcrossRestarts()
    {
        QFETCH(std::int64_t, restartAt);
        QFETCH(bool, listed);
        QTemporaryDir dir;
        const std::string path = dir.filePath("lobby.db").toStdString();
        std::int64_t now = 1'700'000'000'000;
        const std::int64_t start = now;
        const auto clock = [&now] { return now; };
        RegistryLimits limits;
        limits.expiry = std::chrono::seconds(90);

        std::string id;
        {
            GameStore store(path);
            GameRegistry registry(store, limits, clock);
            const auto [gameId, token] = split(registry.addGame("1.1.1.1", "10.0.0.1", "x", "0"));
            id = gameId;
            now = start + 60 * Second;
            QCOMPARE(registry.refreshGame(gameId, token), std::string("OK"));
        }
        now = start + restartAt;
        {
            GameStore store(path);
            GameRegistry registry(store, limits, clock);
            QCOMPARE(registry.liveGames(), listed ? 1u : 0u);
            QCOMPARE(registry.checkGame(id) == "OK", listed);
        }
        // A lapsed game is gone from the file too, not just hidden.
        now = start;
        GameStore store(path);
        QCOMPARE(store.loadAll().size(), listed ? 1u : 0u);
    }

    void lapsedGamesFreeTheirAddressSlot()
    {
        std::int64_t now = 0;
        GameStore store(":memory:");
        RegistryLimits limits;
        limits.expiry = std::chrono::seconds(90);
        limits.maxGamesPerAddress = 1;
        GameRegistry registry(store, limits, [&now] { return now; });
        QVERIFY(
            registry.addGame("1.1.1.1", "10.0.0.1", "a", "0").find("NOT_OK") == std::string::npos);
        QCOMPARE(registry.addGame("1.1.1.1", "10.0.0.1", "b", "0"),
            std::string(LobbyReplies::TooManyFromAddress));
        QVERIFY(
            registry.addGame("2.2.2.2", "10.0.0.1", "c", "0").find("NOT_OK") == std::string::npos);
        now = 90 * Second;
        QVERIFY(
            registry.addGame("1.1.1.1", "10.0.0.1", "d", "0").find("NOT_OK") == std::string::npos);
        QCOMPARE(registry.liveGames(), 1u);
    }

    void listIsRebuiltOnEveryChange()
    {
        std::int64_t now = 0;
        GameStore store(":memory:");
        GameRegistry registry(store, RegistryLimits {}, [&now] { return now; });
        QCOMPARE(*registry.gameList(), std::string());
        const auto [first, firstToken] = split(registry.addGame("h", "10.0.0.1", "one", "1"));
        now = 10 * Second;
        const auto [second, secondToken] = split(registry.addGame("h", "10.0.0.2", "two", "0"));
        QCOMPARE(*registry.gameList(),
            "10.0.0.1 " + first + " 1 1 one<BR>10.0.0.2 " + second + " 1 0 two<BR>");
        registry.checkGame(second);
        QCOMPARE(*registry.gameList(),
            "10.0.0.1 " + first + " 1 1 one<BR>10.0.0.2 " + second + " 2 0 two<BR>");
        now = 95 * Second; // the first lapses, the second not yet
        QCOMPARE(*registry.gameList(), "10.0.0.2 " + second + " 2 0 two<BR>");
    }

    void rateLimiter()
    {
        std::int64_t now = 5000;
        RateLimiter limiter(0.5, 3, [&now] { return now; });
        for (int i = 0; i < 3; ++i)
            QVERIFY(limiter.allow("a"));
        QVERIFY(!limiter.allow("a"));
        QVERIFY(limiter.allow("b")); // each address has its own bucket
        now += 1999;
        QVERIFY(!limiter.allow("a"));
        now += 1;
        QVERIFY(limiter.allow("a"));
        QVERIFY(!limiter.allow("a"));
        // Buckets of callers gone quiet are dropped, so memory stays flat.
        now += 60 * Second;
        QVERIFY(limiter.allow("c"));
        QCOMPARE(limiter.trackedAddresses(), 1u);
    }
};

QTEST_GUILESS_MAIN(TestGameRegistry)
#include "tst_gameregistry.moc"
