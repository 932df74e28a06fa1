#include "server/http/RefusalLog.h"

#include <algorithm>
#include <ctime>

#include "server/net/CallerLevels.h"
#include "server/text/LogText.h"

namespace {

// Ended minutes written per call, so that no one request pays for a burst.
constexpr std::size_t FlushedPerCall = 8;
// A library message quotes the caller's path or values; cut before any of it.
constexpr std::size_t MaxWording = 60;
constexpr int MaxWords = 5;
constexpr std::size_t MaxMessage = 300;

// The library's wording without what it quotes: its first few words, up to
// the first quote, path, tag or number.
std::string_view wordingOf(std::string_view message)
{
    message = message.substr(0, message.find_first_of("`'\"/<0123456789"));
    std::size_t end = 0;
    for (int words = 0; words < MaxWords && end != message.npos; ++words)
        end = message.find(' ', end + 1);
    message = message.substr(0, std::min({ end, message.size(), MaxWording }));
    while (!message.empty() && message.back() == ' ')
        message.remove_suffix(1);
    return message;
}

} // namespace

RefusalLog::RefusalLog(std::FILE *log, Clock clock, std::size_t capacity)
    : m_log(log)
    , m_clock(std::move(clock))
    , m_windows(std::max<std::size_t>(1, capacity))
{
    m_index.reserve(m_windows.size());
}

RefusalLog::~RefusalLog()
{
    const std::lock_guard lock(m_mutex);
    flush(m_clock(), m_windows.size(), true);
}

void RefusalLog::refused(const std::string &caller, std::string_view reason)
{
    const std::string first = LobbyText::clean(caller, LobbyText::CleanText::Field)
        + " refused: " + LobbyText::clean(reason);
    const std::lock_guard lock(m_mutex);
    count(first, caller == "-" ? caller : CallerLevels::networkOf(caller), reason, false);
}

void RefusalLog::libraryMessage(std::string_view message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.remove_suffix(1);
    const std::string first
        = "- library: " + LobbyText::clean(message, LobbyText::CleanText::Line, MaxMessage);
    const std::lock_guard lock(m_mutex);
    count(first, "- library", wordingOf(message), true);
}

void RefusalLog::count(
    const std::string &first, std::string counted, std::string_view reason, bool library)
{
    const std::int64_t now = m_clock();
    flush(now, FlushedPerCall);
    std::string key = counted;
    key += '\n';
    key += reason;
    if (const auto found = m_index.find(key); found != m_index.end()) {
        ++m_windows[found->second].count;
        return;
    }
    if (m_open == m_windows.size()) {
        if (m_unlisted++ == 0) {
            m_unlistedStartMs = now;
            m_nextDueMs = std::min<std::int64_t>(m_nextDueMs, now + WindowMs);
        }
        return;
    }
    const std::size_t slot = (m_oldest + m_open++) % m_windows.size();
    Window &window = m_windows[slot];
    window.counted = std::move(counted);
    window.reason = LobbyText::clean(reason);
    window.library = library;
    window.startMs = now;
    window.count = 0;
    m_index.emplace(key, slot);
    window.key = std::move(key);
    if (m_open == 1)
        m_nextDueMs = std::min<std::int64_t>(m_nextDueMs, now + WindowMs);
    write(LobbyText::logTimestamp(now) + ' ' + first);
    std::fflush(m_log);
}

void RefusalLog::flushDue()
{
    if (m_clock() < m_nextDueMs.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(m_mutex);
    flush(m_clock(), FlushedPerCall);
}

void RefusalLog::flush(std::int64_t now, std::size_t atMost, bool all)
{
    const std::string stamp = LobbyText::logTimestamp(now);
    bool wrote = false;
    for (; m_open > 0 && atMost > 0; --atMost) {
        Window &oldest = m_windows[m_oldest];
        if (!all && now < oldest.startMs + WindowMs)
            break;
        wrote = wrote || oldest.count > 0;
        close(oldest, stamp);
        m_oldest = (m_oldest + 1) % m_windows.size();
        --m_open;
    }
    if (m_unlisted > 0 && (all || now >= m_unlistedStartMs + WindowMs)) {
        write(stamp + " - refused " + std::to_string(m_unlisted)
            + " times in the minute, by networks past the " + std::to_string(m_windows.size())
            + " counted one by one");
        m_unlisted = 0;
        wrote = true;
    }
    std::int64_t next = INT64_MAX;
    if (m_open > 0)
        next = m_windows[m_oldest].startMs + WindowMs;
    if (m_unlisted > 0)
        next = std::min(next, m_unlistedStartMs + WindowMs);
    m_nextDueMs = next;
    if (wrote)
        std::fflush(m_log);
}

void RefusalLog::close(Window &window, const std::string &stamp)
{
    if (window.count > 0 && window.library)
        write(stamp + " - library: " + std::to_string(window.count)
            + " more in the minute like: " + window.reason);
    else if (window.count > 0)
        write(stamp + ' ' + window.counted + " refused " + std::to_string(window.count)
            + " more times in the minute: " + window.reason);
    m_index.erase(window.key);
    window = Window();
}

void RefusalLog::write(const std::string &line)
{
    std::fprintf(m_log, "%s\n", line.c_str());
}
