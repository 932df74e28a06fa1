#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// A timer that is switched on and off like a flag. QTimer::start() restarts a
// running timer; switching on a timer that is already on must keep its period.
class SwitchTimer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchTimer)

public:
    explicit SwitchTimer(std::chrono::milliseconds interval, QObject *parent = nullptr)
        : QObject(parent)
    {
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, &SwitchTimer::timeout);
    }

    bool isEnabled() const { return m_timer.isActive(); }
    std::chrono::milliseconds interval() const { return m_timer.intervalAsDuration(); }

    void setEnabled(bool enabled)
    {
        if (enabled == m_timer.isActive())
            return;
        if (enabled)
            m_timer.start();
        else
            m_timer.stop();
    }

signals:
    void timeout();

private:
    QTimer m_timer;
};
