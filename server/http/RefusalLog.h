#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Refusals summed up per network (an IPv4 /24, an IPv6 /64), reason and
// minute: the first one is logged at once with its caller, the rest as one
// count when the minute is over. The HTTP library's messages are summed up
// the same way, by their wording without what they quote. A network refused a
// thousand times a second writes two lines a minute, not a thousand a second.
//
// Memory and work are bounded whoever calls: a fixed number of minutes are
// counted at once, in the order they began, so that the oldest are the first
// to end, and each call does a fixed amount of work. Past that number the
// refusals of further networks are only counted, in one more line a minute.
// Safe to call from any thread.
class RefusalLog final
{
public:
    using Clock = std::function<std::int64_t()>; // milliseconds; wall time for the log's stamps
    static constexpr std::int64_t WindowMs = std::int64_t { 60 } * 1000;
    static constexpr std::size_t DefaultCapacity = 4096;

    RefusalLog(std::FILE *log, Clock clock, std::size_t capacity = DefaultCapacity);
    ~RefusalLog(); // writes the counts still open
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // caller: the caller's address, or "-" when there is none.
    void refused(const std::string &caller, std::string_view reason);
    void libraryMessage(std::string_view message);
    // Writes the counts of minutes that have ended; cheap when none has.
    void flushDue();

private:
    struct Window
    {
        std::string key; // empty: the slot is free
        std::string counted; // the network, as the count line names it
        std::string reason;
        bool library = false;
        std::int64_t startMs = 0;
        long count = 0; // after the first
    };

    // All expect m_mutex held.
    void count(
        const std::string &first, std::string counted, std::string_view reason, bool library);
    // Ends the minutes over by `now` (all of them with `all`), at most `atMost`.
    void flush(std::int64_t now, std::size_t atMost, bool all = false);
    void close(Window &window, const std::string &stamp);
    void write(const std::string &line);

    std::FILE *m_log;
    const Clock m_clock;
    std::mutex m_mutex;
    // A ring of windows in the order they began; m_index finds one by its key.
    std::vector<Window> m_windows;
    std::size_t m_oldest = 0;
    std::size_t m_open = 0;
    std::unordered_map<std::string, std::size_t> m_index;
    // Refusals of networks that found the ring full, in their own minute.
    long m_unlisted = 0;
    std::int64_t m_unlistedStartMs = 0;
    std::atomic<std::int64_t> m_nextDueMs { INT64_MAX };
};
