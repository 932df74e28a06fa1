#pragma once

#include <deque>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "lobby/LobbyConnection.h"
#include "lobby/LobbyExchange.h"

// One lane of requests: served one after another on one connection, in the
// order they were asked for, each started from the event loop (never inside
// the call that queued it) and each handler run only while its context lives.
class LobbyQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LobbyQueue)

public:
    LobbyQueue(LobbyTimeouts timeouts, const QByteArray &caFile, LobbyCookieJar &cookies,
        QObject *parent = nullptr);
    ~LobbyQueue() override;

    void enqueue(const QString &url, QObject *context, LobbyHandler handler);
    // Closes the connection once the requests queued so far have ended (at
    // once when there are none).
    void closeWhenDone();
    // Drops the requests of `context`, also a running one (its connection is
    // closed); their handlers do not run.
    void cancel(const QObject *context);

    // A request runs or waits.
    bool isBusy() const { return m_current.has_value() || !m_jobs.empty(); }
    // Nothing runs, waits or is about to start: drained() has been emitted
    // for everything asked so far.
    bool isIdle() const { return !isBusy() && !m_startScheduled; }
    // How many requests run or wait ahead of the first one of `context`; -1
    // when it has none here.
    int position(const QObject *context) const;
    // A connection is kept open for the next request.
    bool keepsConnection() const { return m_connection.isOpen() && !m_current; }

signals:
    // The last request has ended and nothing waits.
    void drained();

private:
    struct Job
    {
        QString url;
        QPointer<QObject> context;
        LobbyHandler handler;
        bool closeMarker = false;
    };

    void scheduleNext();
    void startNext();
    void finish(const LobbyResult &result);

    LobbyConnection m_connection;
    std::deque<Job> m_jobs;
    std::optional<Job> m_current;
    bool m_startScheduled = false;
};
