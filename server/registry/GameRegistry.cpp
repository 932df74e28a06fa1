/*
 * Turns each lobby request into a call on the GameStore, stamped with the registry's clock. Wire
 * text is checked here first: game ids are parsed, and an id that does not parse is answered as
 * GameNotFound without reaching the store. Addresses, password flags and ports are judged before
 * anything is stored. A new game's token, owner, network and site are filled in here from the
 * caller; limits, expiry and counts are left to the store.
 */
#include "server/registry/GameRegistry.h"

#include <chrono>

#include "server/net/CallerLevels.h"
#include "server/net/IpAddress.h"
#include "server/net/PublicAddress.h"
#include "server/registry/AddressPolicy.h"
#include "server/text/GameText.h"
#include "server/text/GameToken.h"

std::int64_t systemWallClock()
{
    using namespace std::chrono;
    // Milliseconds since the Unix epoch by the system clock, which moves whenever the system time
    // is set.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

GameRegistry::GameRegistry(GameStore &store, WallClock clock)
    : m_store(store)
    , m_clock(std::move(clock))
{ }

Outcome GameRegistry::admit(const std::string &caller)
{
    // Both the address and its network level go to the store, which decides how each is counted.
    return m_store.admit(caller, CallerLevels::networkOf(caller), m_clock());
}

RegistrationResult GameRegistry::addGame(const std::string &caller, std::string_view address,
    std::string_view description, std::string_view passFlag, bool forwarded)
{
    // Malformed, someone else's public address, or a reserved one: all one
    // refusal, so that clients keep reading the text they know.
    if (AddressPolicy::judge(caller, address, forwarded) != AddressPolicy::Verdict::Accepted)
        return { Outcome::InvalidAddress };
    // The flag must be exactly "1" or "0"; "true", " 1" or an empty value is refused.
    if (passFlag != "1" && passFlag != "0")
        return { Outcome::InvalidPasswordFlag };
    NewGame game;
    game.address = std::string(address);
    game.description = LobbyText::sanitizeDescription(description);
    game.hasPassword = passFlag == "1";
    // A fresh token for each registration; the host must present it to refresh or remove the game.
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

JudgedPortCheck GameRegistry::judgePortCheck(
    const std::string &caller, std::string_view port, std::string_view transport, bool anyAddress)
{
    // Plain decimal only: no sign, no leading zero, no white space.
    const bool decimal = !port.empty() && port.size() <= 5 && port.front() != '0'
        && port.find_first_not_of("0123456789") == std::string_view::npos;
    // At most five digits, so stol cannot overflow. A failed text test gives 0, which the range
    // check turns into InvalidPort.
    const long number = decimal ? std::stol(std::string(port)) : 0;
    if (number < 1 || number > 65535)
        return { Outcome::InvalidPort };
    if (transport != "tcp")
        return { Outcome::NotTcp };
    const auto address = IpAddress::parse(caller);
    // The check targets the caller's own address, so an unparsable one is never checkable, even
    // with anyAddress.
    if (!address || (!anyAddress && !isPublicUnicast(*address)))
        return { Outcome::AddressNotCheckable };
    return { Outcome::Ok, std::uint16_t(number) };
}

PortCheckClaim GameRegistry::claimPortCheck(
    const std::string &caller, std::string_view gameId, std::string_view token, std::uint16_t port)
{
    const auto id = LobbyText::parseGameId(gameId);
    if (!id)
        return { Outcome::GameNotFound };
    // Compared with the game's address as kept, which registration made canonical.
    const std::string own = canonicalAddress(caller).value_or(caller);
    return m_store.claimPortCheck(
        *id, token, PortCheckAsk { own, CallerLevels::networkOf(own), port }, m_clock());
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
