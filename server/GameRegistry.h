#pragma once

#include "GameRecord.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class GameStore;

// The texts the lobby answers with. A refusal starts with "NOT_OK" and a
// space, because clients show what follows "NOT_OK" as it stands.
namespace LobbyReplies {
inline constexpr char Ok[] = "OK";
inline constexpr char InvalidAddress[] = "NOT_OK Invalid address.";
inline constexpr char InvalidPasswordFlag[] = "NOT_OK Invalid password flag.";
inline constexpr char TooManyFromAddress[] = "NOT_OK Too many games from your address.";
inline constexpr char LobbyFull[] = "NOT_OK The lobby is full.";
inline constexpr char GameNotFound[] = "NOT_OK Game not found.";
inline constexpr char WrongToken[] = "NOT_OK Wrong token.";
inline constexpr char TooManyRequests[] = "NOT_OK Too many requests.";
inline constexpr char RequestTooLong[] = "NOT_OK Request too long.";
} // namespace LobbyReplies

struct RegistryLimits
{
    std::chrono::milliseconds expiry { std::chrono::seconds(90) };
    int maxGamesPerAddress = 5; // 0: no limit
    int maxGames = 10000; // 0: no limit
};

// Wall-clock milliseconds since the epoch; replaceable so tests can move time.
using WallClock = std::function<std::int64_t()>;
std::int64_t systemWallClock();

// The lobby's games: registration, keep-alive, withdrawal, player counts and
// the list reply. Every change is written to the store before it is made in
// memory, so the two never disagree. Safe to call from any thread.
class GameRegistry final
{
public:
    GameRegistry(GameStore &store, RegistryLimits limits, WallClock clock = systemWallClock);
    GameRegistry(const GameRegistry &) = delete;
    GameRegistry &operator=(const GameRegistry &) = delete;

    // Each returns the reply body for the matching request.
    std::string addGame(const std::string &caller, std::string_view address,
        std::string_view description, std::string_view passFlag);
    std::string refreshGame(std::string_view gameId, std::string_view token);
    std::string removeHost(std::string_view gameId, std::string_view token);
    std::string checkGame(std::string_view gameId);
    std::string stopPlaying(std::string_view gameId);

    // Every live game as "<ip> <id> <players> <passflag> <description><BR>",
    // oldest first. Built once per change and shared, since clients ask for it
    // far more often than games change.
    std::shared_ptr<const std::string> gameList();

    std::size_t liveGames();

private:
    static constexpr int MaxPlayers = 9999;

    // Both expect m_mutex held.
    void expire(std::int64_t now);
    // Counts a player in or out, keeping the count within 1..MaxPlayers.
    std::string changePlayers(std::string_view gameId, int change);
    GameRecord *findOwned(std::string_view gameId, std::string_view token, std::string &refusal);
    void erase(std::map<std::int64_t, GameRecord>::iterator it);

    GameStore &m_store;
    const RegistryLimits m_limits;
    const WallClock m_clock;

    std::mutex m_mutex;
    std::map<std::int64_t, GameRecord> m_games; // ids grow, so this is oldest first
    std::unordered_map<std::string, int> m_gamesPerOwner;
    // No game can expire before this time; spares a sweep on most requests.
    std::int64_t m_nextExpiry = 0;
    std::shared_ptr<const std::string> m_list;
};
