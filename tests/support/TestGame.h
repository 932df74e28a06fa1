#pragma once

// Under Wine the tests use the Windows stand-in.
#ifdef _WIN32
#include "tests/windows/support/TestGame.h"
#else

// The stand-in game as the program starts it, for tests that start real games.
// SKARNEL_TESTGAME_PATH names the built tools/skarnel-testgame.

#include <csignal>

#include <sys/types.h>

#include <QFile>
#include <QStringList>
#include <QTest>

#include "tests/support/StandInRecord.h"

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

// The stand-in game as the window starts it. Every game started while this
// lives records its arguments to a private file and ends when told; the
// destructor ends whichever game was started, so no test leaves one behind.

class TestGame final
{
public:
    TestGame()
    {
        qputenv("SKARNEL_TESTGAME_RECORD", QFile::encodeName(m_record.recordPath()));
        qputenv("SKARNEL_TESTGAME_STOP_FILE", QFile::encodeName(m_record.stopFilePath()));
    }
    ~TestGame()
    {
        stop();
        const pid_t game = pid();
        if (game > 0) {
            ::kill(game, SIGTERM);
            // Whoever holds the record collects it; give that a bounded chance.
            for (int i = 0; i < 250 && processRunning(game); ++i)
                QTest::qWait(20);
        }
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

#endif // _WIN32
