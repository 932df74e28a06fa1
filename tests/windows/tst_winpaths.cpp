// Game paths in Windows form: shown and stored with '\', read with either;
// the browse offers programs first.
#include <windows.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/ObjectNames.h"
#include "app/UserDialogs.h"
#include "tests/support/WindowHarness.h"

namespace {

// Each test starts with this key deleted, and the helpers below read and write its GamePath value
// directly, not through the program.
const wchar_t SettingsKey[] = L"Software\\SkarnelNet";

// RegGetValueW fails when the value is missing or needs more than the 1024-character buffer; both
// cases yield "(none)", which no expected path equals.
QString storedGamePath()
{
    wchar_t value[1024];
    DWORD bytes = sizeof value;
    if (::RegGetValueW(
            HKEY_CURRENT_USER, SettingsKey, L"GamePath", RRF_RT_REG_SZ, nullptr, value, &bytes)
        != ERROR_SUCCESS)
        return QStringLiteral("(none)");
    return QString::fromWCharArray(value);
}

void storeGamePath(const QString &path)
{
    // The size counts the terminating NUL, in bytes: "D:\Games\game.exe" has 17 characters, so 36
    // bytes are written.
    const std::wstring text = path.toStdWString();
    ::RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"GamePath", REG_SZ, text.c_str(),
        DWORD((text.size() + 1) * sizeof(wchar_t)));
}

} // namespace

class WinPathsTest final : public QObject
{
    Q_OBJECT

private slots:
    void init() { ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey); }
    void cleanupTestCase() { init(); }

    void chosenPathIsShownAndStoredNatively();
    void storedOrTypedSlashesBecomeBackslashes_data();
    void storedOrTypedSlashesBecomeBackslashes();
    void browseOffersProgramsFirst();
};

void WinPathsTest::chosenPathIsShownAndStoredNatively()
{
    WindowHarness harness;
    QVERIFY(harness.show());
    // The browse answer uses '/'; the edit and the registry must both hold the '\' form right
    // away, before the window closes.
    harness.dialogs->fileAnswers = { QStringLiteral("C:/Games/Test Game/game.exe") };
    QTest::mouseClick(harness.control<QToolButton>(ObjectNames::BrowseButton), Qt::LeftButton);
    const QString native = QStringLiteral("C:\\Games\\Test Game\\game.exe");
    QCOMPARE(harness.control<QLineEdit>(ObjectNames::GamePathEdit)->text(), native);
    QCOMPARE(storedGamePath(), native);
}

void WinPathsTest::storedOrTypedSlashesBecomeBackslashes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("storedOnClose");
    // This row also checks that non-ASCII letters survive the conversion; in the typed row nothing
    // is stored, so the edit starts empty.
    QTest::newRow("stored with '/'")
        << "D:/Spiele für alle/game.exe" << QString() << "D:\\Spiele für alle\\game.exe"
        << "D:\\Spiele für alle\\game.exe";
    QTest::newRow("stored with '\\'") << "D:\\Games\\game.exe" << QString() << "D:\\Games\\game.exe"
                                      << "D:\\Games\\game.exe";
    QTest::newRow("typed with '/'")
        << QString() << "E:/mixed\\path/game.exe" << QString() << "E:\\mixed\\path\\game.exe";
}

void WinPathsTest::storedOrTypedSlashesBecomeBackslashes()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, storedOnClose);
    if (!stored.isEmpty())
        storeGamePath(stored);
    WindowHarness harness;
    QVERIFY(harness.show());
    auto *edit = harness.control<QLineEdit>(ObjectNames::GamePathEdit);
    QCOMPARE(edit->text(), shown);
    if (!typed.isEmpty())
        edit->setText(typed);
    // The value is read after the window closes, so a typed path must have been stored by then, in
    // '\' form.
    harness.window->close();
    QCOMPARE(storedGamePath(), storedOnClose);
}

void WinPathsTest::browseOffersProgramsFirst()
{
    QWidget window;
    WidgetDialogs dialogs(&window);
    QString selected;
    QStringList offered;
    // The zero-delay timer fires while chooseGameFile waits on its dialog; it finds the dialog by
    // object name, takes its filters and rejects it, so the call returns no file.
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = window.findChild<QFileDialog *>(QLatin1String(ObjectNames::OpenDialog));
        if (!dialog)
            return;
        selected = dialog->selectedNameFilter();
        offered = dialog->nameFilters();
        dialog->reject();
    });
    QCOMPARE(dialogs.chooseGameFile(), std::nullopt);
    // "Programs first" means preselected: the exe filter is chosen even though it is listed
    // second.
    QCOMPARE(selected, QStringLiteral("Exe (*.exe)"));
    QCOMPARE(offered, QStringList({ "All files (*)", "Exe (*.exe)" }));
}

QTEST_MAIN(WinPathsTest)
#include "tst_winpaths.moc"
