#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>

#include <windows.h>

#include <QtDebug>

#include "app/SingleInstancePlatform.h"
#include "common/UniqueHandle.h"

namespace {

// A later start reaches the running copy as WM_COPYDATA to a message-only
// window named after the key: the main window's own handle belongs to the
// toolkit, and it may not exist yet. The tag says what is asked: to show the
// window, or to show it and open the link in the payload. The running copy's
// window decides itself whether it may come forward (not while it closes).
constexpr ULONG_PTR LinkMessageTag = 0x534B4C4E;
constexpr ULONG_PTR ActivateMessageTag = 0x534B4C41;
constexpr wchar_t LinkWindowClass[] = L"SkarnelNetLinkReceiver";

LRESULT CALLBACK linkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        auto *instance
            = reinterpret_cast<SingleInstance *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const bool isActivate = data && data->dwData == ActivateMessageTag;
        const bool isLink = data && data->dwData == LinkMessageTag && data->lpData;
        if (instance && (isActivate || isLink)) {
            std::optional<QString> link;
            if (isLink) {
                const qsizetype chars = std::min<qsizetype>(
                    qsizetype(data->cbData / sizeof(char16_t)), SingleInstance::MaxLinkChars);
                link = QString::fromUtf16(static_cast<const char16_t *>(data->lpData), chars);
            }
            // Answered at once; the window acts on it from its own event loop.
            SingleInstancePlatform::announce(*instance, std::move(link));
            return TRUE;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

std::wstring linkWindowName(const QString &keyName)
{
    return (QStringLiteral("SkarnelNet link ") + keyName).toStdWString();
}

// Destroys a window when its owner goes.
struct WindowDestroyer
{
    void operator()(HWND window) const { ::DestroyWindow(window); }
};

// A named mutex decides who runs; later starts ask the first copy, through
// its message-only window, to show its window or open a link.
class WindowsInstance final : public SingleInstancePlatform
{
public:
    explicit WindowsInstance(SingleInstance &owner)
        : m_owner(owner)
    { }

    bool claim() override
    {
        // A backslash would name a namespace; the file name never holds one.
        QString name = m_owner.keyName();
        name.replace(u'\\', u'_');
        const HANDLE mutex
            = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(name.utf16()));
        const DWORD error = ::GetLastError();
        UniqueHandle held(mutex);
        if (mutex && error == ERROR_ALREADY_EXISTS)
            return false;
        if (!mutex && error == ERROR_ACCESS_DENIED)
            return false; // held by a copy running with other rights
        if (!mutex)
            qWarning("Cannot create the instance mutex (error %lu); running anyway", error);
        m_namedMutex = std::move(held);
        listen();
        return true;
    }

    bool sendActivate() override { return send(ActivateMessageTag, {}); }

    bool sendLink(const QString &link) override
    {
        return send(LinkMessageTag, link.toStdU16String());
    }

private:
    bool send(ULONG_PTR tag, const std::u16string &payload)
    {
        const HWND receiver = ::FindWindowExW(
            HWND_MESSAGE, nullptr, LinkWindowClass, linkWindowName(m_owner.keyName()).c_str());
        if (!receiver)
            return false;
        // Windows gives the foreground to the process the user just started,
        // not to the running copy: hand that leave on, so that the running
        // window may come forward itself.
        DWORD receiverProcess = 0;
        if (::GetWindowThreadProcessId(receiver, &receiverProcess) && receiverProcess)
            ::AllowSetForegroundWindow(receiverProcess);
        COPYDATASTRUCT data {};
        data.dwData = tag;
        data.cbData = DWORD(payload.size() * sizeof(char16_t));
        data.lpData = payload.empty() ? nullptr : const_cast<char16_t *>(payload.data());
        DWORD_PTR answer = 0;
        return ::SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                   SMTO_ABORTIFHUNG, SingleInstance::ActivateTimeoutMs, &answer)
            && answer == TRUE;
    }

    void listen()
    {
        const HINSTANCE module = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = linkWindowProc;
        windowClass.hInstance = module;
        windowClass.lpszClassName = LinkWindowClass;
        ::RegisterClassExW(&windowClass); // fails harmlessly when already registered
        const HWND window
            = ::CreateWindowExW(0, LinkWindowClass, linkWindowName(m_owner.keyName()).c_str(), 0, 0,
                0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
        if (!window) {
            qWarning("Cannot receive links from later starts (error %lu)", ::GetLastError());
            return;
        }
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_owner));
        m_linkWindow.reset(window);
    }

    SingleInstance &m_owner;
    // Held while the program runs.
    UniqueHandle m_namedMutex;
    std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer> m_linkWindow;
};

} // namespace

std::unique_ptr<SingleInstancePlatform> SingleInstancePlatform::create(SingleInstance &owner)
{
    return std::make_unique<WindowsInstance>(owner);
}
