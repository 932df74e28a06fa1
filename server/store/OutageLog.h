#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

// Logs a store outage once when it begins and once when it ends, however many
// requests meet it in between. Safe to call from any thread.
class OutageLog final
{
public:
    OutageLog(std::FILE *log, std::string storeName);
    OutageLog(const OutageLog &) = delete;
    OutageLog &operator=(const OutageLog &) = delete;

    void failed(const std::string &why);
    void succeeded();
    bool inOutage();

private:
    std::FILE *m_log;
    const std::string m_storeName;
    std::mutex m_mutex;
    std::atomic<bool> m_failing { false };
};
