/*
 * Turns store outcomes into the status and body of a lobby reply. refusalText maps each outcome to
 * its LobbyReplies text. lobbyReply picks the status by the endpoint's reply style. The
 * registration overload answers a success with the game's id and token, and sends any failure
 * through the outcome form.
 */
#include "LobbyReplies.h"

namespace {

const char *refusalText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok:
        return LobbyReplies::Ok;
    case Outcome::InvalidAddress:
        return LobbyReplies::InvalidAddress;
    case Outcome::InvalidPasswordFlag:
        return LobbyReplies::InvalidPasswordFlag;
    case Outcome::TooManyFromAddress:
        return LobbyReplies::TooManyFromAddress;
    case Outcome::TooManyFromNetwork:
        return LobbyReplies::TooManyFromNetwork;
    case Outcome::LobbyFull:
        return LobbyReplies::LobbyFull;
    case Outcome::GameNotFound:
        return LobbyReplies::GameNotFound;
    case Outcome::WrongToken:
        return LobbyReplies::WrongToken;
    case Outcome::TooManyRequests:
        return LobbyReplies::TooManyRequests;
    case Outcome::RequestTooLong:
        return LobbyReplies::RequestTooLong;
    case Outcome::NotStored:
        return LobbyReplies::NotStored;
    case Outcome::Unavailable:
        return LobbyReplies::Unavailable;
    }
    // Reached only for a value outside the enumerators, which is answered as unavailable.
    return LobbyReplies::Unavailable;
}

} // namespace

LobbyReply lobbyReply(Outcome outcome, ReplyStyle style)
{
    // Checked before the style, so an unreachable store gives 503 even for endpoints that refuse
    // in the body.
    if (outcome == Outcome::Unavailable)
        return { 503,
            style == ReplyStyle::Body ? LobbyReplies::Unavailable : "Service unavailable" };
    if (style == ReplyStyle::Body || outcome == Outcome::Ok)
        return { 200, refusalText(outcome) };
    // In status style only these two refusals keep a status of their own; any other, such as
    // WrongToken, becomes 500.
    switch (outcome) {
    case Outcome::TooManyRequests:
        return { 429, "Too many requests" };
    case Outcome::RequestTooLong:
        return { 414, "Request too long" };
    default:
        return { 500, "Internal error" };
    }
}

LobbyReply lobbyReply(const Registration &registration)
{
    if (registration.outcome != Outcome::Ok)
        return lobbyReply(registration.outcome);
    // A game with id 42 and token abc is answered with "42 abc".
    return { 200, std::to_string(registration.gameId) + ' ' + registration.token };
}
