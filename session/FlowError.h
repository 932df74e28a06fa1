#pragma once

#include <QMetaType>
#include <QString>

#include "lobby/LobbyFailure.h"

// Why a flow (the game-list refresh, hosting, joining) could not do what was
// asked, with the detail the words for it need. The app turns it into the
// text of a notice or an error box.
struct FlowError
{
    enum class Kind
    {
        Lobby, // the request failed: see `lobby`
        UnreadableReply, // detail: the lobby's reply
        BadGameId, // in the list; detail: the id as the lobby sent it
        HostRefused, // detail: the lobby's reply as it came
        JoinRefused, // detail: the lobby's text after its refusal mark
        BadJoinAddress, // nothing asked; detail: the address as given
        WineNeeded, // a Windows game and no Wine to start it
        GameNotStarted, // the game could not be started
    };

    Kind kind = Kind::Lobby;
    QString detail;
    LobbyFailure lobby; // for Kind::Lobby

    static FlowError of(Kind kind, QString detail = {})
    {
        return FlowError { kind, std::move(detail), {} };
    }
    static FlowError of(const LobbyFailure &failure)
    {
        return FlowError { Kind::Lobby, {}, failure };
    }

    bool operator==(const FlowError &) const = default;
};

Q_DECLARE_METATYPE(FlowError)
