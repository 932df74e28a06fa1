#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/GameStore.h"
#include "server/store/LobbyLimits.h"
#include "server/store/OutageLog.h"
#include "server/store/RedisAddress.h"
#include "server/store/RedisConnection.h"
#include "server/store/RedisScripts.h"

// The store shared by several lobby nodes: every operation is one Lua script
// in Redis (RedisScripts.h), so limits hold however the nodes race. Each
// serving thread borrows a connection of its own from a small pool. When Redis
// cannot be reached, calls answer Unavailable at once (after at most one
// bounded wait per retry period), the outage is logged once, and the store
// reconnects by itself when Redis is back.
class RedisGameStore final : public GameStore
{
public:
    // Throws StoreError when Redis cannot be reached or refuses the scripts.
    RedisGameStore(const RedisAddress &address, LobbyLimits limits,
        std::chrono::milliseconds timeout, std::FILE *log = nullptr);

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
    // Runs a script; nullptr when Redis failed (logged, and the connection dropped).
    RedisReply run(RedisScripts::Script script, const std::vector<std::string_view> &keys,
        const std::vector<std::string_view> &arguments);
    // A registration Redis may yet run, though the caller was told it failed.
    void voidLater(const std::string &token);
    std::unique_ptr<RedisConnection> borrow();
    // Redis's clock (TIME, in ms) at a moment of ours, by the last offset measured.
    std::int64_t redisClockAt(std::chrono::steady_clock::time_point when) const;
    void measureClock(RedisConnection &connection);
    void giveBack(std::unique_ptr<RedisConnection> connection);
    // The list cache is stale for this node from now on.
    void changed();

    const RedisAddress m_address;
    const LobbyLimits m_limits;
    const std::chrono::milliseconds m_timeout;
    const std::string m_expiry;
    OutageLog m_outage;
    std::string m_shas[RedisScripts::ScriptCount];

    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<RedisConnection>> m_idle;
    // After a failed connect, no new attempt before this steady time, so
    // requests in an outage are answered at once instead of each waiting.
    std::chrono::steady_clock::time_point m_retryAfter;

    std::atomic<std::int64_t> m_redisClockAhead { 0 };
    std::atomic<std::chrono::steady_clock::time_point> m_clockMeasuredAt {
        std::chrono::steady_clock::time_point::min()
    };

    std::mutex m_voidMutex;
    std::vector<std::string> m_voids; // tokens to void at the next chance
    std::atomic<bool> m_voidsPending { false };

    // A node serves its last list for up to a second, unless it made a change
    // since: then its next list is read afresh.
    std::atomic<std::uint64_t> m_changes { 0 };
    // Counts the times Redis went away: a Redis restarted, or restored from
    // its file, may count versions anew, so a version held from an earlier
    // generation means nothing any more. Each cache keeps the generation it
    // read in, so that every one of them notices, in whatever order they are read.
    std::atomic<std::uint64_t> m_generation { 0 };
    std::mutex m_listMutex;
    std::shared_ptr<const std::string> m_list;
    std::string m_listVersion;
    std::int64_t m_listReadAt = 0;
    std::uint64_t m_listChanges = 0;
    std::uint64_t m_listGeneration = 0;

    // The same for the operator's views, guarded by m_listMutex.
    Listing m_listing;
    std::string m_listingVersion;
    std::int64_t m_listingReadAt = 0;
    std::uint64_t m_listingChanges = 0;
    std::uint64_t m_listingGeneration = 0;
};
