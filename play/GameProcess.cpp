#include "play/GameProcess.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>

// The record's ownership and what a start accepts are the same on every
// platform; starting, watching and letting go of a game are each platform's
// own (GameProcess_posix.cpp, GameProcess_win.cpp).

GameProcess GameProcess::start(const QString &path, const QStringList &arguments)
{
    return start(path, arguments, QFileInfo(path).absolutePath());
}

bool GameProcess::passesWhole(
    const QString &path, const QStringList &arguments, const QString &workingFolder)
{
    const auto hasNul = [](const QString &text) { return text.contains(QChar(0)); };
    return !hasNul(path) && !hasNul(workingFolder)
        && std::none_of(arguments.begin(), arguments.end(), hasNul);
}

GameProcess::GameProcess(pid_t pid, SystemHandlePtr handle) noexcept
    : m_pid(pid)
    , m_handle(std::move(handle))
{ }

GameProcess::~GameProcess()
{
    release();
}

GameProcess::GameProcess(GameProcess &&other) noexcept
    : m_pid(std::exchange(other.m_pid, 0))
    , m_handle(std::move(other.m_handle))
    , m_ended(std::exchange(other.m_ended, false))
{ }

GameProcess &GameProcess::operator=(GameProcess &&other) noexcept
{
    if (this != &other) {
        release();
        m_pid = std::exchange(other.m_pid, 0);
        m_handle = std::move(other.m_handle);
        m_ended = std::exchange(other.m_ended, false);
    }
    return *this;
}
