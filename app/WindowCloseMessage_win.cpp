#include "app/WindowCloseMessage.h"

#include <windows.h>

namespace {

// WM_CLOSE, as the task bar, a tool or another program sends it.
class Win32CloseMessage final : public WindowCloseMessage
{
public:
    bool isCloseOf(WId window, const QByteArray &eventType, void *message) const override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        return msg->message == WM_CLOSE && msg->hwnd == reinterpret_cast<HWND>(window);
    }
};

} // namespace

std::unique_ptr<WindowCloseMessage> WindowCloseMessage::create()
{
    return std::make_unique<Win32CloseMessage>();
}
