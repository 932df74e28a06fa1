#include "server/http/RefusalLog.h"

#include <algorithm>
#include <ctime>
#include <limits>

std::string logTimestamp(std::int64_t wallMs)
{
    const std::time_t seconds = std::time_t(wallMs / 1000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

RefusalLog::RefusalLog(std::FILE *log, Clock clock)
    : m_log(log)
    , m_clock(std::move(clock))
{ }

RefusalLog::~RefusalLog()
{
    const std::lock_guard lock(m_mutex);
    flush(m_clock(), true);
}

void RefusalLog::refused(const std::string &caller, const std::string &reason)
{
    const std::lock_guard lock(m_mutex);
    const std::int64_t now = m_clock();
    flush(now, false);
    const auto [it, added] = m_windows.try_emplace(Key { caller, reason }, Count { now, 0 });
    if (added) {
        write(now, it->first, 0);
        m_nextFlushMs = std::min(m_nextFlushMs, now + WindowMs);
        if (m_windows.size() == 1)
            m_nextFlushMs = now + WindowMs;
    } else {
        ++it->second.count;
    }
}

void RefusalLog::flushDue()
{
    const std::lock_guard lock(m_mutex);
    flush(m_clock(), false);
}

void RefusalLog::flush(std::int64_t now, bool all)
{
    if (m_windows.empty() || (!all && now < m_nextFlushMs))
        return;
    m_nextFlushMs = std::numeric_limits<std::int64_t>::max();
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (all || now >= it->second.startMs + WindowMs) {
            if (it->second.count > 0)
                write(now, it->first, it->second.count);
            it = m_windows.erase(it);
        } else {
            m_nextFlushMs = std::min(m_nextFlushMs, it->second.startMs + WindowMs);
            ++it;
        }
    }
    std::fflush(m_log);
}

void RefusalLog::write(std::int64_t now, const Key &key, long count)
{
    const std::string when = logTimestamp(now);
    if (count == 0)
        std::fprintf(
            m_log, "%s %s refused: %s\n", when.c_str(), key.first.c_str(), key.second.c_str());
    else
        std::fprintf(m_log, "%s %s refused %ld more times in the minute: %s\n", when.c_str(),
            key.first.c_str(), count, key.second.c_str());
}
