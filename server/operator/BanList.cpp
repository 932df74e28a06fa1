#include "server/operator/BanList.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include <arpa/inet.h>

#include "server/LobbyText.h"
#include "server/registry/WireReply.h"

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

BanList::Address masked(BanList::Address address, int prefix)
{
    for (int byte = 0; byte < 16; ++byte) {
        const int bits = std::clamp(prefix - byte * 8, 0, 8);
        address[std::size_t(byte)] &= std::uint8_t(0xff00 >> bits);
    }
    return address;
}

struct AddressHash
{
    std::size_t operator()(const BanList::Address &address) const noexcept
    {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::memcpy(&high, address.data(), 8);
        std::memcpy(&low, address.data() + 8, 8);
        return std::hash<std::uint64_t>()(high * 0x9e3779b97f4a7c15ULL ^ low);
    }
};

} // namespace

// One hash map per prefix length that occurs, each network to the first
// entry that names it.
struct BanList::Table
{
    std::vector<Entry> entries;
    std::vector<int> prefixes; // the lengths that occur, longest first
    std::vector<std::unordered_map<Address, std::size_t, AddressHash>> networks; // by prefix

    explicit Table(std::vector<Entry> all)
        : entries(std::move(all))
        , networks(129)
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
            networks[std::size_t(entries[i].prefix)].try_emplace(entries[i].network, i);
        for (int prefix = 128; prefix >= 0; --prefix) {
            if (!networks[std::size_t(prefix)].empty())
                prefixes.push_back(prefix);
        }
    }

    const Entry *find(const Address &address) const
    {
        std::size_t first = entries.size();
        for (const int prefix : prefixes) {
            const auto &byNetwork = networks[std::size_t(prefix)];
            const auto it = byNetwork.find(masked(address, prefix));
            if (it != byNetwork.end())
                first = std::min(first, it->second);
        }
        return first < entries.size() ? &entries[first] : nullptr;
    }
};

std::optional<BanList::Address> BanList::parseAddress(std::string_view text)
{
    char copy[INET6_ADDRSTRLEN] = {};
    if (text.empty() || text.size() >= sizeof copy || text.find('\0') != text.npos)
        return std::nullopt;
    std::memcpy(copy, text.data(), text.size());
    Address address {};
    in_addr v4 {};
    if (inet_pton(AF_INET, copy, &v4) == 1) {
        address[10] = address[11] = 0xff;
        std::memcpy(address.data() + 12, &v4, 4);
        return address;
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, copy, &v6) == 1) {
        std::memcpy(address.data(), &v6, 16);
        return address;
    }
    return std::nullopt;
}

std::optional<std::vector<BanList::Entry>> BanList::parse(
    std::string_view text, std::string &error, const std::stop_token &stop)
{
    std::vector<Entry> entries;
    // Some Windows editors start a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty()) {
        if (++lineNumber % LinesPerStopCheck == 0 && stop.stop_requested()) {
            error = "stopped while reading";
            return std::nullopt;
        }
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto space = line.find_first_of(" \t");
        const std::string_view pattern = line.substr(0, space);
        Entry entry;
        entry.pattern = std::string(pattern);
        if (space != std::string_view::npos)
            entry.reason = cleanReason(trimmed(line.substr(space)));
        // An IPv4 prefix counts in its own 32 bits; one written as IPv6
        // (::ffff:0:0/96 too) in the 128.
        const auto slash = pattern.find('/');
        const std::string_view host = pattern.substr(0, slash);
        const auto address = parseAddress(host);
        const bool writtenAsIPv4 = host.find(':') == std::string_view::npos;
        bool valid = address.has_value();
        if (valid && slash != std::string_view::npos) {
            const std::string_view digits = pattern.substr(slash + 1);
            int bits = -1;
            const auto [last, failed]
                = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
            valid = failed == std::errc() && last == digits.data() + digits.size()
                && !digits.empty() && bits >= 0 && bits <= (writtenAsIPv4 ? 32 : 128);
            entry.prefix = writtenAsIPv4 ? 96 + bits : bits;
        }
        if (!valid) {
            error = "line " + std::to_string(lineNumber)
                + ": not an address or address/prefix: " + cleanReason(pattern);
            return std::nullopt;
        }
        entry.network = masked(*address, entry.prefix);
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
        old = std::exchange(m_table, table);
    }
    std::unordered_set<std::string> before;
    std::unordered_set<std::string> after;
    before.reserve(old->entries.size());
    after.reserve(table->entries.size());
    for (const Entry &entry : old->entries)
        before.insert(describe(entry));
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
    const auto parsed = parseAddress(address);
    return parsed ? refusal(*parsed) : std::nullopt;
}

std::optional<std::string> BanList::refusal(const Address &address) const
{
    std::shared_ptr<const Table> table;
    {
        const std::shared_lock lock(m_tableMutex);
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
    std::int64_t &until = m_holds[address];
    until = std::max(until, untilMs);
}

bool BanList::held(const std::string &address, std::int64_t now) const
{
    const std::lock_guard lock(m_holdsMutex);
    const auto it = m_holds.find(address);
    return it != m_holds.end() && now < it->second;
}
