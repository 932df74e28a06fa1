#pragma once

#include "Outcome.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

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
    virtual Registration add(const NewGame &game, std::int64_t now) = 0;
    // TooManyRequests when the game's own keep-alive budget is spent.
    virtual Outcome refresh(std::int64_t id, std::string_view token, std::int64_t now) = 0;
    virtual Outcome remove(std::int64_t id, std::string_view token, std::int64_t now) = 0;
    // A player (LobbyText::playerOf the caller) counts once per game, however
    // often it joins, and only while its site has players to spare in that
    // game; leaving lowers the count only for a player that had joined.
    virtual Outcome join(std::int64_t id, const std::string &caller, std::int64_t now) = 0;
    virtual Outcome leave(std::int64_t id, const std::string &caller, std::int64_t now) = 0;
    // Every live game as "<ip> <id> <players> <passflag> <description><BR>", oldest first.
    virtual GameList list(std::int64_t now) = 0;

protected:
    GameStore() = default;
    GameStore(const GameStore &) = delete;
    GameStore &operator=(const GameStore &) = delete;

    static constexpr int MaxPlayers = 9999;
};
