#pragma once

#include <memory>

#include <QByteArray>
#include <QWindow>

// Whether a native message is the system asking a window to close: X11's
// WM_DELETE_WINDOW, Windows' WM_CLOSE. Defined in each system's file.
class WindowCloseMessage
{
public:
    WindowCloseMessage() = default;
    WindowCloseMessage(const WindowCloseMessage &) = delete;
    WindowCloseMessage &operator=(const WindowCloseMessage &) = delete;
    virtual ~WindowCloseMessage() = default;

    // For the platform the application runs on; one that matches nothing
    // where it has no such message (offscreen, Wayland).
    static std::unique_ptr<WindowCloseMessage> create();

    // eventType and message as a native event filter receives them.
    virtual bool isCloseOf(WId window, const QByteArray &eventType, void *message) const = 0;
};
