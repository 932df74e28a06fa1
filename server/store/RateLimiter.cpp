/*
 * Keeps a token bucket per address in a mutex-guarded map; allow() first prunes, then refills the
 * caller's bucket by elapsed time and spends one token.
 */
#include "server/store/RateLimiter.h"

#include <algorithm>

RateLimiter::RateLimiter(double perSecond, double burst)
    : m_perSecond(perSecond)
    , m_burst(std::max(burst, 1.0))
{ }

bool RateLimiter::allow(const std::string &address, std::int64_t now)
{
    if (m_perSecond <= 0)
        return true;
    const std::lock_guard lock(m_mutex);
    prune(now);
    // A new address starts full: burst 100 admits 100 requests at once.
    const auto [it, added] = m_buckets.try_emplace(address, Bucket { m_burst, now });
    Bucket &bucket = it->second;
    if (!added) {
        // A wall clock set back refills nothing rather than draining the bucket.
        const double refill
            = double(std::max<std::int64_t>(0, now - bucket.updatedMs)) / 1000.0 * m_perSecond;
        bucket.tokens = std::min(m_burst, bucket.tokens + refill);
        bucket.updatedMs = now;
    }
    // Fractional tokens build up between calls; a request needs a whole one.
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

std::size_t RateLimiter::trackedAddresses()
{
    const std::lock_guard lock(m_mutex);
    return m_buckets.size();
}

void RateLimiter::prune(std::int64_t now)
{
    // A bucket refills completely after burst / perSecond seconds at most.
    const auto fullAfterMs = std::int64_t(m_burst / m_perSecond * 1000.0) + 1;
    // Runs at most once per refill time or per second, whichever is longer: 10 per second with
    // burst 100 gives every 10,001 ms.
    if (now - m_lastPruneMs < std::max<std::int64_t>(fullAfterMs, 1000))
        return;
    m_lastPruneMs = now;
    std::erase_if(
        m_buckets, [&](const auto &entry) { return now - entry.second.updatedMs >= fullAfterMs; });
}
