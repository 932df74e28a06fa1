#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/net/AddressSet.h"
#include "server/net/IpAddress.h"

// Who may not register, keep alive or join games: the operator's ban file
// (one address or address/prefix a line, an optional reason after it, "#"
// starts a comment), plus addresses held off for a while after one of their
// games was unlisted. Safe to call from any thread.
//
// A lookup is one AddressSet lookup, whatever the number of entries; where
// entries overlap, the one written first gives the reason.
class BanList final
{
public:
    struct Entry
    {
        std::string pattern; // as written in the file
        std::string reason; // may be empty
        AddressSet::Network network;
    };

    // The entries of a ban file's text; nothing, with the line and what is
    // wrong in `error`, when a line is not an address or network (or when
    // `stop` was requested meanwhile, with `error` saying so).
    static std::optional<std::vector<Entry>> parse(
        std::string_view text, std::string &error, const std::stop_token &stop = {});

    BanList();
    BanList(const BanList &) = delete;
    BanList &operator=(const BanList &) = delete;

    // Puts these entries in place, built aside and swapped in; returns one
    // line per entry added or lifted.
    std::vector<std::string> replace(std::vector<Entry> entries);
    std::size_t size() const;

    // The refusal for an address that is banned: "NOT_OK Banned." or
    // "NOT_OK " and the entry's reason.
    std::optional<std::string> refusal(std::string_view address) const;
    std::optional<std::string> refusal(const IpAddress &address) const;

    // Keeps an address from registering until untilMs.
    void hold(const std::string &address, std::int64_t now, std::int64_t untilMs);
    bool held(const std::string &address, std::int64_t now) const;

private:
    struct Table;

    mutable std::shared_mutex m_tableMutex;
    std::shared_ptr<const Table> m_table;
    mutable std::mutex m_holdsMutex;
    std::unordered_map<std::string, std::int64_t> m_holds;
};
