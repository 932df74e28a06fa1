#pragma once

#include <string>

#include "server/net/PortReach.h"
#include "server/store/Outcome.h"

// How an endpoint refuses. The lobby's own endpoints refuse in the body
// ("NOT_OK" in a 200 reply), as clients expect; the others (ip, version, the
// list) have no refusal of their own and answer with a status.
enum class ReplyStyle
{
    Body,
    Status,
};

struct WireReply
{
    int status = 200;
    std::string body;
};

// The one place where outcomes become the texts clients read. A refusal body
// starts with "NOT_OK" and a space, because clients show what follows "NOT_OK"
// as it stands. A store that cannot be reached gives 503 in either style, so
// that a load balancer can tell (a lobby with too many port checks in flight
// answers the same text in a 200 reply: it is up, and checks ports). An Ok
// outcome gives "OK"; a registration gives "<id> <token>". A list that is Ok
// is served from its shared body.
WireReply wireReply(Outcome outcome, ReplyStyle style = ReplyStyle::Body);
WireReply wireReply(const RegistrationResult &registration);
// A port check that was made; one that could not end is answered as a lobby
// that is unavailable, in a 200 reply, since the lobby does check ports.
WireReply wireReply(PortReach reach);

namespace WireText {
inline constexpr char Ok[] = "OK";
inline constexpr char InvalidAddress[] = "NOT_OK Invalid address.";
inline constexpr char InvalidPasswordFlag[] = "NOT_OK Invalid password flag.";
inline constexpr char TooManyFromAddress[] = "NOT_OK Too many games from your address.";
inline constexpr char TooManyFromNetwork[] = "NOT_OK Too many games from your network.";
inline constexpr char LobbyFull[] = "NOT_OK The lobby is full.";
inline constexpr char GameNotFound[] = "NOT_OK Game not found.";
inline constexpr char WrongToken[] = "NOT_OK Wrong token.";
inline constexpr char TooManyRequests[] = "NOT_OK Too many requests.";
inline constexpr char RequestTooLong[] = "NOT_OK Request too long.";
inline constexpr char NotStored[] = "NOT_OK The lobby cannot save changes now; try again later.";
inline constexpr char Unavailable[] = "NOT_OK The lobby is unavailable; try again later.";
inline constexpr char PortChecksOff[] = "NOT_OK Port checks are off.";
inline constexpr char InvalidPort[] = "NOT_OK Invalid port.";
inline constexpr char NotTcp[] = "NOT_OK Only TCP ports can be checked.";
inline constexpr char AddressNotCheckable[] = "NOT_OK This address cannot be checked.";
inline constexpr char AnotherPortChecked[] = "NOT_OK Another port was checked for this game.";
inline constexpr char CheckedRecently[] = "NOT_OK This game was checked less than a minute ago.";
inline constexpr char TooManyPortChecks[]
    = "NOT_OK Too many port checks from your network; try again later.";
inline constexpr char Reachable[] = "REACHABLE";
inline constexpr char Unreachable[] = "UNREACHABLE";
// For a banned caller whose ban gives no reason of its own.
inline constexpr char Banned[] = "NOT_OK Banned.";
} // namespace WireText
