/*
 * Runs a private redis-server as a child QProcess, with a Unix socket and any files in the
 * object's temporary folder, for tests to connect to. start launches it and polls with PING until
 * it answers, recording the reason in m_error when it does not. kill, freeze and thaw act on that
 * same child by signals. flush opens a fresh connection each time. After kill, start may be called
 * again and reuses the same socket path and folder, so a store already holding that address
 * reaches the new server.
 */
#include "tests/server/RedisServerProcess.h"

#include <csignal>

#include <hiredis/hiredis.h>
#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "server/store/RedisConnection.h"

RedisServerProcess::RedisServerProcess(bool appendOnly)
    : m_appendOnly(appendOnly)
{ }

RedisServerProcess::~RedisServerProcess()
{
    kill();
}

bool RedisServerProcess::start()
{
    // Port 0 turns off Redis's TCP listener, and an empty --save turns off snapshots. --daemonize
    // no keeps redis-server itself as the child, so the signals sent by kill, freeze and thaw
    // reach it.
    const QStringList arguments { "--port", "0", "--unixsocket", socketPath(), "--unixsocketperm",
        "700", "--dir", m_dir.path(), "--save", "", "--appendonly", m_appendOnly ? "yes" : "no",
        // Every acknowledged write is on disk, as the README advises for no loss.
        "--appendfsync", "always", "--daemonize", "no", "--logfile",
        m_dir.filePath(QStringLiteral("redis.log")) };
    // Runs in the child before exec: the kernel sends Redis SIGKILL when the test process dies, so
    // no server outlives a crashed test.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral("redis-server"), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("redis-server did not start: ") + m_process.errorString();
        return false;
    }
    RedisAddress address;
    address.socketPath = socketPath().toStdString();
    const QDeadlineTimer deadline(10000);
    // Retries every 20 ms for up to 10 s, and stops early if the process has exited. Each attempt
    // allows the connection 1 s.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        std::string error;
        if (const auto connection
            = RedisConnection::open(address, std::chrono::milliseconds(1000), error)) {
            // Only a status reply (PONG) counts as ready. A LOADING answer is an error reply, so
            // the loop goes on waiting.
            const RedisReply reply = connection->command({ "PING" });
            // A Redis still loading its append-only file answers LOADING.
            if (reply && reply->type == REDIS_REPLY_STATUS)
                return true;
        }
        QThread::msleep(20);
    }
    // If the log cannot be opened, readAll gives nothing and the message ends after the colon.
    QFile log(m_dir.filePath(QStringLiteral("redis.log")));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("redis-server did not answer; its log: ")
        + QString::fromUtf8(log.readAll());
    return false;
}

void RedisServerProcess::kill()
{
    // Returns early when the process is not running, so calling kill twice, or kill and then the
    // destructor, is harmless.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

// A stopped Redis keeps its socket open: connects still succeed, and commands hang until thaw.
void RedisServerProcess::freeze()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void RedisServerProcess::thaw()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

// Fails when no connection can be made within 1 s, or when the reply is not a status.
bool RedisServerProcess::flush()
{
    RedisAddress address;
    address.socketPath = socketPath().toStdString();
    std::string error;
    const auto connection = RedisConnection::open(address, std::chrono::milliseconds(1000), error);
    const RedisReply reply = connection ? connection->command({ "FLUSHALL" }) : nullptr;
    return reply && reply->type == REDIS_REPLY_STATUS;
}
