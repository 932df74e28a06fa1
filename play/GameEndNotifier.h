#pragma once

#include <QObject>

// Tells the event loop that a started game may have ended, without anyone
// waiting: a pidfd on a socket notifier (or a short timer without one) on
// Linux, the process handle on QWinEventNotifier on Windows. Made by
// GameProcess::endNotifier(); it must be disabled before its record goes.
class GameEndNotifier : public QObject
{
    Q_OBJECT

public:
    ~GameEndNotifier() override = default;
    Q_DISABLE_COPY_MOVE(GameEndNotifier)

    virtual void setEnabled(bool enabled) = 0;

signals:
    // The game may have ended: check with GameProcess::checkExit().
    void activated();

protected:
    GameEndNotifier() = default;
};
