/*
 * Runs the reload callback on its own thread each time request() sets the flag. The flag is
 * cleared before each run, so any requests during a run cause exactly one more. Destruction ends
 * the wait and passes the stop to a running reload.
 */
#include "server/operator/ReloadThread.h"

ReloadThread::ReloadThread(std::function<void(const std::stop_token &)> reload)
    : m_reload(std::move(reload))
    , m_thread([this](const std::stop_token &stop) { run(stop); })
{ }

ReloadThread::~ReloadThread()
{
    m_thread.request_stop();
    m_thread.join();
}

void ReloadThread::request()
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_one();
}

void ReloadThread::run(const std::stop_token &stop)
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // The wait returns its predicate: on stop with nothing requested it is false, and the
            // thread ends.
            if (!m_wake.wait(lock, stop, [this] { return m_requested; }))
                return;
            m_requested = false;
        }
        m_reload(stop);
    }
}
