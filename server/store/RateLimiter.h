#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// A token bucket per caller address: `burst` requests at once, refilled at
// `perSecond`. Buckets that have refilled completely carry no information and
// are dropped now and then, so memory follows the number of active callers.
// Safe to call from any thread.
class RateLimiter final
{
public:
    // perSecond <= 0 lets everything through.
    RateLimiter(double perSecond, double burst);
    RateLimiter(const RateLimiter &) = delete;
    RateLimiter &operator=(const RateLimiter &) = delete;

    // `now` in milliseconds, from any clock that does not go back.
    bool allow(const std::string &address, std::int64_t now);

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

    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::int64_t m_lastPruneMs = 0;
};
