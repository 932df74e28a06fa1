#pragma once

#include <QMetaType>
#include <QString>

#include "lobby/LobbyFailure.h"
#include "router/GamePort.h"

struct LobbyResult;

// What the lobby found when it tried to reach the hosted game's port from
// outside (check_port.php), or why it was not asked. The app words it.
struct PortCheck
{
    enum class Outcome
    {
        Reachable, // the lobby's connection got through
        Unreachable, // refused, reset or nothing within its bound
        Refused, // the lobby did not check; detail: its sentence
        NotOffered, // the lobby answered otherwise than 200: it does not check ports
        Failed, // the request failed: see `failure`
        UnreadableReply, // detail: the lobby's reply
        UdpOnly, // nothing asked: a UDP port cannot be checked without the game's protocol
    };

    Outcome outcome = Outcome::UdpOnly;
    GamePort port;
    QString detail;
    LobbyFailure failure;

    // Reads the lobby's answer to check_port.php about `port`.
    static PortCheck fromReply(const GamePort &port, const LobbyResult &result);

    bool operator==(const PortCheck &) const = default;
};

Q_DECLARE_METATYPE(PortCheck)
