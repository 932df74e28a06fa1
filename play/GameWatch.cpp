#include "play/GameWatch.h"

#include <utility>

GameWatch::GameWatch(QObject *parent)
    : QObject(parent)
{ }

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
    m_ended = m_game.endNotifier();
    if (m_ended)
        connect(m_ended.get(), &GameEndNotifier::activated, this, &GameWatch::check);
    return true;
}

void GameWatch::drop()
{
    release();
}

void GameWatch::dropNotifier(bool fromItsSignal)
{
    if (!m_ended)
        return;
    // The notifier lets go of the game's handle before the record may close it.
    m_ended->setEnabled(false);
    m_ended->disconnect(this);
    if (fromItsSignal)
        m_ended.release()->deleteLater();
    else
        m_ended.reset();
}

void GameWatch::release()
{
    dropNotifier(false);
    m_watching = false;
    // A game still running is collected in the background when it ends.
    m_game = GameProcess();
}

void GameWatch::check()
{
    if (!m_watching)
        return;
    // The game has ended, and collecting it cannot block.
    m_ended->setEnabled(false);
    if (m_game.checkExit() == GameProcess::WaitResult::Running) {
        m_ended->setEnabled(true);
        return;
    }
    // Ended (or a failed wait on a process that is gone all the same).
    dropNotifier(true);
    m_watching = false;
    emit gameEnded();
}
