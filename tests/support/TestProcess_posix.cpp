#include "tests/support/TestProcess.h"

#include <csignal>

#include <QFile>
#include <QTest>

bool processRunning(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // The state follows the name, which may itself hold ')'.
    const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

void stopProcess(pid_t pid)
{
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

// At once, then whoever holds its record collects it.
void endStandInGame(pid_t game)
{
    if (game <= 0)
        return;
    stopProcess(game);
    for (int i = 0; i < 250 && processRunning(game); ++i)
        QTest::qWait(20);
}

QByteArray environmentPath(const QString &path)
{
    return QFile::encodeName(path);
}
