/*
 * Maps the lobby's answer to check_port.php onto a PortCheck. It starts from Failed, keeps the
 * request's failure, or compares the trimmed reply with the known words.
 */
#include "session/PortCheck.h"

#include "lobby/LobbyExchange.h"
#include "lobby/LobbyReplyText.h"

PortCheck PortCheck::fromReply(const GamePort &port, const LobbyResult &result)
{
    PortCheck check { Outcome::Failed, port, {}, {} };
    if (!result.succeeded()) {
        // An older lobby has no such endpoint: a 404 or any other status.
        if (result.failure->kind == LobbyFailure::Kind::Refused)
            check.outcome = Outcome::NotOffered;
        check.failure = *result.failure;
        return check;
    }
    const QString reply = LobbyReplyText::text(result.body).trimmed();
    if (reply == QLatin1String("REACHABLE")) {
        check.outcome = Outcome::Reachable;
    } else if (reply == QLatin1String("UNREACHABLE")) {
        check.outcome = Outcome::Unreachable;
    } else if (reply.startsWith(QLatin1String("NOT_OK"))) {
        check.outcome = Outcome::Refused;
        check.detail = LobbyReplyText::refusalText(reply).trimmed();
    } else {
        check.outcome = Outcome::UnreadableReply;
        check.detail = reply;
    }
    return check;
}
