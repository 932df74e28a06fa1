#pragma once

// How the tests see and end a process on Windows; tests/support/TestProcess.h
// has the same for Linux.

#include <csignal>

#include <sys/types.h>
#include <windows.h>

#include <QByteArray>
#include <QString>
#include <QTest>

inline bool processRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return false;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

// What the Linux tests send a game to end it: here it is ended at once.
inline int kill(pid_t pid, int)
{
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return -1;
    const bool ended = ::TerminateProcess(process, 1);
    ::CloseHandle(process);
    return ended ? 0 : -1;
}

// Ends a stand-in game already told to stop: given a bounded chance to end
// by itself, then ended.
inline void endStandInGame(pid_t game)
{
    for (int i = 0; i < 250 && processRunning(game); ++i)
        QTest::qWait(20);
    if (processRunning(game))
        kill(game, SIGTERM);
}

// A path as the stand-in reads it from its environment.
inline QByteArray environmentPath(const QString &path)
{
    return path.toUtf8();
}
