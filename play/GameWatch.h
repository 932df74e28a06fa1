#pragma once

#include <memory>

#include <QObject>

#include "play/GameEndNotifier.h"
#include "play/GameProcess.h"

// Watches one started game on the event loop of the thread it lives in and
// reports its end by a signal, within a few milliseconds of it: the game's
// end notifier (GameProcess::endNotifier) sits on the event loop, so nothing
// ever waits.
//
// The watch owns the game's record. Dropping the watch, watching another game
// or destroying the watch leaves the game running: it is never killed, and
// its exit is still collected when it comes, so no zombie or descriptor is
// left behind.
//
//     GameWatch watch;
//     connect(&watch, &GameWatch::gameEnded, this, &HostSession::onGameEnded);
//     if (!watch.watch(GameProcess::start(path, hostGameArguments(password))))
//         ... // the game could not be started
class GameWatch final : public QObject
{
    Q_OBJECT

public:
    explicit GameWatch(QObject *parent = nullptr);
    ~GameWatch() override;
    Q_DISABLE_COPY_MOVE(GameWatch)

    // Takes the record over and watches its game, dropping the game watched
    // before. An invalid record (a game that could not be started) is not
    // taken: the watch then stays as it was and false is returned.
    bool watch(GameProcess game);

    // Stops watching; the game keeps running. No gameEnded() follows.
    void drop();

    // True from a successful watch() until the end is reported or dropped.
    bool isWatching() const noexcept { return m_watching; }
    // The watched game's process id, 0 when none is watched.
    pid_t pid() const noexcept { return m_watching ? m_game.pid() : 0; }

signals:
    // The watched game has ended and its exit has been collected. A slot may
    // call watch() or drop(); to delete the watch from it, use deleteLater().
    void gameEnded();

private:
    void check();
    void release();
    void dropNotifier(bool fromItsSignal);

    GameProcess m_game;
    bool m_watching = false;
    std::unique_ptr<GameEndNotifier> m_ended;
};
