#pragma once

#include <string>

// The Lua scripts that make each lobby operation one atomic step in Redis, so
// that nodes racing each other can never both pass a limit.
//
// Keys, all under "skarnel:":
//   next_id                 counter of game ids; never reset, so ids are never reused
//   game:<id>               hash: address, description, password, token, owner, network, created
//   players:<id>            set of caller addresses that joined
//   records                 hash: id -> the game's list record, rendered at each change
//   live                    sorted set of ids scored by id: the list's order
//   seen                    sorted set of ids scored by last-seen time: expiry
//   owners, networks        hashes: live games per owner address and per network
//   version                 counter bumped by every change the list shows
//   expired                 counter of games dropped for want of keep-alives
//   list, list_version      the list reply rendered for that version (a cache, not persisted)
//   rate:a:<addr>, rate:n:<net>   request-rate state (GCRA), expiring on their own
namespace RedisScripts {

enum Script
{
    // ARGV: now, expiry, max games, max per address, max per network, owner,
    // network, address, description, password flag, token.
    // Returns the new id, or -1 lobby full, -2 too many from the address,
    // -3 too many from the network.
    Add,
    // ARGV: now, expiry, id, token. Returns 0, -1 not found, -2 wrong token.
    Refresh,
    Remove,
    // ARGV: now, expiry, id, caller, most players. Returns 0 or -1 not found.
    Join,
    Leave,
    // ARGV: now, expiry, the version the caller holds. Returns { version } when
    // that is still current, else { version, list reply }. A sweep leaves at
    // most a few games that lapsed this very moment; the next call drops them.
    List,
    // KEYS: address key, network key. ARGV: now, then rate and burst of the
    // address, then of the network (rate 0: no limit). Returns 0 or 1 refused.
    Admit,
    // ARGV: now, expiry, the version the caller holds. Returns { version }
    // when that is still current, else { version, expired count, then per
    // game id, address, password, description, created, owner, players }.
    Listing,
    // ARGV: now, expiry, id. Returns the owner's address, or -1 not found.
    Unlist,
    ScriptCount,
};

// The Lua source of a script.
const std::string &source(Script script);

} // namespace RedisScripts
