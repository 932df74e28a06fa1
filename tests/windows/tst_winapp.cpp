// The window's Windows parts: settings in the registry, one running copy.
#include <windows.h>

#include <QSignalSpy>
#include <QTest>

#include "app/SettingsStore.h"
#include "app/SingleInstance.h"

namespace {

// The tests read and write this key under HKEY_CURRENT_USER directly, to check what SettingsStore
// stores there.
const wchar_t SettingsKey[] = L"Software\\SkarnelNet";

// Accepts REG_SZ only. A missing value, a value of another type, or one longer than the
// 1024-wide-character buffer all give nullopt.
std::optional<std::wstring> registryText(const wchar_t *name)
{
    wchar_t value[1024];
    DWORD bytes = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsKey, name, RRF_RT_REG_SZ, nullptr, value, &bytes)
        != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

// For strings, `bytes` must count the terminating null, which is why the callers pass (size + 1) *
// sizeof(wchar_t).
bool setRegistryValue(const wchar_t *name, DWORD type, const void *data, DWORD bytes)
{
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, name, type, data, bytes)
        == ERROR_SUCCESS;
}

} // namespace

class WinAppTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void gamePathIsTextInTheUsersKey_data();
    void gamePathIsTextInTheUsersKey();
    void gamePathOfAnotherTypeIsRefused();
    void otherSettingsSitBeside();
    void namedMutexHandsOver();
    void secondStartRestoresTheRunningWindow();
    void linkReachesTheRunningCopy();

private:
    // Deletes the key together with subkeys such as GameList. A missing key is not an error here,
    // because the result is ignored.
    void removeSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey); }
};

void WinAppTest::init()
{
    // Each case starts with no key, so the first read of any setting sees nothing.
    removeSettings();
}

void WinAppTest::cleanupTestCase()
{
    removeSettings();
}

void WinAppTest::gamePathIsTextInTheUsersKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("C:\\Games\\Skarnel\\game.exe");
    QTest::newRow("blanks and unicode")
        << QStringLiteral("C:\\Program Files (x86)\\Spiel ü 漢\\game.exe");
    // An empty path must still be written as a value: the QVERIFY(stored) below fails if nothing
    // is there.
    QTest::newRow("empty") << QString();
}

void WinAppTest::gamePathIsTextInTheUsersKey()
{
    QFETCH(QString, path);
    const SettingsStore store;
    QCOMPARE(store.readGamePath(), QString());

    store.writeGamePath(path);
    const auto stored = registryText(L"GamePath");
    QVERIFY(stored);
    // Because registryText reads only REG_SZ, this check also proves that the value was stored as
    // text.
    QCOMPARE(QString::fromStdWString(*stored), path);
    QCOMPARE(store.readGamePath(), path);

    // What another program (or an older copy) put there is read back as well.
    const std::wstring other = (path + QStringLiteral("x")).toStdWString();
    QVERIFY(setRegistryValue(
        L"GamePath", REG_SZ, other.c_str(), DWORD((other.size() + 1) * sizeof(wchar_t))));
    QCOMPARE(store.readGamePath(), path + QStringLiteral("x"));
}

void WinAppTest::gamePathOfAnotherTypeIsRefused()
{
    const DWORD number = 7;
    // A DWORD holding 7 under the text setting's name.
    QVERIFY(setRegistryValue(L"GamePath", REG_DWORD, &number, sizeof number));
    std::optional<SettingsError> error;
    QVERIFY2(SettingsStore().readGamePath(&error).isEmpty(), "a number was taken for a path");
    // The error names both the kind of failure and the value that caused it.
    QCOMPARE(error, SettingsError({ SettingsError::Kind::InvalidDataType, "GamePath" }));
}

void WinAppTest::otherSettingsSitBeside()
{
    SettingsStore::GameListView view;
    view.filter = QStringLiteral("lan party");
    view.hidePassworded = true;
    view.sortColumn = QStringLiteral("PING");
    view.sortDescending = false;
    // The length is given explicitly because the bytes start with a NUL; the 0xff byte checks that
    // binary data comes back whole.
    view.columns = QByteArray("\x00\x01\xff", 3);
    QVERIFY(SettingsStore().writeGameListView(view));

    const SettingsStore::GameListView read = SettingsStore().readGameListView();
    QCOMPARE(read.filter, view.filter);
    QCOMPARE(read.hidePassworded, true);
    // This setting was never written, so it reads back as false.
    QCOMPARE(read.hideUnreachable, false);
    QCOMPARE(read.sortColumn, view.sortColumn);
    QCOMPARE(read.sortDescending, false);
    QCOMPARE(read.columns, view.columns);
    // Under the same key as GamePath, as text.
    HKEY key = nullptr;
    // The view settings live in a GameList subkey; opening that subkey must succeed.
    QCOMPARE(
        ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\SkarnelNet\\GameList", 0, KEY_READ, &key),
        LONG(ERROR_SUCCESS));
    ::RegCloseKey(key);
    const auto lobby = std::wstring(L"http://192.0.2.1:8661/skarnel/");
    QVERIFY(setRegistryValue(
        L"LobbyBaseUrl", REG_SZ, lobby.c_str(), DWORD((lobby.size() + 1) * sizeof(wchar_t))));
    QCOMPARE(SettingsStore().readLobbyBaseUrl(), QString::fromStdWString(lobby));
}

void WinAppTest::namedMutexHandsOver()
{
    // The process id in the name keeps concurrent runs of this test from sharing one name.
    const QString key = QStringLiteral("tst_winapp-%1.exe").arg(::GetCurrentProcessId());
    auto first = std::make_unique<SingleInstance>(key);
    QVERIFY(first->isFirstInstance());
    {
        SingleInstance second(key);
        QVERIFY(!second.isFirstInstance());
        QVERIFY(!second.isFirstInstance()); // the answer stays
    }
    // The second copy's end does not free the name; the first's does.
    QVERIFY(!SingleInstance(key).isFirstInstance());
    first.reset();
    SingleInstance next(key);
    QVERIFY(next.isFirstInstance());
    // A different name is independent of the held one.
    QVERIFY(SingleInstance(key + QStringLiteral("-other")).isFirstInstance());
}

// A later start asks the copy holding the name to show its window, once, and
// leaves the showing to it: the window knows whether it may come forward.
void WinAppTest::secondStartRestoresTheRunningWindow()
{
    const QString key = QStringLiteral("tst_winapp-activate-%1.exe").arg(::GetCurrentProcessId());
    // With no instance holding the name, sendActivate reports false.
    QVERIFY(!SingleInstance(key).sendActivate()); // nobody to bring forward

    SingleInstance first(key);
    QVERIFY(first.isFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    SingleInstance second(key);
    QVERIFY(!second.isFirstInstance());

    QVERIFY(second.sendActivate());
    // QTRY_COMPARE spins the event loop, because the request reaches `first` asynchronously.
    QTRY_COMPARE(activations.size(), 1);
    QVERIFY(second.sendActivate());
    QTRY_COMPARE(activations.size(), 2);
    // An activation alone must not emit linkReceived.
    QVERIFY(links.isEmpty());
    // Another program's name reaches nobody.
    QVERIFY(!SingleInstance(key + QStringLiteral("-other")).sendActivate());
}

// A later start's link reaches the copy holding the name, whole and once,
// after its activation; a link past the cap arrives cut.
void WinAppTest::linkReachesTheRunningCopy()
{
    const QString key = QStringLiteral("tst_winapp-link-%1.exe").arg(::GetCurrentProcessId());
    SingleInstance first(key);
    QVERIFY(first.isFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    SingleInstance second(key);
    QVERIFY(!second.isFirstInstance());

    const QString link = QStringLiteral("skarnelnet://join/192.0.2.7/41");
    QVERIFY(second.sendLink(link));
    QTRY_COMPARE(links.size(), 1);
    QCOMPARE(links.first().first().toString(), link);
    // The link brings exactly one activation with it.
    QCOMPARE(activations.size(), 1);

    // 2000 characters is over the cap. sendLink still reports success, and `first` receives only
    // the first MaxLinkChars characters.
    QVERIFY(second.sendLink(QString(2000, u'x')));
    QTRY_COMPARE(links.size(), 2);
    QCOMPARE(links.last().first().toString(), QString(SingleInstance::MaxLinkChars, u'x'));
    QVERIFY(!SingleInstance(key + QStringLiteral("-other")).sendLink(link));
}

// Runs as a QCoreApplication, which is enough since no window is created.
QTEST_GUILESS_MAIN(WinAppTest)
#include "tst_winapp.moc"
