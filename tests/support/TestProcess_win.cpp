#include "tests/support/TestProcess.h"

#include <windows.h>

#include <QTest>

#include "common/UniqueHandle.h"

bool processRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid)));
    if (!process)
        return false;
    DWORD code = 0;
    return ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

void stopProcess(pid_t pid)
{
    const UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid)));
    if (process)
        ::TerminateProcess(process.get(), 1);
}

// The stand-in has already been told to stop: it is given a bounded chance to
// end by itself, then ended.
void endStandInGame(pid_t game)
{
    for (int i = 0; i < 250 && processRunning(game); ++i)
        QTest::qWait(20);
    if (processRunning(game))
        stopProcess(game);
}

QByteArray environmentPath(const QString &path)
{
    return path.toUtf8();
}
