#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private redis-server for one test: listening only on a Unix socket in a
// folder of its own (Redis cannot pick a free TCP port itself), keeping
// nothing on disk unless asked for an append-only file. Killed when the
// object goes, and with the test should the test itself die.
class RedisServerProcess final
{
public:
    explicit RedisServerProcess(bool appendOnly = false);
    ~RedisServerProcess();
    RedisServerProcess(const RedisServerProcess &) = delete;
    RedisServerProcess &operator=(const RedisServerProcess &) = delete;

    // Starts it (again, on the same socket and folder) and waits until it answers.
    bool start();
    // SIGKILL, as a crash or a pulled cable would; waits until it is gone.
    void kill();
    // SIGSTOP and SIGCONT: a Redis that accepts connections and never answers.
    void freeze();
    void thaw();
    // Empties every database.
    bool flush();

    QString socketPath() const { return m_dir.filePath(QStringLiteral("redis.sock")); }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    const bool m_appendOnly;
    QString m_error;
};
