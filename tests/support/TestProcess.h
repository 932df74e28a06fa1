#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// How the tests see and end a process they started: Linux in
// TestProcess_posix.cpp, Windows in TestProcess_win.cpp.

// A game process counts as running until it is gone (or, on Linux, a zombie).
bool processRunning(pid_t pid);

// Tells a game to end: SIGTERM on Linux; Windows has no such request, so
// there it is ended at once.
void stopProcess(pid_t pid);

// Ends a stand-in game, giving it and whoever holds its record a bounded
// chance to see it end.
void endStandInGame(pid_t game);

// A path as the stand-in reads it from its environment.
QByteArray environmentPath(const QString &path);
