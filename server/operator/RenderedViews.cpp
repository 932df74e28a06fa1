#include "server/operator/RenderedViews.h"

#include <chrono>
#include <utility>

#include <malloc.h>

namespace {

constexpr std::int64_t IntervalMs = 1000;
// Readers within this time keep the thread looking at the list every second.
constexpr std::int64_t ReadersGoneMs = std::int64_t(60) * 1000;
// Handing memory back walks the heap: not more often than this.
constexpr std::int64_t TrimIntervalMs = std::int64_t(10) * 1000;
// Copies still being sent to readers, beyond which none is made.
constexpr std::size_t MaxLiveCopies = 4;

bool olderThan(std::int64_t then, std::int64_t now, std::int64_t ms)
{
    return then < 0 || now < then || now - then >= ms;
}

} // namespace

RenderedViews::RenderedViews(
    std::function<Listing()> listing, Render page, Render json, std::function<std::int64_t()> clock)
    : m_listing(std::move(listing))
    , m_render { std::move(page), std::move(json) }
    , m_clock(std::move(clock))
    , m_thread([this](const std::stop_token &stop) { run(stop); })
{ }

RenderedViews::~RenderedViews()
{
    m_thread.request_stop();
    m_thread.join();
}

RenderedViews::Copy RenderedViews::current(View view, bool reading)
{
    std::unique_lock lock(m_mutex);
    const std::int64_t now = m_clock();
    // The first reader after a quiet minute, or one that finds the thread
    // behind, waits for a look at the list (HEAD only for the very first
    // copies, at start).
    const bool idle = olderThan(m_readAt, now, ReadersGoneMs);
    const bool stale = reading ? olderThan(m_checkedAt, now, idle ? IntervalMs : 2 * IntervalMs)
                               : m_checkedAt < 0;
    if (reading)
        m_readAt = now;
    if (stale) {
        const std::uint64_t renewals = m_renewals;
        m_wanted = true;
        m_wake.notify_one();
        m_renewed.wait(lock, [&] { return m_renewals != renewals || m_stopped; });
    }
    return m_states[int(view)].copy;
}

void RenderedViews::run(const std::stop_token &stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        const std::int64_t now = m_clock();
        const bool readers = !olderThan(m_readAt, now, ReadersGoneMs);
        if (m_wanted || (readers && olderThan(m_checkedAt, now, IntervalMs))) {
            m_wanted = false;
            lock.unlock();
            renew(now);
            lock.lock();
            m_checkedAt = now;
            ++m_renewals;
            m_renewed.notify_all();
            continue;
        }
        dropReleased();
        if (m_released && olderThan(m_trimmedAt, now, TrimIntervalMs)) {
            // The last readers of older copies are gone: hand their memory
            // back, which glibc keeps in its heap for good otherwise.
            m_released = false;
            m_trimmedAt = now;
            lock.unlock();
            malloc_trim(0);
            lock.lock();
            continue;
        }
        const bool copiesOut
            = m_released || !m_states[0].handedOut.empty() || !m_states[1].handedOut.empty();
        if (readers || copiesOut)
            m_wake.wait_for(lock, stop,
                std::chrono::milliseconds(readers ? IntervalMs - (now - m_checkedAt) : IntervalMs),
                [this] { return m_wanted; });
        else
            m_wake.wait(lock, stop, [this] { return m_wanted; });
    }
    // Whoever still waits, or comes later, gets the copy there is.
    m_stopped = true;
    m_renewed.notify_all();
}

void RenderedViews::dropReleased()
{
    for (State &state : m_states)
        dropReleased(state);
}

void RenderedViews::dropReleased(State &state)
{
    const auto gone
        = std::erase_if(state.handedOut, [](const auto &copy) { return copy.expired(); });
    // Trimmed once the last reader of older copies left, not at every copy.
    if (gone > 0 && state.handedOut.empty())
        m_released = true;
}

// On the thread only; m_mutex is taken for the hand-over alone.
void RenderedViews::renew(std::int64_t now)
{
    const Listing listing = m_listing();
    const bool available = listing.outcome == Outcome::Ok && listing.games;
    for (const View view : { View::Page, View::Json }) {
        State &state = m_states[int(view)];
        std::shared_ptr<const std::vector<ListedGame>> renderedFrom;
        bool hadCopy = false;
        bool busy = false;
        std::int64_t renderedAt = 0;
        {
            const std::lock_guard lock(m_mutex);
            renderedFrom = state.renderedFrom;
            renderedAt = state.renderedAt;
            hadCopy = state.copy.available;
            dropReleased(state);
            busy = state.handedOut.size() >= MaxLiveCopies;
        }
        Copy copy;
        if (available) {
            // The page shows no ages: it changes only with the list.
            const bool sameList = hadCopy && listing.games == renderedFrom;
            if (sameList && (view == View::Page || now / 1000 == renderedAt / 1000))
                continue;
            if (busy && hadCopy)
                continue;
            copy = { true,
                std::make_shared<const std::string>(m_render[int(view)](*listing.games, now)) };
        }
        const std::lock_guard lock(m_mutex);
        // The old copy may still be on its way to slow readers.
        if (state.copy.body)
            state.handedOut.push_back(state.copy.body);
        state.copy = std::move(copy);
        state.renderedAt = now;
        state.renderedFrom = available ? listing.games : nullptr;
    }
}
