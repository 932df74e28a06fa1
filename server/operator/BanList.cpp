/*
 * Parses ban-file text into entries and keeps them in an immutable Table behind a shared_ptr.
 * replace builds a new Table aside and swaps the pointer under an exclusive lock. Lookups copy the
 * pointer under a shared lock and search without holding it. Temporary holds live in a separate
 * map under their own mutex, so ban lookups and holds never contend.
 */
#include "server/operator/BanList.h"

#include <algorithm>
#include <unordered_set>

#include "server/registry/WireReply.h"
#include "server/text/LogText.h"

namespace {

constexpr std::size_t MaxReasonLength = 100;
// How often parsing looks whether the lobby is stopping.
constexpr int LinesPerStopCheck = 4096;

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

// Entries and networks are built in the same order, so the index firstMatch returns is also the
// index into entries.
struct BanList::Table
{
    std::vector<Entry> entries;
    AddressSet networks;

    explicit Table(std::vector<Entry> all)
        : entries(std::move(all))
        , networks(networksOf(entries))
    { }

    static std::vector<AddressSet::Network> networksOf(const std::vector<Entry> &entries)
    {
        std::vector<AddressSet::Network> networks;
        networks.reserve(entries.size());
        for (const Entry &entry : entries)
            networks.push_back(entry.network);
        return networks;
    }

    const Entry *find(const IpAddress &address) const
    {
        const auto first = networks.firstMatch(address);
        return first ? &entries[*first] : nullptr;
    }
};

std::optional<std::vector<BanList::Entry>> BanList::parse(
    std::string_view text, std::string &error, const std::stop_token &stop)
{
    std::vector<Entry> entries;
    // Some Windows editors start a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    // Every line is counted, blank and comment lines too, so the number in an error matches the
    // file. The stop is looked at only on every 4096th line.
    int lineNumber = 0;
    while (!text.empty()) {
        if (++lineNumber % LinesPerStopCheck == 0 && stop.stop_requested()) {
            error = "stopped while reading";
            return std::nullopt;
        }
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Everything from the first '#' is a comment, even after the address. Trimming also drops
        // a '\r' left by CRLF line endings.
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        // The pattern ends at the first space or tab; the rest of the line, trimmed and cleaned,
        // becomes the reason.
        const auto space = line.find_first_of(" \t");
        const std::string_view pattern = line.substr(0, space);
        Entry entry;
        entry.pattern = std::string(pattern);
        if (space != std::string_view::npos)
            entry.reason = cleanReason(trimmed(line.substr(space)));
        // An IPv4 prefix counts in its own 32 bits; one written as IPv6
        // (::ffff:0:0/96 too) in the 128.
        const auto network = AddressSet::parseNetwork(pattern, AddressSet::MappedPrefix::AsWritten);
        const bool valid = network.has_value();
        if (!valid) {
            // The bad pattern is cleaned too before it goes into the error, since it comes
            // straight from the file.
            error = "line " + std::to_string(lineNumber)
                + ": not an address or address/prefix: " + cleanReason(pattern);
            return std::nullopt;
        }
        entry.network = *network;
        entries.push_back(std::move(entry));
    }
    return entries;
}

BanList::BanList()
    : m_table(std::make_shared<const Table>(std::vector<Entry>()))
{ }

std::vector<std::string> BanList::replace(std::vector<Entry> entries)
{
    auto table = std::make_shared<const Table>(std::move(entries));
    std::shared_ptr<const Table> old;
    {
        const std::unique_lock lock(m_tableMutex);
        // Only the swap happens under the exclusive lock; the table is built before it and the
        // changes are worked out after it.
        old = std::exchange(m_table, table);
    }
    std::unordered_set<std::string> before;
    std::unordered_set<std::string> after;
    before.reserve(old->entries.size());
    after.reserve(table->entries.size());
    for (const Entry &entry : old->entries)
        before.insert(describe(entry));
    // Entries are compared by their described text, so a changed reason shows up as one ban lifted
    // and one ban added. `after` ends up holding every new text plus each lifted one, so duplicate
    // lines in either file yield a single change line.
    std::vector<std::string> changes;
    for (const Entry &entry : table->entries) {
        std::string text = describe(entry);
        if (!before.contains(text) && after.insert(text).second)
            changes.push_back("ban added: " + text);
        else
            after.insert(std::move(text));
    }
    for (const Entry &entry : old->entries) {
        std::string text = describe(entry);
        if (!after.contains(text) && after.insert(text).second)
            changes.push_back("ban lifted: " + text);
    }
    return changes;
}

std::size_t BanList::size() const
{
    const std::shared_lock lock(m_tableMutex);
    return m_table->entries.size();
}

std::optional<std::string> BanList::refusal(std::string_view address) const
{
    // A string that does not parse as an address is never refused here.
    const auto parsed = IpAddress::parse(address);
    return parsed ? refusal(*parsed) : std::nullopt;
}

std::optional<std::string> BanList::refusal(const IpAddress &address) const
{
    std::shared_ptr<const Table> table;
    {
        const std::shared_lock lock(m_tableMutex);
        // Keeping its own copy of the pointer keeps the old table alive through the search, even
        // if replace swaps it meanwhile.
        table = m_table;
    }
    const Entry *entry = table->find(address);
    if (!entry)
        return std::nullopt;
    return entry->reason.empty() ? std::string(WireText::Banned) : "NOT_OK " + entry->reason;
}

void BanList::hold(const std::string &address, std::int64_t now, std::int64_t untilMs)
{
    const std::lock_guard lock(m_holdsMutex);
    // Lapsed holds go whenever one is added, so the map stays as small as
    // the operator's recent actions.
    std::erase_if(m_holds, [now](const auto &held) { return held.second <= now; });
    // A new hold never shortens an existing one: the later end time wins.
    std::int64_t &until = m_holds[address];
    until = std::max(until, untilMs);
}

bool BanList::held(const std::string &address, std::int64_t now) const
{
    const std::lock_guard lock(m_holdsMutex);
    const auto it = m_holds.find(address);
    // A hold ending exactly at `now` has lapsed, which matches the erase in hold.
    return it != m_holds.end() && now < it->second;
}
