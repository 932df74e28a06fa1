#include "server/operator/BanList.h"

#include <algorithm>
#include <set>

#include "server/LobbyText.h"
#include "server/registry/WireReply.h"

namespace {

constexpr std::size_t MaxReasonLength = 100;

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A reason reaches clients inside a lobby reply, and the log: one line that hides nothing.
std::string cleanReason(std::string_view raw)
{
    return LobbyText::clean(raw, LobbyText::CleanText::Line, MaxReasonLength);
}

std::string describe(const BanList::Entry &entry)
{
    return entry.reason.empty() ? entry.pattern : entry.pattern + " (" + entry.reason + ")";
}

} // namespace

std::optional<std::vector<BanList::Entry>> BanList::parse(std::string_view text, std::string &error)
{
    std::vector<Entry> entries;
    // Some Windows editors start a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto space = line.find_first_of(" \t");
        Entry entry;
        entry.pattern = std::string(line.substr(0, space));
        if (space != std::string_view::npos)
            entry.reason = cleanReason(trimmed(line.substr(space)));
        auto matcher = TrustedProxies::parse({ entry.pattern });
        if (!matcher) {
            error = "line " + std::to_string(lineNumber)
                + ": not an address or address/prefix: " + cleanReason(entry.pattern);
            return std::nullopt;
        }
        entry.matcher = std::move(*matcher);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> BanList::replace(std::vector<Entry> entries)
{
    std::set<std::string> before;
    std::set<std::string> after;
    for (const Entry &entry : entries)
        after.insert(describe(entry));
    {
        const std::unique_lock lock(m_entriesMutex);
        for (const Entry &entry : m_entries)
            before.insert(describe(entry));
        m_entries = std::move(entries);
    }
    std::vector<std::string> changes;
    for (const std::string &added : after) {
        if (!before.contains(added))
            changes.push_back("ban added: " + added);
    }
    for (const std::string &lifted : before) {
        if (!after.contains(lifted))
            changes.push_back("ban lifted: " + lifted);
    }
    return changes;
}

std::size_t BanList::size() const
{
    const std::shared_lock lock(m_entriesMutex);
    return m_entries.size();
}

std::optional<std::string> BanList::refusal(std::string_view address) const
{
    const std::shared_lock lock(m_entriesMutex);
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
        [address](const Entry &e) { return e.matcher.contains(address); });
    if (entry == m_entries.end())
        return std::nullopt;
    return entry->reason.empty() ? std::string(WireText::Banned) : "NOT_OK " + entry->reason;
}

void BanList::hold(const std::string &address, std::int64_t now, std::int64_t untilMs)
{
    const std::lock_guard lock(m_holdsMutex);
    // Lapsed holds go whenever one is added, so the map stays as small as
    // the operator's recent actions.
    std::erase_if(m_holds, [now](const auto &held) { return held.second <= now; });
    std::int64_t &until = m_holds[address];
    until = std::max(until, untilMs);
}

bool BanList::held(const std::string &address, std::int64_t now) const
{
    const std::lock_guard lock(m_holdsMutex);
    const auto it = m_holds.find(address);
    return it != m_holds.end() && now < it->second;
}
