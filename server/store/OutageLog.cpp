/*
 * Logs an outage's start and end once each: failed() and succeeded() flip a shared flag under a
 * mutex and write only when it actually changes.
 */
#include "server/store/OutageLog.h"

OutageLog::OutageLog(std::FILE *log, std::string storeName)
    : m_log(log)
    , m_storeName(std::move(storeName))
{ }

void OutageLog::failed(const std::string &why)
{
    const std::lock_guard lock(m_mutex);
    if (m_failing)
        return;
    m_failing = true;
    if (m_log) {
        std::fprintf(m_log, "%s: failing, refusing changes until it recovers: %s\n",
            m_storeName.c_str(), why.c_str());
        std::fflush(m_log);
    }
}

void OutageLog::succeeded()
{
    // The common case, every successful request, takes no lock.
    if (!m_failing.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(m_mutex);
    // Checked again under the lock, so that of two threads passing the unlocked read only one logs
    // the recovery.
    if (!m_failing)
        return;
    m_failing = false;
    if (m_log) {
        std::fprintf(m_log, "%s: recovered\n", m_storeName.c_str());
        std::fflush(m_log);
    }
}

bool OutageLog::inOutage()
{
    return m_failing.load();
}
