#include "play/GameProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include "common/UniqueFd.h"
#include "play/GameEndNotifier.h"

extern char **environ;

namespace {

enum class ReapResult
{
    Reaped, // collected now, or already gone
    Running,
    Failed,
};

ReapResult tryReap(pid_t pid, bool block) noexcept
{
    for (;;) {
        const pid_t result = waitpid(pid, nullptr, block ? 0 : WNOHANG);
        if (result == pid)
            return ReapResult::Reaped;
        if (result == 0)
            return ReapResult::Running;
        if (errno == EINTR)
            continue;
        // Someone else collected it: the game is gone all the same.
        return errno == ECHILD ? ReapResult::Reaped : ReapResult::Failed;
    }
}

// Games whose record went away while they ran and for which no reaper
// thread could be made; collected at each later start or check instead.
std::mutex s_orphansMutex;
std::vector<pid_t> s_orphans;

void reapFinishedOrphans() noexcept
{
    const std::lock_guard lock(s_orphansMutex);
    std::erase_if(s_orphans, [](pid_t pid) { return tryReap(pid, false) != ReapResult::Running; });
}

// The game keeps running; only its exit status is collected when it ends.
// A thread per such game is cheap, and unlike a notifier it needs no event
// loop. We never reap children other than our own games, so the pid cannot
// be reused under the waiting thread.
void reapInBackground(pid_t pid) noexcept
{
    try {
        std::thread([pid] { tryReap(pid, true); }).detach();
    } catch (...) {
        try {
            const std::lock_guard lock(s_orphansMutex);
            s_orphans.push_back(pid);
        } catch (...) {
            // Out of memory: the zombie stays until the client exits.
        }
    }
}

// Through syscall(): glibc 2.36 declares pidfd_open() without C linkage.
int openPidfd(pid_t pid) noexcept
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Only where the kernel gives no pidfd (before Linux 5.3).
constexpr std::chrono::milliseconds PollInterval { 20 };

// The pidfd turns readable when the game ends; without one, a short timer
// asks instead.
class PidfdEndNotifier final : public GameEndNotifier
{
public:
    explicit PidfdEndNotifier(int pidfd)
    {
        if (pidfd >= 0) {
            m_readable = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
            connect(
                m_readable.get(), &QSocketNotifier::activated, this, &GameEndNotifier::activated);
        } else {
            m_poll.setInterval(PollInterval);
            connect(&m_poll, &QTimer::timeout, this, &GameEndNotifier::activated);
            m_poll.start();
        }
    }

    void setEnabled(bool enabled) override
    {
        if (m_readable)
            m_readable->setEnabled(enabled);
        else if (enabled)
            m_poll.start();
        else
            m_poll.stop();
    }

private:
    std::unique_ptr<QSocketNotifier> m_readable;
    QTimer m_poll;
};

class SpawnActions final
{
public:
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions()
    {
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    Q_DISABLE_COPY_MOVE(SpawnActions)

    bool ok() const { return m_ok; }
    posix_spawn_file_actions_t *get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

class SpawnAttributes final
{
public:
    SpawnAttributes() { m_ok = posix_spawnattr_init(&m_attributes) == 0; }
    ~SpawnAttributes()
    {
        if (m_ok)
            posix_spawnattr_destroy(&m_attributes);
    }
    Q_DISABLE_COPY_MOVE(SpawnAttributes)

    bool ok() const { return m_ok; }
    posix_spawnattr_t *get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

} // namespace

struct GameProcess::SystemHandle
{
    UniqueFd pidfd; // readable once the game has ended
};

void GameProcess::DropSystemHandle::operator()(SystemHandle *handle) const noexcept
{
    delete handle;
}

// The end is seen once; the pidfd has nothing more to say.
void GameProcess::markEnded() noexcept
{
    m_ended = true;
    m_handle.reset();
}

void GameProcess::release() noexcept
{
    if (m_pid > 0 && !m_ended && tryReap(m_pid, false) == ReapResult::Running)
        reapInBackground(m_pid);
    m_handle.reset();
    m_pid = 0;
    m_ended = false;
}

GameProcess GameProcess::start(
    const QString &path, const QStringList &arguments, const QString &workingFolder)
{
    reapFinishedOrphans();
    if (path.isEmpty() || !passesWhole(path, arguments, workingFolder))
        return {};

    // The game starts in its own folder, so a relative path is resolved
    // against ours first; absoluteFilePath() never searches PATH.
    const QFileInfo file(path);
    const QByteArray program = QFile::encodeName(file.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(workingFolder).absoluteFilePath());

    std::vector<QByteArray> encoded;
    encoded.reserve(arguments.size());
    for (const QString &argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 2);
    argv.push_back(const_cast<char *>(program.constData()));
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok())
        return {};
    // Nothing of ours but the standard streams may reach the game: our
    // sockets and files would otherwise stay open as long as it runs.
    if (posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0
        || posix_spawn_file_actions_addchdir_np(actions.get(), folder.constData()) != 0)
        return {};

    // A session of its own keeps the game out of our terminal's signals, and
    // it starts with a clean signal mask and default dispositions whatever
    // the client had blocked or ignored.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (posix_spawnattr_setsigmask(attributes.get(), &none) != 0
        || posix_spawnattr_setsigdefault(attributes.get(), &all) != 0
        || posix_spawnattr_setflags(attributes.get(),
               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)
            != 0)
        return {};

    // posix_spawn, not posix_spawnp: no PATH search, and glibc reports a
    // failed exec (missing, folder, not executable) as its result.
    pid_t pid = 0;
    if (posix_spawn(
            &pid, program.constData(), actions.get(), attributes.get(), argv.data(), environ)
        != 0)
        return {};

    // The pidfd lets a watcher sleep until the end; without one (an old
    // kernel) the status is polled instead.
    UniqueFd pidfd(openPidfd(pid));
    if (!pidfd)
        return GameProcess(pid, nullptr);
    return GameProcess(pid, SystemHandlePtr(new SystemHandle { std::move(pidfd) }));
}

std::unique_ptr<GameEndNotifier> GameProcess::endNotifier() const
{
    if (!isValid() || m_ended)
        return nullptr;
    return std::make_unique<PidfdEndNotifier>(m_handle ? m_handle->pidfd.get() : -1);
}

GameProcess::WaitResult GameProcess::checkExit()
{
    reapFinishedOrphans();
    if (!isValid())
        return WaitResult::Failed;
    if (m_ended)
        return WaitResult::Ended;
    switch (tryReap(m_pid, false)) {
    case ReapResult::Reaped:
        markEnded();
        return WaitResult::Ended;
    case ReapResult::Running:
        return WaitResult::Running;
    case ReapResult::Failed:
        break;
    }
    return WaitResult::Failed;
}
