#include "GameWatch.h"

#include <chrono>
#include <utility>

namespace {

// Only where the kernel gives no pidfd (before Linux 5.3).
constexpr std::chrono::milliseconds PollInterval { 20 };

} // namespace

GameWatch::GameWatch(QObject *parent)
    : QObject(parent)
{
    m_ended.setEnabled(false);
    m_poll.setInterval(PollInterval);
    connect(&m_ended, &QSocketNotifier::activated, this, &GameWatch::check);
    connect(&m_poll, &QTimer::timeout, this, &GameWatch::check);
}

GameWatch::~GameWatch()
{
    release();
}

bool GameWatch::watch(GameProcess game)
{
    if (!game.isValid())
        return false;
    release();
    m_game = std::move(game);
    m_watching = true;
    if (m_game.pidfd() >= 0) {
        m_ended.setSocket(m_game.pidfd());
        m_ended.setEnabled(true);
    } else {
        m_poll.start();
    }
    return true;
}

void GameWatch::drop()
{
    release();
}

void GameWatch::release()
{
    // The notifier lets go of the pidfd before the record may close it.
    m_ended.setEnabled(false);
    m_ended.setSocket(-1);
    m_poll.stop();
    m_watching = false;
    // A game still running is collected in the background when it ends.
    m_game = GameProcess();
}

void GameWatch::check()
{
    if (!m_watching)
        return;
    // Readable pidfd: the game has ended, and collecting it cannot block.
    m_ended.setEnabled(false);
    if (m_game.checkExit() == GameProcess::WaitResult::Running) {
        if (m_game.pidfd() >= 0)
            m_ended.setEnabled(true);
        return;
    }
    // Ended (or a failed wait on a process that is gone all the same).
    m_ended.setSocket(-1);
    m_poll.stop();
    m_watching = false;
    emit gameEnded();
}
