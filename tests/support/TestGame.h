#pragma once

// The stand-in game as the program starts it, for tests that start real games.
// SKARNEL_TESTGAME_PATH names the built tools/skarnel-testgame.

#include <csignal>

#include <sys/types.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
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

// The stand-in game as the window starts it. Every game started while this
// lives records its arguments to a private file and ends when told; the
// destructor ends whichever game was started, so no test leaves one behind.
class TestGame final
{
public:
    TestGame()
        : m_record(m_dir.filePath(QStringLiteral("record")))
        , m_stopFile(m_dir.filePath(QStringLiteral("stop")))
    {
        qputenv("SKARNEL_TESTGAME_RECORD", QFile::encodeName(m_record));
        qputenv("SKARNEL_TESTGAME_STOP_FILE", QFile::encodeName(m_stopFile));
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
    QString scratchFolder() const { return m_dir.path(); }

    bool started() const { return QFile::exists(m_record); }
    QStringList arguments() const { return facts(QStringLiteral("arg:")); }
    QString folder() const { return facts(QStringLiteral("cwd:")).value(0); }
    pid_t pid() const
    {
        return static_cast<pid_t>(facts(QStringLiteral("pid:")).value(0).toLongLong());
    }

    // The game notices the file and ends by itself, as if the player quit.
    void stop() const
    {
        QFile file(m_stopFile);
        file.open(QIODevice::WriteOnly);
    }

private:
    QStringList facts(const QString &key) const
    {
        QFile file(m_record);
        QStringList values;
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString text = QString::fromLocal8Bit(line);
            if (text.startsWith(key))
                values << text.mid(key.size());
        }
        return values;
    }

    QTemporaryDir m_dir;
    QString m_record;
    QString m_stopFile;
};

