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
//   owners, networks, sites hashes: live games per owner address, network and site
//   sites:<id>              hash: players of the game per site
//   tokens                  hash: token -> id of every live game
//   void:<token>            a token whose registration must not stand (expires)
//   version                 counter bumped by every change the list shows
//   expired                 counter of games dropped for want of keep-alives
//   list, list_version      the list reply rendered for that version (a cache, not persisted)
//   rate:a:<addr>, rate:n:<net>   request-rate state (GCRA), expiring on their own
//   rate:pc:<net>           port checks of a network (GCRA), likewise
// A game's hash also holds keep_alive_due (its keep-alive budget), and
// check_port and checked_at (the first port checked, the last check's time).
namespace RedisScripts {

enum Script
{
    // ARGV: now, expiry, max games, max per address, max per network, owner,
    // network, address, description, password flag, token, site, max per site.
    // Returns the new id, or -1 lobby full, -2 too many from the address,
    // -3 too many from the network or site, -4 the token is void.
    Add,
    // ARGV: now, expiry, id, token, keep-alive interval, keep-alive burst.
    // Returns 0, -1 not found, -2 wrong token, -3 the game's budget is spent.
    Refresh,
    // ARGV: now, expiry, id, token. Returns 0, -1 not found, -2 wrong token.
    Remove,
    // ARGV: now, expiry, id, player, most players, site, most per site.
    // Returns 0 or -1 not found.
    Join,
    // ARGV: now, expiry, id, player, site. Returns 0 or -1 not found.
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
    // ARGV: now, expiry, then tokens. Returns 0.
    Void,
    // ARGV: now, expiry, id, token, keep-alive interval, keep-alive burst,
    // caller, port, check interval, network, checks per network a minute.
    // Returns { 0, address }, or { code }: -1 not found, -2 wrong token, -3
    // the game's budget is spent, -4 not the caller's address, -5 another
    // port, -6 checked within the interval, -7 the network's checks are spent.
    ClaimPortCheck,
    ScriptCount,
};

// The Lua source of a script.
const std::string &source(Script script);

} // namespace RedisScripts
