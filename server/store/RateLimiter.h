#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Steady milliseconds; replaceable so tests can move time.
using SteadyClock = std::function<std::int64_t()>;
std::int64_t systemSteadyClock();

// A token bucket per caller address: `burst` requests at once, refilled at
// `perSecond`. Buckets that have refilled completely carry no information and
// are dropped now and then, so memory follows the number of active callers.
// Safe to call from any thread.
class RateLimiter final
{
public:
    // perSecond <= 0 lets everything through.
    RateLimiter(double perSecond, double burst, SteadyClock clock = systemSteadyClock);
    RateLimiter(const RateLimiter &) = delete;
    RateLimiter &operator=(const RateLimiter &) = delete;

    bool allow(const std::string &address);

    std::size_t trackedAddresses();

private:
    struct Bucket
    {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };

    void prune(std::int64_t now); // expects m_mutex held

    const double m_perSecond;
    const double m_burst;
    const SteadyClock m_clock;

    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::int64_t m_lastPruneMs = 0;
};
