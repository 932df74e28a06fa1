#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

// Runs a reload (the ban file's) on a thread of its own whenever asked, so
// that whoever asks (the signal thread) never waits on a file or a long
// reload and can act on SIGTERM at once. Requests made while one runs
// coalesce into one more run. Destruction asks a running reload to stop and
// waits for it.
class ReloadThread final
{
public:
    explicit ReloadThread(std::function<void(const std::stop_token &)> reload);
    ~ReloadThread();
    ReloadThread(const ReloadThread &) = delete;
    ReloadThread &operator=(const ReloadThread &) = delete;

    void request();

private:
    void run(const std::stop_token &stop);

    const std::function<void(const std::stop_token &)> m_reload;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_requested = false;
    std::jthread m_thread; // last: starts once the rest is in place
};
