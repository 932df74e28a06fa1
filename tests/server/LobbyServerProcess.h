#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real lobby executable, started on an ephemeral loopback port. The
// process is killed when the object goes, so a failed test leaves nothing.
class LobbyServerProcess final
{
public:
    LobbyServerProcess() = default;
    ~LobbyServerProcess();
    LobbyServerProcess(const LobbyServerProcess &) = delete;
    LobbyServerProcess &operator=(const LobbyServerProcess &) = delete;

    // Starts the server with these options added to "--port 0" and waits for
    // its "listening on" line. Returns false (see error()) when it did not come.
    bool start(const QStringList &options);

    // "http://127.0.0.1:<port>/skarnel/"
    QString baseUrl() const { return m_baseUrl; }
    quint16 port() const { return m_port; }

    // Sends a signal (SIGHUP: reread the ban file).
    void signal(int number);

    // SIGKILL, as a crash would; waits until the process is gone.
    void kill();
    // SIGTERM; true when the server ended on its own with exit code 0.
    bool terminate();

    // Everything the server wrote to stderr so far, over all its starts.
    QByteArray log();
    QString error() const { return m_error; }

private:
    // The log goes to a file: a pipe nobody drains would stall the server.
    QTemporaryDir m_logDir;
    QProcess m_process;
    QByteArray m_stdout;
    QString m_baseUrl;
    QString m_error;
    quint16 m_port = 0;
};
