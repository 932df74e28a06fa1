#pragma once

#include <QString>

#include "app/SettingsError.h"
#include "lobby/LobbyFailure.h"
#include "router/PortMapping.h"
#include "session/FlowError.h"
#include "session/PortCheck.h"

// Every text about a failure that the user reads, made in one place from the
// typed errors of the lobby client and the flows.
namespace UserTexts {

enum class Box
{
    Notice, // the lobby or the game said no: an information box
    Failure, // something broke: the error box
};

// The words for a failed lobby request, as the lobby's players know them.
QString lobbyFailure(const LobbyFailure &failure);

// Which box a flow's error is shown in, and its words.
Box boxFor(const FlowError &error);
QString flowError(const FlowError &error);

// The words for a setting the store could not give or keep.
QString settingsError(const SettingsError &error);

// The notice of a newer version, with the address to get it from.
QString newVersionAvailable(const QString &address);

// The notices for a Host or Join pressed with a field left to fill in: the
// host's address, the game's path, the game to join.
QString hostAddressNeeded();
QString gamePathNeeded();
QString gameNotChosen();

// The desktop notice of a new game, named by its description or else its host.
QString newGameAnnouncement(const QString &address, const QString &description);

// A control the keyboard focus cannot go to.
QString cannotFocus();

// The notice for an invite link that is not of the form the program reads;
// the link is quoted, cut to 100 characters.
QString unusableInviteLink(const QString &link);

// The notice for an invite link whose game the lobby lists under another host.
QString inviteLinkElsewhere(const QString &link, const QString &listedAddress);

// The password prompt of an invite link's game, named by its host and description.
QString linkPasswordPrompt(const QString &address, const QString &description);

// The game port as the player reads it: "7777/UDP", "7777/TCP", or for both
// "7777 (TCP and UDP)".
QString gamePort(const GamePort &port);

// The notice for a game port field that holds no port.
QString unusableGamePort(const QString &text);

// The status line while the router is asked, and what it answered.
QString askingRouter(const GamePort &port);
QString portForwarded(const PortMapping &mapping);
QString portNotForwarded(const GamePort &port, const MappingFailure &failure);
QString portMappingLost(const GamePort &port);

// The status line after the lobby's check; the notice when it found the
// port closed, the one result the player has to act on.
QString portCheck(const PortCheck &check);
QString portUnreachableNotice(const GamePort &port);

} // namespace UserTexts
