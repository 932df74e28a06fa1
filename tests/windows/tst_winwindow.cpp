// The program as Windows shows it, on Wine's own platform (not offscreen):
// the window's icon, a new-game notice as the shell's tray receives it, and
// the copyright in the program's version resource.
#include <algorithm>
#include <vector>

#include <windows.h>

#include <QByteArray>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/DesktopNotifier.h"
#include "app/MainWindow.h"

namespace {

// The shell's tray as programs reach it (a top-level "Shell_TrayWnd" that
// takes each Shell_NotifyIcon call as WM_COPYDATA), keeping what it was sent.
// Wine's desktop without a display has no tray of its own.
class StandInTray final
{
    Q_DISABLE_COPY_MOVE(StandInTray)

public:
    struct Call
    {
        ULONG_PTR message; // NIM_ADD, NIM_MODIFY, ...
        QByteArray data;
    };

    StandInTray()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &StandInTray::receive;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Shell_TrayWnd";
        m_class = ::RegisterClassW(&windowClass);
        if (!m_class)
            m_error = ::GetLastError();
        m_window = ::CreateWindowExW(0, L"Shell_TrayWnd", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr,
            nullptr, windowClass.hInstance, nullptr);
        if (!m_window && !m_error)
            m_error = ::GetLastError();
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~StandInTray()
    {
        ::DestroyWindow(m_window);
        ::UnregisterClassW(L"Shell_TrayWnd", ::GetModuleHandleW(nullptr));
    }

    bool isUp() const { return m_class && m_window; }
    DWORD error() const { return m_error; }
    const std::vector<Call> &calls() const { return m_calls; }

private:
    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto *tray = reinterpret_cast<StandInTray *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message != WM_COPYDATA || !tray)
            return ::DefWindowProcW(window, message, wParam, lParam);
        const auto *copy = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        tray->m_calls.push_back({ copy->dwData,
            QByteArray(static_cast<const char *>(copy->lpData), int(copy->cbData)) });
        return TRUE;
    }

    ATOM m_class = 0;
    DWORD m_error = 0;
    HWND m_window = nullptr;
    std::vector<Call> m_calls;
};

// Whether a call's data holds the text as the shell's UTF-16.
bool carries(const StandInTray::Call &call, const QString &text)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return call.data.contains(utf16);
}

} // namespace

class WinWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void noticeIsABalloonOfTheProgramsTrayIcon();
    void versionResourceNamesTheCopyright();
};

void WinWindowTest::noticeIsABalloonOfTheProgramsTrayIcon()
{
    StandInTray shell;
    QVERIFY2(shell.isUp(), qPrintable(QString::number(shell.error())));
    MainWindow::Options options;
    options.lobbyBaseUrl = QStringLiteral("http://127.0.0.1:9/skarnel/"); // never asked
    MainWindow window(std::move(options));
    // An icon of a file the resources lack is not null, but has no image.
    QVERIFY(!window.windowIcon().pixmap(32).isNull());

    const std::unique_ptr<DesktopNotifier> notifier = makeDesktopNotifier(&window);
    notifier->notify(QStringLiteral("New game: CTF 2v2"), QStringLiteral("192.0.2.7"), "k");
    auto *tray = notifier->findChild<QSystemTrayIcon *>();
    QVERIFY(tray);
    QVERIFY(tray->isVisible());
    QVERIFY(!tray->icon().pixmap(16).isNull());

    // Qt puts an icon into the tray only once it has an image for it; the
    // balloon is then shown at that icon, with the notice's two lines.
    const QString title = QStringLiteral("New game: CTF 2v2");
    const auto balloonOf = [&shell, &title] {
        const std::vector<StandInTray::Call> &calls = shell.calls();
        return std::find_if(calls.begin(), calls.end(),
            [&title](const StandInTray::Call &call) { return carries(call, title); });
    };
    QTRY_VERIFY(balloonOf() != shell.calls().end());
    const StandInTray::Call &added = shell.calls().front();
    const StandInTray::Call &balloon = *balloonOf();
    QCOMPARE(added.message, ULONG_PTR(NIM_ADD));
    QCOMPARE(balloon.message, ULONG_PTR(NIM_MODIFY));
    QVERIFY(carries(balloon, QStringLiteral("192.0.2.7")));
    // Wine hands the shell an icon's pixels after the call's fields: the
    // icon's call is longer than the balloon's, which has no image.
    QVERIFY2(added.data.size() > balloon.data.size(), "the tray icon has no image");
    QVERIFY(std::any_of(shell.calls().begin(), shell.calls().end(),
        [](const StandInTray::Call &call) { return carries(call, QStringLiteral("SkarnelNet")); }));
}

void WinWindowTest::versionResourceNamesTheCopyright()
{
    const std::wstring program = QStringLiteral(SKARNELNET_PATH).toStdWString();
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), nullptr);
    QVERIFY(size > 0);
    std::vector<char> info(size);
    QVERIFY(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    void *text = nullptr;
    UINT chars = 0;
    QVERIFY(::VerQueryValueW(
        info.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright", &text, &chars));
    QCOMPARE(QString::fromWCharArray(static_cast<const wchar_t *>(text)),
        QStringLiteral("Copyright (C) " SKARNEL_COPYRIGHT));
}

QTEST_MAIN(WinWindowTest)
#include "tst_winwindow.moc"
