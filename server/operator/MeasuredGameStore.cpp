/*
 * Wraps another GameStore and forwards each call unchanged, reporting to LobbyMetrics how long it
 * took and whether it failed. Some successful outcomes also bump counters for registrations,
 * withdrawals and unlistings.
 */
#include "server/operator/MeasuredGameStore.h"

#include <chrono>

namespace {

// Only NotStored and Unavailable count as failures; any other outcome counts as the store having
// answered.
bool failed(Outcome outcome)
{
    return outcome == Outcome::NotStored || outcome == Outcome::Unavailable;
}
// One overload per result type lets timed pick the test from what the call returns. A new
// GameStore method with a new result type needs its own overload here, or timed will not compile.
bool failed(const RegistrationResult &registration)
{
    return failed(registration.outcome);
}
bool failed(const PortCheckClaim &claim)
{
    return failed(claim.outcome);
}
bool failed(const GameList &list)
{
    return failed(list.outcome);
}
bool failed(const Listing &listing)
{
    return failed(listing.outcome);
}
bool failed(const Unlisting &unlisting)
{
    return failed(unlisting.outcome);
}
bool failed(const BatchUnlisting &unlisting)
{
    return failed(unlisting.outcome);
}
// For unhealthy, an empty string means healthy, so any text at all counts as a failure.
bool failed(const std::string &unhealthy)
{
    return !unhealthy.empty();
}

} // namespace

MeasuredGameStore::MeasuredGameStore(GameStore &store, LobbyMetrics &metrics)
    : m_store(store)
    , m_metrics(metrics)
{ }

template <typename Call> auto MeasuredGameStore::timed(Call &&call)
{
    // The clock spans only the store call; the metrics are reported after the second reading.
    const auto started = std::chrono::steady_clock::now();
    auto result = call();
    m_metrics.storeCall(std::chrono::steady_clock::now() - started, failed(result));
    return result;
}

Outcome MeasuredGameStore::admit(
    const std::string &caller, const std::string &network, std::int64_t now)
{
    return timed([&] { return m_store.admit(caller, network, now); });
}

RegistrationResult MeasuredGameStore::add(const NewGame &game, std::int64_t now)
{
    RegistrationResult registration = timed([&] { return m_store.add(game, now); });
    // Only an Ok registration is counted; any other outcome is just timed.
    if (registration.outcome == Outcome::Ok)
        m_metrics.registered();
    return registration;
}

Outcome MeasuredGameStore::refresh(std::int64_t id, std::string_view token, std::int64_t now)
{
    return timed([&] { return m_store.refresh(id, token, now); });
}

Outcome MeasuredGameStore::remove(std::int64_t id, std::string_view token, std::int64_t now)
{
    const Outcome outcome = timed([&] { return m_store.remove(id, token, now); });
    // Only a successful removal counts as a withdrawal.
    if (outcome == Outcome::Ok)
        m_metrics.withdrawn();
    return outcome;
}

Outcome MeasuredGameStore::join(std::int64_t id, const std::string &caller, std::int64_t now)
{
    return timed([&] { return m_store.join(id, caller, now); });
}

Outcome MeasuredGameStore::leave(std::int64_t id, const std::string &caller, std::int64_t now)
{
    return timed([&] { return m_store.leave(id, caller, now); });
}

PortCheckClaim MeasuredGameStore::claimPortCheck(
    std::int64_t id, std::string_view token, const PortCheckAsk &ask, std::int64_t now)
{
    return timed([&] { return m_store.claimPortCheck(id, token, ask, now); });
}

GameList MeasuredGameStore::list(std::int64_t now)
{
    return timed([&] { return m_store.list(now); });
}

Listing MeasuredGameStore::listing(std::int64_t now)
{
    return timed([&] { return m_store.listing(now); });
}

Unlisting MeasuredGameStore::unlist(std::int64_t id, std::int64_t now)
{
    Unlisting unlisting = timed([&] { return m_store.unlist(id, now); });
    if (unlisting.outcome == Outcome::Ok)
        m_metrics.unlisted();
    return unlisting;
}

BatchUnlisting MeasuredGameStore::unlist(const std::vector<std::int64_t> &ids, std::int64_t now)
{
    BatchUnlisting unlisting = timed([&] { return m_store.unlist(ids, now); });
    // Each game in removed counts as one unlisting, so a batch that removed three games adds
    // three.
    for (std::size_t i = 0; i < unlisting.removed.size(); ++i)
        m_metrics.unlisted();
    return unlisting;
}

std::string MeasuredGameStore::unhealthy()
{
    // Health checks are timed too, so they appear in the store-call metrics alongside ordinary
    // calls.
    return timed([&] { return m_store.unhealthy(); });
}
