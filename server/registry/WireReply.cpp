/*
 * Turns store outcomes and port-check results into the status and body that clients read.
 * refusalText maps every outcome, port-check refusals included, to a WireText line. wireReply
 * picks the status by the reply style and answers a successful registration with "<id> <token>". A
 * port check that was made is answered with REACHABLE or UNREACHABLE.
 */
#include "server/registry/WireReply.h"

namespace {

const char *refusalText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok:
        return WireText::Ok;
    case Outcome::InvalidAddress:
        return WireText::InvalidAddress;
    case Outcome::InvalidPasswordFlag:
        return WireText::InvalidPasswordFlag;
    case Outcome::TooManyFromAddress:
        return WireText::TooManyFromAddress;
    case Outcome::TooManyFromNetwork:
        return WireText::TooManyFromNetwork;
    case Outcome::LobbyFull:
        return WireText::LobbyFull;
    case Outcome::GameNotFound:
        return WireText::GameNotFound;
    case Outcome::WrongToken:
        return WireText::WrongToken;
    case Outcome::TooManyRequests:
        return WireText::TooManyRequests;
    case Outcome::RequestTooLong:
        return WireText::RequestTooLong;
    case Outcome::NotStored:
        return WireText::NotStored;
    case Outcome::Unavailable:
    // PortChecksBusy shares the unavailable text but not its status. Only Outcome::Unavailable is
    // caught for 503 in wireReply, so in body style this outcome gives 200.
    case Outcome::PortChecksBusy:
        return WireText::Unavailable;
    case Outcome::PortChecksOff:
        return WireText::PortChecksOff;
    case Outcome::InvalidPort:
        return WireText::InvalidPort;
    case Outcome::NotTcp:
        return WireText::NotTcp;
    case Outcome::AddressNotCheckable:
        return WireText::AddressNotCheckable;
    case Outcome::AnotherPortChecked:
        return WireText::AnotherPortChecked;
    case Outcome::CheckedRecently:
        return WireText::CheckedRecently;
    case Outcome::TooManyPortChecks:
        return WireText::TooManyPortChecks;
    }
    return WireText::Unavailable;
}

} // namespace

WireReply wireReply(Outcome outcome, ReplyStyle style)
{
    if (outcome == Outcome::Unavailable)
        return { 503, style == ReplyStyle::Body ? WireText::Unavailable : "Service unavailable" };
    if (style == ReplyStyle::Body || outcome == Outcome::Ok)
        return { 200, refusalText(outcome) };
    // In status style only these two refusals keep a status of their own; every other outcome,
    // PortChecksBusy included, becomes 500.
    switch (outcome) {
    case Outcome::TooManyRequests:
        return { 429, "Too many requests" };
    case Outcome::RequestTooLong:
        return { 414, "Request too long" };
    default:
        return { 500, "Internal error" };
    }
}

WireReply wireReply(const RegistrationResult &registration)
{
    if (registration.outcome != Outcome::Ok)
        return wireReply(registration.outcome);
    // On Ok the body is the id, a space and the token: id 7 with token xyz gives "7 xyz".
    return { 200, std::to_string(registration.gameId) + ' ' + registration.token };
}

WireReply wireReply(PortReach reach)
{
    switch (reach) {
    case PortReach::Reachable:
        return { 200, WireText::Reachable };
    case PortReach::Unreachable:
        return { 200, WireText::Unreachable };
    case PortReach::NotChecked:
        break;
    }
    // NotChecked, and any value outside the enumerators, are answered with the unavailable text in
    // a 200 reply.
    return { 200, WireText::Unavailable };
}
