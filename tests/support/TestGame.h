#pragma once

// The stand-in game as the program starts it, for tests that start real games.
// SKARNEL_TESTGAME_PATH names the built tools/skarnel-testgame (under Wine,
// the cross-built one).

#include <sys/types.h>

#include <QStringList>

#include "tests/support/StandInRecord.h"
#include "tests/support/TestProcess.h"

// The stand-in game as the window starts it. Every game started while this
// lives records its arguments to a private file and ends when told; the
// destructor ends whichever game was started, so no test leaves one behind.
class TestGame final
{
public:
    TestGame()
    {
        qputenv("SKARNEL_TESTGAME_RECORD", environmentPath(m_record.recordPath()));
        qputenv("SKARNEL_TESTGAME_STOP_FILE", environmentPath(m_record.stopFilePath()));
    }
    ~TestGame()
    {
        stop();
        endStandInGame(pid());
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
    // The game notices the file and ends by itself, as if the player quit.
    void stop() const { m_record.stop(); }

private:
    StandInRecord m_record;
};
