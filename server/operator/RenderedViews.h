#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "server/store/GameStore.h"

// The page and the JSON list, rendered on a thread of their own at most once
// a second, and shared: every reader gets the same copy until the next one.
//
// While readers come (a GET in the last minute), the thread looks at the
// list once a second and renders what changed (the JSON, which carries ages,
// every second), so a reader takes the copy there is and never waits. The
// first reader after a quiet minute waits for one fresh render; a HEAD
// request takes the copy there is and asks for nothing. While readers still
// hold several older copies, none is made, so slow readers cannot make
// memory grow with the rate of changes; once they let go, the memory goes
// back to the system. Safe from any thread.
class RenderedViews final
{
public:
    enum class View
    {
        Page,
        Json
    };

    // A view as served: rendered from the list, or the store was unavailable.
    struct Copy
    {
        bool available = false;
        std::shared_ptr<const std::string> body;
    };

    using Render = std::function<std::string(const std::vector<ListedGame> &, std::int64_t nowMs)>;
    RenderedViews(std::function<Listing()> listing, Render page, Render json,
        std::function<std::int64_t()> clock);
    ~RenderedViews();
    RenderedViews(const RenderedViews &) = delete;
    RenderedViews &operator=(const RenderedViews &) = delete;

    // The copy to serve; `reading` is false for HEAD.
    Copy current(View view, bool reading);

private:
    struct State
    {
        Copy copy;
        std::int64_t renderedAt = 0;
        std::shared_ptr<const std::vector<ListedGame>> renderedFrom;
        // Earlier copies, each counted while any reader still holds it.
        std::vector<std::weak_ptr<const std::string>> handedOut;
    };

    void run(const std::stop_token &stop);
    // Compares the list with what the copies show and renders what changed.
    void renew(std::int64_t now);
    // Forget older copies no reader holds any more, noting in m_released
    // when the last of a view's went. Expect m_mutex held.
    void dropReleased();
    void dropReleased(State &state);

    const std::function<Listing()> m_listing;
    const Render m_render[2];
    const std::function<std::int64_t()> m_clock;

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_renewed;
    State m_states[2];
    std::int64_t m_readAt = 0; // the last GET of either view
    std::int64_t m_checkedAt = -1; // the last look at the list; -1: none yet
    std::uint64_t m_renewals = 0;
    bool m_wanted = false;
    bool m_stopped = false;
    bool m_released = false; // older copies were let go: memory to hand back
    std::int64_t m_trimmedAt = -1;
    std::jthread m_thread; // last: starts once the rest is in place
};
