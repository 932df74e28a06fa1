#pragma once

// Windows stand-in for tests/support/TestGame.h: the cross-built test game,
// told apart and ended through the Windows process interfaces.

#include <csignal>

#include <sys/types.h>
#include <windows.h>

#include <QFile>
#include <QStringList>
#include <QTest>

#include "tests/support/StandInRecord.h"

inline bool processRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    // A process that has already gone, or that cannot be opened, counts as not running.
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
    // The process is ended with exit code 1, and the result is mapped to 0 or -1 in the manner of
    // POSIX kill.
    const bool ended = ::TerminateProcess(process, 1);
    ::CloseHandle(process);
    return ended ? 0 : -1;
}

class TestGame final
{
public:
    TestGame()
    {
        qputenv("SKARNEL_TESTGAME_RECORD", m_record.recordPath().toUtf8());
        qputenv("SKARNEL_TESTGAME_STOP_FILE", m_record.stopFilePath().toUtf8());
    }
    ~TestGame()
    {
        stop();
        // The pid is 0 when no game ever started, because the record is then missing;
        // processRunning(0) is false, so the wait and the kill are both skipped.
        const pid_t game = pid();
        // The loop waits at most 250 × 20 ms, which is 5 s.
        for (int i = 0; i < 250 && processRunning(game); ++i)
            QTest::qWait(20);
        if (processRunning(game))
            kill(game, SIGTERM);
        qunsetenv("SKARNEL_TESTGAME_RECORD");
        qunsetenv("SKARNEL_TESTGAME_STOP_FILE");
    }
    Q_DISABLE_COPY_MOVE(TestGame)

    static QString path() { return QStringLiteral(SKARNEL_TESTGAME_PATH); }
    QString scratchFolder() const { return m_record.folder(); }

    bool started() const { return m_record.started(); }
    QStringList arguments() const { return m_record.arguments(); }
    QString folder() const { return m_record.workingFolder(); }
    pid_t pid() const { return static_cast<pid_t>(m_record.pid()); }
    void stop() const { m_record.stop(); }

private:
    StandInRecord m_record;
};
