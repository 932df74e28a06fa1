#include "play/GameProcess.h"

#include <utility>

// The record's ownership is the same on every platform; starting, watching
// and letting go of a game are each platform's own (GameProcess_posix.cpp,
// GameProcess_win.cpp).

GameProcess::GameProcess(pid_t pid, UniqueFd pidfd) noexcept
    : m_pid(pid)
    , m_pidfd(std::move(pidfd))
{ }

GameProcess::~GameProcess()
{
    release();
}

GameProcess::GameProcess(GameProcess &&other) noexcept
    : m_pid(std::exchange(other.m_pid, 0))
    , m_pidfd(std::move(other.m_pidfd))
    , m_handle(std::exchange(other.m_handle, nullptr))
    , m_ended(std::exchange(other.m_ended, false))
{ }

GameProcess &GameProcess::operator=(GameProcess &&other) noexcept
{
    if (this != &other) {
        release();
        m_pid = std::exchange(other.m_pid, 0);
        m_pidfd = std::move(other.m_pidfd);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_ended = std::exchange(other.m_ended, false);
    }
    return *this;
}
