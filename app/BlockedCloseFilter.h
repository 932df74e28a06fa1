#pragma once

#include <memory>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/WindowCloseMessage.h"

// Takes the system's close requests for the window while one of its boxes
// blocks it. The toolkit drops a close sent to a blocked window, so a close
// from a session manager, a tool or the window manager would be lost; this
// filter puts the open boxes away as Esc would (and any box that one of them
// leads to) and then closes the window, from the event loop. A close while
// nothing blocks the window goes its usual way.
class BlockedCloseFilter final : public QAbstractNativeEventFilter
{
public:
    explicit BlockedCloseFilter(QWidget &window);
    ~BlockedCloseFilter() override;
    BlockedCloseFilter(const BlockedCloseFilter &) = delete;
    BlockedCloseFilter &operator=(const BlockedCloseFilter &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool isBlocked() const;
    void dismissBoxesThenClose();

    QPointer<QWidget> m_window;
    std::unique_ptr<WindowCloseMessage> m_closeMessage;
    QObject m_context; // the posted steps go with the filter
    bool m_closePending = false;
    int m_rounds = 0;
};
