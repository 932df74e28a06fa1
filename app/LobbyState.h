#pragma once

#include "GameProcess.h"

#include <QString>

// The main window's own state beside its controls. It starts at the values
// that mean "nothing hosted, nothing joined, no sort yet".
struct LobbyState
{
    QString HostedGameId = QStringLiteral("0"); // "0": no game hosted
    QString HostMd5Sum;                         // ownership token of the hosted game
    QString JoinedGameId = QStringLiteral("0"); // "0": no game joined
    QString SortFieldName;                      // field of the last title click
    bool SortDescending = true;                 // the first title click sorts ascending
    ::GameProcess GameProcess;                  // the game started last
};
