#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

// A thread in a network namespace of its own, which lives as long as the
// thread does. It runs what it is given there: a socket made by it belongs to
// that namespace wherever it is used. Its thread id names the namespace to
// ip and nsenter.
class NamespaceThread
{
public:
    NamespaceThread()
    {
        std::promise<std::pair<pid_t, int>> started;
        std::future<std::pair<pid_t, int>> result = started.get_future();
        m_thread = std::thread([this, &started] {
            const int failed = ::unshare(CLONE_NEWNET) == 0 ? 0 : errno;
            started.set_value({ ::gettid(), failed });
            serve();
        });
        std::tie(m_tid, m_error) = result.get();
    }
    NamespaceThread(const NamespaceThread &) = delete;
    NamespaceThread &operator=(const NamespaceThread &) = delete;
    ~NamespaceThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // 0, or the errno of unshare().
    int error() const { return m_error; }
    pid_t tid() const { return m_tid; }

    // Runs work on the thread and waits for its result.
    template <typename Work> auto run(Work work) -> decltype(work())
    {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.emplace_back([&task] { task(); });
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            const std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    pid_t m_tid = 0;
    int m_error = 0;
    std::thread m_thread;
};
