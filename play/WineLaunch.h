#pragma once

#include <QString>
#include <QStringList>

#include "play/GameProcess.h"

// Windows games on Linux start through Wine: Wine is started with the game's
// path before the game's own arguments, in the game's folder, and the watch
// follows the Wine process, which lasts as long as the game. On Windows they
// start directly and Wine is never asked for.

// Whether this platform starts Windows programs itself (WineLaunch_win.cpp)
// or needs Wine for them (WineLaunch_posix.cpp).
bool startsWindowsProgramsNatively() noexcept;

// A Windows program's name ends in ".exe" (any case), or its file starts
// with the "MZ" mark. A file that cannot be read is judged by its name.
bool isWindowsProgram(const QString &path);

// How to start a game: the program, its arguments and its working folder,
// or that the game needs Wine and there is none.
struct GameLaunchPlan
{
    enum class Outcome
    {
        Ready,
        WineNeeded,
    };

    Outcome outcome = Outcome::Ready;
    bool throughWine = false;
    QString program; // the game as given, or the Wine program
    QStringList arguments; // through Wine: the game's absolute path first
    QString workingFolder; // the game's own folder either way
    QString gamePath; // absolute
};

// `wineCommand` is the WineCommand setting: a path, or a name looked up on
// PATH. Empty means the `wine` found on PATH.
GameLaunchPlan planGameLaunch(
    const QString &gamePath, const QStringList &arguments, const QString &wineCommand);

// The check that Host and Join make before they ask the lobby anything.
bool wineNeeded(const QString &gamePath, const QString &wineCommand);

// An invalid record when the plan needs Wine, when the game file is missing
// (Wine would start and fail on its own, unseen), or when the start fails.
GameProcess startGame(const GameLaunchPlan &plan);
