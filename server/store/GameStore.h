#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/store/Outcome.h"

// A store that cannot be opened or reached at start.
class StoreError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A game as the registry hands it over: checked, cleaned, with its token.
struct NewGame
{
    std::string address;
    std::string description;
    bool hasPassword = false;
    std::string token;
    std::string owner; // the caller address that registers it
    std::string network; // the owner's /24 or /64
    std::string site; // the owner's /24 or /48
};

// A check of a game's port, asked with the game's token.
struct PortCheckAsk
{
    std::string caller; // canonical, as a game's address is kept
    std::string network; // the caller's /24 or /64
    std::uint16_t port = 0;
};

// Where a port check may go: the game's address, when the outcome is Ok.
struct PortCheckClaim
{
    PortCheckClaim(Outcome outcome = Outcome::Ok, std::string address = {})
        : outcome(outcome)
        , address(std::move(address))
    { }

    Outcome outcome;
    std::string address;
};

// A live game as the operator's views show it.
struct ListedGame
{
    std::int64_t id = 0;
    std::string address;
    int players = 1;
    bool hasPassword = false;
    std::string description;
    std::int64_t createdMs = 0;
    std::string owner;
};

// Every live game, oldest first, shared like the list reply: the same vector
// comes back until the list changes, so views rendered from it can be kept.
struct Listing
{
    Listing(Outcome outcome = Outcome::Ok,
        std::shared_ptr<const std::vector<ListedGame>> games = {}, std::uint64_t expired = 0)
        : outcome(outcome)
        , games(std::move(games))
        , expired(expired)
    { }

    Outcome outcome;
    std::shared_ptr<const std::vector<ListedGame>> games;
    // Games dropped for want of keep-alives since the store began counting.
    std::uint64_t expired;
};

// A game taken off the list by the operator, and who had registered it.
struct Unlisting
{
    Unlisting(Outcome outcome = Outcome::Ok, std::string owner = {})
        : outcome(outcome)
        , owner(std::move(owner))
    { }

    Outcome outcome;
    std::string owner;
};

// Games taken off the list at once (a ban's), and which of them were there.
struct BatchUnlisting
{
    Outcome outcome = Outcome::Ok;
    std::vector<std::int64_t> removed;
};

// Where the lobby's games live. Each call checks its limits and makes its
// change as one atomic step, also when several lobby nodes share the store.
// Times are the caller's wall-clock milliseconds; a game not refreshed for
// the expiry is gone for every call. Safe to call from any thread.
class GameStore
{
public:
    virtual ~GameStore() = default;

    // Counts one request of the caller against its address's and network's rates.
    virtual Outcome admit(const std::string &caller, const std::string &network, std::int64_t now)
        = 0;
    virtual RegistrationResult add(const NewGame &game, std::int64_t now) = 0;
    // TooManyRequests when the game's own keep-alive budget is spent.
    virtual Outcome refresh(std::int64_t id, std::string_view token, std::int64_t now) = 0;
    virtual Outcome remove(std::int64_t id, std::string_view token, std::int64_t now) = 0;
    // A player (CallerLevels::playerOf the caller) counts once per game, however
    // often it joins, and only while its site has players to spare in that
    // game; leaving lowers the count only for a player that had joined.
    virtual Outcome join(std::int64_t id, const std::string &caller, std::int64_t now) = 0;
    virtual Outcome leave(std::int64_t id, const std::string &caller, std::int64_t now) = 0;
    // A port check by the game's owner, charged to the game's keep-alive
    // budget (TooManyRequests when spent). Then, in this order: the caller
    // must be the game's address (InvalidAddress), the port the first the
    // game checked (AnotherPortChecked), the game's last check a
    // portCheckInterval old (CheckedRecently) and the network must have
    // checks to spare (TooManyPortChecks). Ok counts the check and gives the
    // address to check.
    virtual PortCheckClaim claimPortCheck(
        std::int64_t id, std::string_view token, const PortCheckAsk &ask, std::int64_t now)
        = 0;
    // Every live game as "<ip> <id> <players> <passflag> <description><BR>", oldest first.
    virtual GameList list(std::int64_t now) = 0;

    // The operator's side: the games with their details, a game removed
    // whatever its token, and why the store cannot serve (empty when it can).
    virtual Listing listing(std::int64_t now) = 0;
    virtual Unlisting unlist(std::int64_t id, std::int64_t now) = 0;
    // Many games in one step (one write, one script), for a ban's reload.
    virtual BatchUnlisting unlist(const std::vector<std::int64_t> &ids, std::int64_t now) = 0;
    virtual std::string unhealthy() = 0;

    GameStore(const GameStore &) = delete;
    GameStore &operator=(const GameStore &) = delete;

protected:
    GameStore() = default;

    static constexpr int MaxPlayers = 9999;
};
