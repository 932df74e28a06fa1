#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "server/net/PortReach.h"
#include "server/service/LobbyEndpoint.h"
#include "server/store/Outcome.h"

// The lobby's counters for monitoring, written out in the Prometheus text
// format. Counting is a few relaxed atomic increments on counters of the
// calling thread's own shard, so the serving threads never contend for a
// cache line and the hot endpoints keep their speed. Safe from any thread.
class LobbyMetrics final
{
public:
    using Endpoint = LobbyEndpoint;

    // What the store holds at the moment of a scrape.
    struct Snapshot
    {
        bool storeUp = false;
        std::size_t games = 0;
        std::size_t players = 0;
        std::uint64_t expired = 0;
        std::size_t bans = 0;
    };

    LobbyMetrics() = default;
    LobbyMetrics(const LobbyMetrics &) = delete;
    LobbyMetrics &operator=(const LobbyMetrics &) = delete;

    // The label of a refusal the registry or the store made.
    static std::string_view reasonOf(Outcome outcome);

    void requestDone(Endpoint endpoint, int status, std::chrono::nanoseconds took);
    void connectionOpened() { shard().openConnections.fetch_add(1, std::memory_order_relaxed); }
    void connectionClosed() { shard().openConnections.fetch_sub(1, std::memory_order_relaxed); }
    // A label: lowercase letters, digits and "_"; other text is made so.
    void refused(std::string_view reason);
    void registered() { ++m_registrations; }
    void withdrawn() { ++m_withdrawals; }
    void unlisted() { ++m_unlisted; }
    void portCheckStarted() { ++m_portChecksInFlight; }
    void portChecked(PortReach reach)
    {
        --m_portChecksInFlight;
        ++m_portChecks[std::size_t(reach)];
    }
    void storeCall(std::chrono::nanoseconds took, bool failed);

    std::string render(const Snapshot &now) const;

private:
    static constexpr std::array<double, 12> Bounds { 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
        0.01, 0.025, 0.05, 0.1, 0.5, 1.0 };
    static constexpr std::array<int, 11> Statuses { 200, 400, 403, 404, 405, 408, 413, 414, 429,
        500, 503 };
    static constexpr std::size_t Endpoints = std::size_t(Endpoint::Count);
    static constexpr std::size_t Shards = 8;

    // A histogram's buckets (not yet cumulative) and its sum.
    struct Histogram
    {
        std::array<std::atomic<std::uint64_t>, Bounds.size() + 1> buckets {};
        std::atomic<std::uint64_t> sumNs { 0 };

        void observe(std::chrono::nanoseconds took);
    };
    // What the serving threads count on every request, one copy per thread
    // (threads beyond Shards share), each on cache lines of its own.
    struct alignas(64) Shard
    {
        std::array<std::array<std::atomic<std::uint64_t>, Statuses.size() + 1>, Endpoints>
            requests {};
        Histogram requestDuration;
        Histogram storeDuration;
        std::atomic<std::int64_t> openConnections { 0 };
    };

    Shard &shard();
    void renderHistogram(std::string &out, const char *name, Histogram Shard::*histogram) const;

    std::array<Shard, Shards> m_shards;
    std::atomic<std::uint64_t> m_registrations { 0 };
    std::atomic<std::uint64_t> m_withdrawals { 0 };
    std::atomic<std::uint64_t> m_unlisted { 0 };
    std::array<std::atomic<std::uint64_t>, 3> m_portChecks {}; // by PortReach
    std::atomic<std::int64_t> m_portChecksInFlight { 0 };
    std::atomic<std::uint64_t> m_storeErrors { 0 };
    mutable std::mutex m_refusalsMutex;
    std::map<std::string, std::uint64_t, std::less<>> m_refusals;
};
