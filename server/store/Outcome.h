#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// What became of one lobby request. The registry and the stores speak only in
// these; the texts a client reads are made from them in one place
// (registry/WireReply).
enum class Outcome
{
    Ok,
    InvalidAddress,
    InvalidPasswordFlag,
    TooManyFromAddress,
    TooManyFromNetwork,
    LobbyFull,
    GameNotFound,
    WrongToken,
    TooManyRequests,
    RequestTooLong,
    // The store could not write the change; what it holds is unchanged.
    NotStored,
    // The store cannot be reached at all (a shared store that is down).
    Unavailable,
    // A port check that is not made.
    PortChecksOff,
    InvalidPort,
    NotTcp,
    AddressNotCheckable,
    AnotherPortChecked,
    CheckedRecently,
    TooManyPortChecks,
    // As many checks in flight as the lobby allows at once.
    PortChecksBusy,
};

// The outcome of a registration; id and token only when it is Ok.
struct RegistrationResult
{
    RegistrationResult(
        Outcome outcome = Outcome::Ok, std::int64_t gameId = 0, std::string token = {})
        : outcome(outcome)
        , gameId(gameId)
        , token(std::move(token))
    { }

    Outcome outcome;
    std::int64_t gameId;
    std::string token;
};

// The list reply's bytes, shared: clients ask for it far more often than it changes.
struct GameList
{
    GameList(Outcome outcome, std::shared_ptr<const std::string> body = {})
        : outcome(outcome)
        , body(std::move(body))
    { }

    Outcome outcome;
    std::shared_ptr<const std::string> body;
};
