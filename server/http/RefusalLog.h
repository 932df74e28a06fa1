#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// Refusals logged once per caller, reason and minute: the first one at once,
// the rest as a count when the minute is over. A caller who is refused a
// thousand times a second writes two lines a minute, not a thousand a second.
// Safe to call from any thread.
class RefusalLog final
{
public:
    using Clock = std::function<std::int64_t()>; // milliseconds; wall time for the log's stamps
    static constexpr std::int64_t WindowMs = std::int64_t { 60 } * 1000;

    RefusalLog(std::FILE *log, Clock clock);
    ~RefusalLog(); // writes the counts still open
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    void refused(const std::string &caller, const std::string &reason);
    // Writes the counts of windows that have ended; cheap when none has.
    void flushDue();

private:
    struct Count
    {
        std::int64_t startMs = 0;
        long count = 0; // refusals after the first
    };
    using Key = std::pair<std::string, std::string>; // caller, reason

    // All expect m_mutex held.
    void flush(std::int64_t now, bool all);
    void write(std::int64_t now, const Key &key, long count);

    std::FILE *m_log;
    const Clock m_clock;
    std::mutex m_mutex;
    std::map<Key, Count> m_windows;
    std::int64_t m_nextFlushMs = 0;
};

// The log's time stamp: UTC to the second.
std::string logTimestamp(std::int64_t wallMs);
