/*
 * Keeps the lobby's games in memory, mirrored in a GameStore, under one mutex. Each public call
 * takes the lock and first drops games not seen within the expiry, so lapsed games never count
 * toward limits or appear in the list. Every change goes to the store before the map. A per-owner
 * count enforces the per-address limit, and the list text is built once and cached until a change
 * clears it. The token that addGame returns guards refresh and removal; changing the player count
 * needs only the id.
 */
#include "GameRegistry.h"

#include "GameStore.h"
#include "LobbyText.h"
#include "registry/AddressPolicy.h"

#include <algorithm>
#include <limits>
#include <vector>

std::int64_t systemWallClock()
{
    using namespace std::chrono;
    // Wall-clock milliseconds since the epoch, so stored times compare across restarts.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

GameRegistry::GameRegistry(GameStore &store, RegistryLimits limits, WallClock clock)
    : m_store(store)
    , m_limits(limits)
    , m_clock(std::move(clock))
{
    for (GameRecord &game : m_store.loadAll()) {
        // Rebuilds the per-owner counts, which are not stored.
        ++m_gamesPerOwner[game.owner];
        m_games.emplace(game.id, std::move(game));
    }
    // Expiry goes on from the stored times: games that lapsed while the lobby
    // was down go now.
    const std::lock_guard lock(m_mutex);
    expire(m_clock());
}

std::string GameRegistry::addGame(const std::string &caller, std::string_view address,
    std::string_view description, std::string_view passFlag)
{
    // Checked before the lock is taken, since these checks need no shared state.
    if (AddressPolicy::judge(caller, address) != AddressPolicy::Verdict::Accepted)
        return LobbyReplies::InvalidAddress;
    if (passFlag != "1" && passFlag != "0")
        return LobbyReplies::InvalidPasswordFlag;

    GameRecord game;
    game.address = std::string(address);
    game.description = LobbyText::sanitizeDescription(description);
    game.hasPassword = passFlag == "1";
    game.token = LobbyText::newToken();
    game.owner = caller;

    const std::lock_guard lock(m_mutex);
    const std::int64_t now = m_clock();
    // Runs before the limits, so games that have lapsed free their places.
    expire(now);
    // A limit of 0 or less means no limit.
    if (m_limits.maxGames > 0 && m_games.size() >= std::size_t(m_limits.maxGames))
        return LobbyReplies::LobbyFull;
    const auto owned = m_gamesPerOwner.find(caller);
    if (m_limits.maxGamesPerAddress > 0 && owned != m_gamesPerOwner.end()
        && owned->second >= m_limits.maxGamesPerAddress)
        return LobbyReplies::TooManyFromAddress;

    game.createdMs = now;
    game.lastSeenMs = now;
    // The store assigns the id, so the record is inserted before it enters the map.
    game.id = m_store.insert(game);
    // The reply is the id and the token, split by a space, for example "42 " followed by the
    // token.
    const std::string reply = std::to_string(game.id) + ' ' + game.token;
    ++m_gamesPerOwner[caller];
    // While the map is empty expire() never runs, so m_nextExpiry may be stale; the new game is
    // the earliest to lapse. With an expiry of 300000 ms and now = 1000, it is 301000.
    if (m_games.empty())
        m_nextExpiry = now + m_limits.expiry.count();
    m_games.emplace(game.id, std::move(game));
    m_list.reset();
    return reply;
}

std::string GameRegistry::refreshGame(std::string_view gameId, std::string_view token)
{
    const std::lock_guard lock(m_mutex);
    const std::int64_t now = m_clock();
    expire(now);
    std::string refusal;
    GameRecord *game = findOwned(gameId, token, refusal);
    if (!game)
        return refusal;
    m_store.touch(game->id, now);
    // The list shows no times, so the cached list stays valid.
    game->lastSeenMs = now;
    return LobbyReplies::Ok;
}

std::string GameRegistry::removeHost(std::string_view gameId, std::string_view token)
{
    const std::lock_guard lock(m_mutex);
    expire(m_clock());
    std::string refusal;
    GameRecord *game = findOwned(gameId, token, refusal);
    if (!game)
        return refusal;
    // The store removes first; erase() then updates the owner count and drops the cached list.
    m_store.remove({ game->id });
    erase(m_games.find(game->id));
    return LobbyReplies::Ok;
}

std::string GameRegistry::checkGame(std::string_view gameId)
{
    // Capped so that repeated joins cannot grow the number without bound.
    return changePlayers(gameId, +1);
}

std::string GameRegistry::stopPlaying(std::string_view gameId)
{
    // The host is always in its own game.
    return changePlayers(gameId, -1);
}

std::string GameRegistry::changePlayers(std::string_view gameId, int change)
{
    const auto id = LobbyText::parseGameId(gameId);
    const std::lock_guard lock(m_mutex);
    expire(m_clock());
    const auto it = id ? m_games.find(*id) : m_games.end();
    if (it == m_games.end())
        return LobbyReplies::GameNotFound;
    GameRecord &game = it->second;
    // Kept within 1 to MaxPlayers: a host alone stopping gives clamp(0) = 1, so nothing is
    // written.
    const int players = std::clamp(game.players + change, 1, MaxPlayers);
    // Only a real change writes to the store and rebuilds the list.
    if (players != game.players) {
        m_store.setPlayers(game.id, players);
        game.players = players;
        m_list.reset();
    }
    return LobbyReplies::Ok;
}

std::shared_ptr<const std::string> GameRegistry::gameList()
{
    const std::lock_guard lock(m_mutex);
    expire(m_clock());
    // Callers keep the string they got through the shared pointer, even after a change resets
    // m_list.
    if (!m_list) {
        std::string list;
        list.reserve(m_games.size() * 64);
        for (const auto &[id, game] : m_games) {
            // One line per game: address, id, players, password flag, description, then "<BR>",
            // for example "addr 7 2 1 text<BR>".
            list += game.address;
            list += ' ';
            list += std::to_string(id);
            list += ' ';
            list += std::to_string(game.players);
            list += game.hasPassword ? " 1 " : " 0 ";
            list += game.description;
            list += "<BR>";
        }
        m_list = std::make_shared<const std::string>(std::move(list));
    }
    return m_list;
}

std::size_t GameRegistry::liveGames()
{
    const std::lock_guard lock(m_mutex);
    expire(m_clock());
    return m_games.size();
}

void GameRegistry::expire(std::int64_t now)
{
    // Refreshes only move lastSeenMs forward, so m_nextExpiry is never later than the first real
    // lapse; a value that is too early costs one scan that finds nothing.
    if (m_games.empty() || now < m_nextExpiry)
        return;
    const std::int64_t expiry = m_limits.expiry.count();
    std::vector<std::int64_t> lapsed;
    // Stays at the maximum when every game lapses; addGame sets it again for the next game.
    std::int64_t nextExpiry = std::numeric_limits<std::int64_t>::max();
    for (const auto &[id, game] : m_games) {
        if (now >= game.lastSeenMs + expiry)
            lapsed.push_back(id);
        else
            nextExpiry = std::min(nextExpiry, game.lastSeenMs + expiry);
    }
    m_store.remove(lapsed);
    for (const std::int64_t id : lapsed)
        erase(m_games.find(id));
    m_nextExpiry = nextExpiry;
}

GameRecord *GameRegistry::findOwned(
    std::string_view gameId, std::string_view token, std::string &refusal)
{
    const auto id = LobbyText::parseGameId(gameId);
    const auto it = id ? m_games.find(*id) : m_games.end();
    if (it == m_games.end()) {
        refusal = LobbyReplies::GameNotFound;
        return nullptr;
    }
    // tokensEqual decides the comparison; an unknown id is reported before any token is looked at.
    if (!LobbyText::tokensEqual(it->second.token, token)) {
        refusal = LobbyReplies::WrongToken;
        return nullptr;
    }
    return &it->second;
}

void GameRegistry::erase(std::map<std::int64_t, GameRecord>::iterator it)
{
    const auto owned = m_gamesPerOwner.find(it->second.owner);
    // An owner with no games left is erased, so the map holds only owners with live games.
    if (owned != m_gamesPerOwner.end() && --owned->second <= 0)
        m_gamesPerOwner.erase(owned);
    m_games.erase(it);
    m_list.reset();
}
