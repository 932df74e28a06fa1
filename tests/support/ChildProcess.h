#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program a test runs as a child process. Collects its output as it
// arrives, takes lines on its input, and never leaves a process behind,
// whatever the test's outcome.
class ChildProcess
{
    Q_DISABLE_COPY_MOVE(ChildProcess)

public:
    static constexpr int StopWaitMs = 10000;

    // How the destructor ends a child that still runs: asked to end first,
    // a child can clean up after itself (its lock and socket files).
    enum class End
    {
        Kill,
        TerminateFirst
    };

    ChildProcess(const QString &program, const QStringList &arguments, End end = End::Kill,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
        : m_end(end)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
            [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(program, arguments);
    }
    ~ChildProcess()
    {

        if (m_process.state() == QProcess::NotRunning)
            return;
        if (m_end == End::TerminateFirst) {
            m_process.terminate();
            if (m_process.waitForFinished(StopWaitMs))
                return;
        }
        m_process.kill();
        m_process.waitForFinished(StopWaitMs);
    }

    QProcess &process() { return m_process; }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    // Whether the child has printed this line so far.
    bool said(const QByteArray &line) { return lines().contains(line); }
    // The lines printed so far that start with `prefix`.
    QList<QByteArray> linesStartingWith(const QByteArray &prefix)
    {
        QList<QByteArray> found;
        for (const QByteArray &line : lines())
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
    void send(const QByteArray &line) { m_process.write(line + '\n'); }

private:
    // Windows programs end their lines with CR LF.
    QList<QByteArray> lines()
    {
        m_output += m_process.readAllStandardOutput();
        QList<QByteArray> all = m_output.split('\n');
        for (QByteArray &line : all) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        return all;
    }

    QProcess m_process;
    QByteArray m_output;
    End m_end;
};
