#include "play/GameProcess.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWinEventNotifier>

#include "common/UniqueHandle.h"
#include "play/GameEndNotifier.h"
#include "play/WindowsCommandLine.h"

namespace {

// Only where the process handle cannot be duplicated. Above 20 ms: Qt runs
// shorter timers on winmm's timer thread, whose end can crash the process
// under Wine.
constexpr std::chrono::milliseconds PollInterval { 50 };

// The process handle turns signalled when the game ends. The notifier waits
// on a handle of its own, closed only after the wait is gone, so the record
// may close its handle whenever it likes. Without a handle of its own, a
// short timer asks instead.
class HandleEndNotifier final : public GameEndNotifier
{
public:
    explicit HandleEndNotifier(HANDLE process)
    {
        HANDLE copy = nullptr;
        if (::DuplicateHandle(::GetCurrentProcess(), process, ::GetCurrentProcess(), &copy,
                SYNCHRONIZE, FALSE, 0)) {
            m_process.reset(copy);
            m_notifier = std::make_unique<QWinEventNotifier>(m_process.get());
            connect(
                m_notifier.get(), &QWinEventNotifier::activated, this, &GameEndNotifier::activated);
        } else {
            m_poll.setInterval(PollInterval);
            connect(&m_poll, &QTimer::timeout, this, &GameEndNotifier::activated);
            m_poll.start();
        }
    }

    // The wait goes before the handle it waits on (members end in reverse).
    ~HandleEndNotifier() override = default;

    void setEnabled(bool enabled) override
    {
        if (m_notifier)
            m_notifier->setEnabled(enabled);
        else if (enabled)
            m_poll.start();
        else
            m_poll.stop();
    }

private:
    UniqueHandle m_process;
    std::unique_ptr<QWinEventNotifier> m_notifier;
    QTimer m_poll;
};

} // namespace

struct GameProcess::SystemHandle
{
    UniqueHandle process; // signalled once the game has ended
};

void GameProcess::DropSystemHandle::operator()(SystemHandle *handle) const noexcept
{
    delete handle;
}

// The handle stays after the end: checkExit() keeps asking it.
void GameProcess::markEnded() noexcept
{
    m_ended = true;
}

// Windows keeps no zombie: closing our handle is all there is to let go.
void GameProcess::release() noexcept
{
    m_handle.reset();
    m_pid = 0;
    m_ended = false;
}

GameProcess GameProcess::start(
    const QString &path, const QStringList &arguments, const QString &workingFolder)
{
    if (path.isEmpty() || !passesWhole(path, arguments, workingFolder))
        return {};
    const QFileInfo file(path);
    if (!file.isFile())
        return {};

    // The game's path is the application name, so nothing is searched for;
    // the command line repeats it first, as Windows programs expect.
    const QString program = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(QFileInfo(workingFolder).absoluteFilePath());
    std::wstring commandLine = windowsCommandLine(program, arguments).toStdWString();
    const std::wstring application = program.toStdWString();
    const std::wstring directory = folder.toStdWString();

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created {};
    // No handle of ours is inherited: our sockets and files stay ours.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
            CREATE_UNICODE_ENVIRONMENT, nullptr, directory.c_str(), &startup, &created))
        return {};
    const UniqueHandle thread(created.hThread);
    return GameProcess(pid_t(created.dwProcessId),
        SystemHandlePtr(new SystemHandle { UniqueHandle(created.hProcess) }));
}

std::unique_ptr<GameEndNotifier> GameProcess::endNotifier() const
{
    if (!isValid() || m_ended || !m_handle)
        return nullptr;
    return std::make_unique<HandleEndNotifier>(m_handle->process.get());
}

GameProcess::WaitResult GameProcess::checkExit()
{
    if (!isValid() || !m_handle)
        return WaitResult::Failed;
    if (m_ended)
        return WaitResult::Ended;
    switch (::WaitForSingleObject(m_handle->process.get(), 0)) {
    case WAIT_OBJECT_0:
        markEnded();
        return WaitResult::Ended;
    case WAIT_TIMEOUT:
        return WaitResult::Running;
    default:
        return WaitResult::Failed;
    }
}
