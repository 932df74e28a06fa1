#include "server/registry/GameRegistry.h"

#include <chrono>

#include "server/net/CallerLevels.h"
#include "server/registry/AddressPolicy.h"
#include "server/text/GameText.h"
#include "server/text/GameToken.h"

std::int64_t systemWallClock()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

GameRegistry::GameRegistry(GameStore &store, WallClock clock)
    : m_store(store)
    , m_clock(std::move(clock))
{ }

Outcome GameRegistry::admit(const std::string &caller)
{
    return m_store.admit(caller, CallerLevels::networkOf(caller), m_clock());
}

RegistrationResult GameRegistry::addGame(const std::string &caller, std::string_view address,
    std::string_view description, std::string_view passFlag, bool forwarded)
{
    // Malformed, someone else's public address, or a reserved one: all one
    // refusal, so that clients keep reading the text they know.
    if (AddressPolicy::judge(caller, address, forwarded) != AddressPolicy::Verdict::Accepted)
        return { Outcome::InvalidAddress };
    if (passFlag != "1" && passFlag != "0")
        return { Outcome::InvalidPasswordFlag };
    NewGame game;
    game.address = std::string(address);
    game.description = LobbyText::sanitizeDescription(description);
    game.hasPassword = passFlag == "1";
    game.token = LobbyText::newToken();
    game.owner = caller;
    game.network = CallerLevels::networkOf(caller);
    game.site = CallerLevels::siteOf(caller);
    return m_store.add(game, m_clock());
}

Outcome GameRegistry::refreshGame(std::string_view gameId, std::string_view token)
{
    const auto id = LobbyText::parseGameId(gameId);
    return id ? m_store.refresh(*id, token, m_clock()) : Outcome::GameNotFound;
}

Outcome GameRegistry::removeHost(std::string_view gameId, std::string_view token)
{
    const auto id = LobbyText::parseGameId(gameId);
    return id ? m_store.remove(*id, token, m_clock()) : Outcome::GameNotFound;
}

Outcome GameRegistry::checkGame(const std::string &caller, std::string_view gameId)
{
    const auto id = LobbyText::parseGameId(gameId);
    return id ? m_store.join(*id, caller, m_clock()) : Outcome::GameNotFound;
}

Outcome GameRegistry::stopPlaying(const std::string &caller, std::string_view gameId)
{
    const auto id = LobbyText::parseGameId(gameId);
    return id ? m_store.leave(*id, caller, m_clock()) : Outcome::GameNotFound;
}

GameList GameRegistry::gameList()
{
    return m_store.list(m_clock());
}

Listing GameRegistry::listing()
{
    return m_store.listing(m_clock());
}

Unlisting GameRegistry::unlist(std::int64_t id)
{
    return m_store.unlist(id, m_clock());
}

BatchUnlisting GameRegistry::unlist(const std::vector<std::int64_t> &ids)
{
    return m_store.unlist(ids, m_clock());
}

std::string GameRegistry::unhealthy()
{
    return m_store.unhealthy();
}
