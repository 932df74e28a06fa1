#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// The lobby's one line per request, written whole so that lines never mix.
class AccessLog final
{
public:
    explicit AccessLog(std::FILE *file)
        : m_file(file)
    { }
    AccessLog(const AccessLog &) = delete;
    AccessLog &operator=(const AccessLog &) = delete;

    void write(const std::string &line)
    {
        const std::lock_guard lock(m_mutex);
        std::fwrite(line.data(), 1, line.size(), m_file);
    }

private:
    std::FILE *const m_file;
    std::mutex m_mutex;
};
