/*
 * Runs one lane's jobs one after another on a single LobbyConnection. A job is either a request or
 * a close marker. startNext() is always reached through scheduleNext() on the event loop, never
 * inside the call that queued work. finish() clears the running job and schedules the next one
 * before it runs the handler.
 */
#include "lobby/LobbyQueue.h"

LobbyQueue::LobbyQueue(
    LobbyTimeouts timeouts, const QByteArray &caFile, LobbyCookieJar &cookies, QObject *parent)
    : QObject(parent)
    , m_connection(timeouts, caFile, cookies)
{ }

LobbyQueue::~LobbyQueue() = default;

void LobbyQueue::enqueue(const QString &url, QObject *context, LobbyHandler handler)
{
    // The last field false marks a request rather than a close marker.
    m_jobs.push_back({ url, context, std::move(handler), false });
    scheduleNext();
}

void LobbyQueue::closeWhenDone()
{
    if (!isBusy()) {
        m_connection.close();
        return;
    }
    // The marker waits behind the queued jobs, so the connection closes only after them.
    m_jobs.push_back({ QString(), nullptr, {}, true });
}

void LobbyQueue::cancel(const QObject *context)
{
    // Close markers survive a cancel, so a requested close still happens.
    std::erase_if(
        m_jobs, [context](const Job &job) { return !job.closeMarker && job.context == context; });
    if (m_current && m_current->context == context) {
        m_current.reset();
        // abort() drops the connection's handler, so the cancelled job's handler never runs.
        m_connection.abort();
        scheduleNext();
    }
}

int LobbyQueue::position(const QObject *context) const
{
    // The running job counts first. With B running and C, a close marker, then D waiting, D is at
    // 2.
    int ahead = 0;
    if (m_current) {
        if (m_current->context == context)
            return 0;
        ++ahead;
    }
    for (const Job &job : m_jobs) {
        if (job.closeMarker)
            continue;
        if (job.context == context)
            return ahead;
        ++ahead;
    }
    return -1;
}

void LobbyQueue::scheduleNext()
{
    // Calls are merged, so any number of enqueue, finish or cancel calls before the event loop
    // runs leads to one start.
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_startScheduled = false;
            startNext();
        },
        Qt::QueuedConnection);
}

void LobbyQueue::startNext()
{
    if (m_current)
        return;
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.closeMarker) {
            m_connection.close();
            continue;
        }
        if (!job.context)
            continue; // its owner is gone
        // The address is copied out before the job is moved into m_current.
        const QString url = job.url;
        m_current = std::move(job);
        m_connection.exchange(url, [this](const LobbyResult &result) { finish(result); });
        return;
    }
    // Also emitted after only markers or jobs without context were taken, so a cancel can lead to
    // drained().
    emit drained();
}

void LobbyQueue::finish(const LobbyResult &result)
{
    std::optional<Job> job = std::exchange(m_current, std::nullopt);
    // Scheduling before the handler runs lets the handler enqueue or cancel freely. The next job
    // starts only from the event loop.
    scheduleNext();
    // The handler is skipped when its context is gone or the job holds no handler.
    if (job && job->context && job->handler)
        job->handler(result);
}
