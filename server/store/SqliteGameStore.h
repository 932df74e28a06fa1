#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "server/store/GameRecord.h"
#include "server/store/GameStore.h"
#include "server/store/LobbyLimits.h"
#include "server/store/OutageLog.h"
#include "server/store/RateLimiter.h"
#include "server/store/SqliteGameFile.h"

// The embedded store of a single lobby node: every game in memory, written
// through to an SQLite file before the change is made in memory, so that a
// restart finds every game acknowledged. When writes fail, the games in memory are still listed and
// expire, keep-alives and withdrawals still work (written once the file
// takes them), other changes are refused with NotStored, and the outage is
// logged once.
class SqliteGameStore final : public GameStore
{
public:
    // Throws StoreError when the file cannot be opened, read or written.
    SqliteGameStore(const std::string &path, LobbyLimits limits, std::FILE *log = nullptr);

    Outcome admit(const std::string &caller, const std::string &network, std::int64_t now) override;
    RegistrationResult add(const NewGame &game, std::int64_t now) override;
    Outcome refresh(std::int64_t id, std::string_view token, std::int64_t now) override;
    Outcome remove(std::int64_t id, std::string_view token, std::int64_t now) override;
    Outcome join(std::int64_t id, const std::string &caller, std::int64_t now) override;
    Outcome leave(std::int64_t id, const std::string &caller, std::int64_t now) override;
    PortCheckClaim claimPortCheck(std::int64_t id, std::string_view token, const PortCheckAsk &ask,
        std::int64_t now) override;
    GameList list(std::int64_t now) override;
    Listing listing(std::int64_t now) override;
    Unlisting unlist(std::int64_t id, std::int64_t now) override;
    BatchUnlisting unlist(const std::vector<std::int64_t> &ids, std::int64_t now) override;
    std::string unhealthy() override;

private:
    using Games = std::map<std::int64_t, GameRecord>; // ids grow, so this is oldest first

    // All expect m_mutex held.
    void expire(std::int64_t now);
    void erase(Games::iterator it);
    // Forgets what has expired by `now`, then finds the game; end() when gone.
    Games::iterator liveGame(std::int64_t id, std::int64_t now);
    Outcome findOwned(std::int64_t id, std::string_view token, Games::iterator &found);
    // Charges one request to the game's keep-alive budget; false when spent.
    bool chargeGame(GameRecord &game, std::int64_t now);
    // Runs one write to the file; false, with the outage logged, when it failed.
    template <typename Write> bool written(Write &&write);
    // Writes what keep-alives and withdrawals left in memory while the file failed.
    void writeUnwritten();
    // The operator's listing is stale.
    void listChanged();
    // The game's record in the list is set anew; takes m_listMutex.
    void renderRecord(const GameRecord &game);

    const LobbyLimits m_limits;
    SqliteGameFile m_file;
    OutageLog m_outage;
    RateLimiter m_addressRate;
    RateLimiter m_networkRate;
    RateLimiter m_portCheckRate; // per network

    std::mutex m_mutex;
    Games m_games;
    std::unordered_map<std::string, int> m_gamesPerOwner;
    std::unordered_map<std::string, int> m_gamesPerNetwork;
    std::unordered_map<std::string, int> m_gamesPerSite;
    // Keep-alives (id to time) and withdrawals the file could not take yet.
    std::map<std::int64_t, std::int64_t> m_unwrittenTouches;
    std::set<std::int64_t> m_unwrittenRemovals;
    // No game can expire before this time; spares a sweep on most requests.
    std::int64_t m_nextExpiry = 0;

    // Each game's record in the list reply and the last list built from
    // them, under a lock of their own: writers change a record once their
    // write is done, and list requests never wait for the file.
    std::mutex m_listMutex;
    std::map<std::int64_t, std::string> m_records;
    std::shared_ptr<const std::string> m_list;
    bool m_listCurrent = false;

    // The same for the operator's views; guarded by m_mutex.
    std::shared_ptr<const std::vector<ListedGame>> m_listing;
    std::uint64_t m_expired = 0;
};
