#pragma once

// How the tests see and end a process they started.
#ifdef _WIN32
#include "tests/windows/support/TestProcess.h"
#else

#include <csignal>

#include <sys/types.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// A game process counts as running until it is gone or a zombie.
inline bool processRunning(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // The state follows the name, which may itself hold ')'.
    const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

// Ends a stand-in game: at once, then whoever holds its record collects it;
// that is given a bounded chance.
inline void endStandInGame(pid_t game)
{
    if (game <= 0)
        return;
    ::kill(game, SIGTERM);
    for (int i = 0; i < 250 && processRunning(game); ++i)
        QTest::qWait(20);
}

// A path as the stand-in reads it from its environment.
inline QByteArray environmentPath(const QString &path)
{
    return QFile::encodeName(path);
}

#endif // _WIN32
