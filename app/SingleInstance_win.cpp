#include "app/SingleInstance.h"

#include <algorithm>
#include <string>

#include <windows.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QPointer>
#include <QtDebug>

#include "Version.h"

namespace {

// A later start hands its link to the running copy as WM_COPYDATA with this
// tag, to a message-only window named after the key: the main window's own
// handle belongs to the toolkit, and it may not exist yet.
constexpr ULONG_PTR LinkMessageTag = 0x534B4C4E;
constexpr wchar_t LinkWindowClass[] = L"SkarnelNetLinkReceiver";

LRESULT CALLBACK linkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        auto *instance
            = reinterpret_cast<SingleInstance *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (instance && data && data->dwData == LinkMessageTag && data->lpData) {
            const qsizetype chars = std::min<qsizetype>(
                qsizetype(data->cbData / sizeof(char16_t)), SingleInstance::MaxLinkChars);
            const QString link
                = QString::fromUtf16(static_cast<const char16_t *>(data->lpData), chars);
            // Answered at once; the window acts on it from its own event loop.
            QMetaObject::invokeMethod(
                instance,
                [instance = QPointer<SingleInstance>(instance), link] {
                    if (instance) {
                        emit instance->activationRequested();
                        emit instance->linkReceived(link);
                    }
                },
                Qt::QueuedConnection);
            return TRUE;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

std::wstring linkWindowName(const QString &keyName)
{
    return (QStringLiteral("SkarnelNet link ") + keyName).toStdWString();
}

} // namespace

SingleInstance::SingleInstance(const QString &keyName, QObject *parent)
    : QObject(parent)
    , m_keyName(keyName.isEmpty() ? defaultKeyName() : keyName)
    , m_lockFile(QString())
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKeyName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool SingleInstance::isFirstInstance()
{
    if (m_checked)
        return m_first;
    m_checked = true;

    // A backslash would name a namespace; the file name never holds one.
    QString name = m_keyName;
    name.replace(u'\\', u'_');
    const HANDLE mutex
        = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(name.utf16()));
    const DWORD error = ::GetLastError();
    if (mutex)
        m_namedMutex.reset(mutex, [](void *handle) { ::CloseHandle(handle); });
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        m_first = false;
    } else if (!mutex && error == ERROR_ACCESS_DENIED) {
        m_first = false; // held by a copy running with other rights
    } else {
        if (!mutex)
            qWarning("Cannot create the instance mutex (error %lu); running anyway", error);
        m_first = true;
    }
    if (!m_first)
        m_namedMutex.reset();
    else
        listen();
    return m_first;
}

bool SingleInstance::sendActivate()
{
    const std::wstring title = QString::fromLatin1(ApplicationTitle).toStdWString();
    const HWND window = ::FindWindowW(nullptr, title.c_str());
    if (!window)
        return false;
    if (::IsIconic(window))
        ::ShowWindow(window, SW_RESTORE);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    return true;
}

bool SingleInstance::sendLink(const QString &link)
{
    const HWND receiver = ::FindWindowExW(
        HWND_MESSAGE, nullptr, LinkWindowClass, linkWindowName(m_keyName).c_str());
    if (!receiver)
        return false;
    // The later start may bring a window forward, the running copy may not.
    sendActivate();
    const std::u16string text = link.left(MaxLinkChars).toStdU16String();
    COPYDATASTRUCT data {};
    data.dwData = LinkMessageTag;
    data.cbData = DWORD(text.size() * sizeof(char16_t));
    data.lpData = const_cast<char16_t *>(text.data());
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
               SMTO_ABORTIFHUNG, ActivateTimeoutMs, &answer)
        && answer == TRUE;
}

// Later starts bring the window forward themselves; only their links come
// here, through a message-only window.
void SingleInstance::listen()
{
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = linkWindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = LinkWindowClass;
    ::RegisterClassExW(&windowClass); // fails harmlessly when already registered
    const HWND window = ::CreateWindowExW(0, LinkWindowClass, linkWindowName(m_keyName).c_str(), 0,
        0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!window) {
        qWarning("Cannot receive links from later starts (error %lu)", ::GetLastError());
        return;
    }
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_linkWindow.reset(window, [](void *handle) { ::DestroyWindow(static_cast<HWND>(handle)); });
}

void SingleInstance::acceptConnections() { }
void SingleInstance::readMessage(QLocalSocket *) { }
