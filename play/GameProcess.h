#pragma once

#include <memory>

#include <sys/types.h>

#include <QString>
#include <QStringList>

class GameEndNotifier;

// The record of the game started last. It owns the child process until the
// child's end has been seen, and never ends the game itself: dropping or
// overwriting a record whose game still runs leaves the game running and
// only makes sure its exit is collected in the background when it comes, so
// no zombie or descriptor is left behind however many games are started.
//
// The game runs in a session of its own, in its own folder, with our
// environment and none of our descriptors but 0, 1 and 2, and it outlives
// the client.
class GameProcess final
{
public:
    enum class WaitResult
    {
        Ended, // the game has ended (and keeps reporting so)
        Running, // still running after the wait
        Failed, // no game to wait on, or the wait itself failed
    };

    // An invalid record: no game.
    GameProcess() noexcept = default;
    ~GameProcess();
    GameProcess(GameProcess &&other) noexcept;
    GameProcess &operator=(GameProcess &&other) noexcept;
    Q_DISABLE_COPY(GameProcess)

    // Starts the file at `path` exactly as it stands, without a search of
    // PATH: a bare name means a file in the current folder. Returns an
    // invalid record when the game cannot be started (empty or missing path,
    // a folder, not executable, not a program).
    static GameProcess start(const QString &path, const QStringList &arguments);
    // The same, in `workingFolder` instead of the program's own folder (Wine
    // runs in the folder of the game it starts).
    static GameProcess start(
        const QString &path, const QStringList &arguments, const QString &workingFolder);

    bool isValid() const noexcept { return m_pid > 0; }
    pid_t pid() const noexcept { return m_pid; }

    // A notifier for the game's end on the calling thread's event loop; null
    // for an invalid or ended record. It must not outlive the record.
    std::unique_ptr<GameEndNotifier> endNotifier() const;

    // Collects the game's end if it has come, without waiting: Running while
    // the game runs. An invalid record gives Failed.
    WaitResult checkExit();

private:
    // The system's own hold on the game, defined in GameProcess_posix.cpp
    // (the pidfd) and GameProcess_win.cpp (the process handle).
    struct SystemHandle;
    struct DropSystemHandle
    {
        void operator()(SystemHandle *handle) const noexcept;
    };
    using SystemHandlePtr = std::unique_ptr<SystemHandle, DropSystemHandle>;

    GameProcess(pid_t pid, SystemHandlePtr handle) noexcept;
    // False when a NUL would cut the path, the folder or an argument short:
    // the system would start some other file, or pass the game less.
    static bool passesWhole(
        const QString &path, const QStringList &arguments, const QString &workingFolder);
    void release() noexcept;
    void markEnded() noexcept;

    pid_t m_pid = 0;
    SystemHandlePtr m_handle; // null: the system gave none
    bool m_ended = false;
};
