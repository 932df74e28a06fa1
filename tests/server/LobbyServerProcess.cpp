/*
 * Runs the lobby executable as a child process for tests. start launches it with "--port 0", reads
 * its stdout until it reports the port it bound, and derives the base URL from that port. signal,
 * kill and terminate act on the running child, and log reads back the stderr file that every start
 * appends to. The destructor kills a child still running.
 */
#include "tests/server/LobbyServerProcess.h"

#include <csignal>

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

LobbyServerProcess::~LobbyServerProcess()
{
    // Kill and wait, so the child never outlives this object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LobbyServerProcess::start(const QStringList &options)
{
    // Output from an earlier start is dropped, so the pattern only matches this run's line.
    m_stdout.clear();
    m_process.setStandardErrorFile(
        m_logDir.filePath(QStringLiteral("stderr.log")), QIODevice::Append);
    // Should the test itself die, the server goes with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // With port 0 the system picks a free port. The real port is learned from the "listening on"
    // line.
    m_process.start(QStringLiteral(SKARNEL_LOBBY_EXECUTABLE),
        QStringList { QStringLiteral("--port"), QStringLiteral("0") } + options);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // MultilineOption makes ^ and $ match at each line of the collected output. Capture 1 is the
    // port's digits.
    static const QRegularExpression listening(
        QStringLiteral("^listening on \\S+:(\\d+)$"), QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        m_stdout += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_stdout));
        if (match.hasMatch()) {
            m_port = match.captured(1).toUShort();
            m_baseUrl = QStringLiteral("http://127.0.0.1:%1/skarnel/").arg(m_port);
            return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
        // The wait is what remains of the deadline but at least 1 ms, since -1 would mean no
        // timeout.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_error = QStringLiteral("no listening line; stderr: ") + QString::fromUtf8(log());
    return false;
}

void LobbyServerProcess::signal(int number)
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), number);
}

void LobbyServerProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

bool LobbyServerProcess::terminate()
{
    m_process.terminate();
    // True only for a normal exit with code 0 within 10 s.
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

QByteArray LobbyServerProcess::log()
{
    QFile file(m_logDir.filePath(QStringLiteral("stderr.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
