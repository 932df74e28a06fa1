#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/store/GameStore.h"
#include "server/store/Outcome.h"

// A port check as asked, judged before anything is reserved for it.
struct JudgedPortCheck
{
    Outcome outcome = Outcome::Ok;
    std::uint16_t port = 0;
};

// Wall-clock milliseconds since the epoch; replaceable so tests can move time.
using WallClock = std::function<std::int64_t()>;
std::int64_t systemWallClock();

// The lobby's rules for each request: what a caller may send, what a game is
// made of, who owns it. Limits, expiry and player counts are kept by the
// store, which the registry knows only through its interface. Every call
// returns a typed outcome; wireReply() (WireReply.h) makes the reply.
// Safe to call from any thread.
class GameRegistry final
{
public:
    explicit GameRegistry(GameStore &store, WallClock clock = systemWallClock);
    GameRegistry(const GameRegistry &) = delete;
    GameRegistry &operator=(const GameRegistry &) = delete;

    // Counts a request of the caller against the request rates; Ok lets it in.
    Outcome admit(const std::string &caller);

    // forwarded: the caller was named by a proxy, so it is never this machine.
    RegistrationResult addGame(const std::string &caller, std::string_view address,
        std::string_view description, std::string_view passFlag, bool forwarded = false);
    Outcome refreshGame(std::string_view gameId, std::string_view token);
    Outcome removeHost(std::string_view gameId, std::string_view token);
    Outcome checkGame(const std::string &caller, std::string_view gameId);
    Outcome stopPlaying(const std::string &caller, std::string_view gameId);
    // A check of the caller's game's port, in two steps. First what needs no
    // store: the port (1-65535, InvalidPort), the transport (only TCP can be
    // checked without the game's own protocol, NotTcp), and the caller's
    // address, which the claim requires to be the game's: one the internet
    // cannot reach is refused (AddressNotCheckable) unless `anyAddress`.
    JudgedPortCheck judgePortCheck(const std::string &caller, std::string_view port,
        std::string_view transport, bool anyAddress);
    // Then the store's rules (GameStore::claimPortCheck); Ok gives the
    // address to connect to.
    PortCheckClaim claimPortCheck(const std::string &caller, std::string_view gameId,
        std::string_view token, std::uint16_t port);
    GameList gameList();

    // For the operator: the games with their details, one game removed
    // whatever its token, and why the store cannot serve (empty when it can).
    Listing listing();
    Unlisting unlist(std::int64_t id);
    BatchUnlisting unlist(const std::vector<std::int64_t> &ids);
    std::string unhealthy();

private:
    GameStore &m_store;
    const WallClock m_clock;
};
