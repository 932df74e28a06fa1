#include "GameGrid.h"
#include "SettingsStore.h"
#include "SwitchTimer.h"
#include "UserDialogs.h"
#include "WindowHarness.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

QString closedLobbyUrl()
{
    return QStringLiteral("http://127.0.0.1:%1/skarnel/").arg(unusedLoopbackPort());
}

void clearSettings()
{
    const QString path = SettingsStore::filePath();
    QDir(path).removeRecursively();
    QFile::remove(path);
}

// Makes the settings file impossible to write, also for root: a folder
// stands where the file would be renamed to.
void makeSettingsUnwritable()
{
    clearSettings();
    QDir().mkpath(SettingsStore::filePath());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearSettings(); }
    void cleanupTestCase() { clearSettings(); }

    void layout_data();
    void layout();
    void tabOrder();
    void timersStartDisabled();
    void enablingAnEnabledTimerKeepsItsPeriod();
    void showSequence_data();
    void showSequence();
    void localAddressIsNotLoopback();
    void showWithUnreachableLobby();
    void showWithInvalidStoredPath();
    void storedPathIsShown();
    void closeStoresThePath();
    void closeWithdrawsAHostedGame_data();
    void closeWithdrawsAHostedGame();
    void unusableSettingsStore();
    void secondStartDuringTheShowSequence();
    void settingsFileName();
    void browse();
    void boxes();
    void failureText_data();
    void failureText();
};

void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    const auto row = [](const char *name, const char *className, QRect geometry, const char *caption = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className) << geometry
                            << QString::fromLatin1(caption);
    };
    row("Panel1", "QFrame", { 0, 0, 221, 597 });
    row("Panel2", "QFrame", { 221, 0, 662, 597 });
    row("JvDBGrid1", "GameGrid", { 229, 24, 647, 572 });
    row("Bevel1", "QFrame", { 4, 4, 213, 39 });
    row("Button1", "QPushButton", { 12, 11, 113, 25 }, "Refresh game list");
    row("Bevel4", "QFrame", { 4, 46, 213, 83 });
    row("Edit7", "QLineEdit", { 12, 96, 185, 21 });
    row("SpeedButton1", "QToolButton", { 199, 97, 14, 18 }, "...");
    row("Bevel2", "QFrame", { 4, 134, 213, 185 });
    row("ComboBox1", "QComboBox", { 12, 176, 121, 21 });
    row("Edit3", "QLineEdit", { 12, 215, 121, 21 });
    row("Edit4", "QLineEdit", { 12, 254, 197, 21 });
    row("Button2", "QPushButton", { 12, 284, 75, 25 }, "Host");
    row("Bevel3", "QFrame", { 4, 322, 213, 193 });
    row("Edit2", "QLineEdit", { 12, 363, 121, 21 });
    row("Edit5", "QLineEdit", { 12, 407, 121, 21 });
    row("Edit6", "QLineEdit", { 12, 451, 121, 21 });
    row("Button3", "QPushButton", { 12, 478, 75, 25 }, "Join");
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    WindowHarness harness;
    QCOMPARE(harness.window->size(), QSize(883, 597));
    QCOMPARE(harness.window->windowTitle(), QStringLiteral("SkarnelNet v.0.1"));
    QWidget *widget = harness.window->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), geometry);
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), caption);

    // Designed states of single controls.
    if (name == "Edit4")
        QCOMPARE(static_cast<QLineEdit *>(widget)->maxLength(), 50);
    if (name == "Edit5")
        QVERIFY(!widget->isEnabled());
    if (name == "SpeedButton1")
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
}

void TestMainWindow::tabOrder()
{
    WindowHarness harness;
    harness.window->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), harness.control<QWidget>("Button1"));

    QStringList visited;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // The combo box's own line edit stands for the combo box.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        visited << (focus ? focus->objectName() : QStringLiteral("(none)"));
    }
    QCOMPARE(visited, QStringList({ "Edit7", "Edit3", "Edit4", "Button2", "Edit2", "Edit6", "Button3",
                                    "ComboBox1", "JvDBGrid1", "Button1" }));
}

void TestMainWindow::timersStartDisabled()
{
    WindowHarness harness;
    const std::pair<const char *, std::chrono::milliseconds> timers[] = {
        { "Timer1", 30000ms }, { "HostTimer", 1000ms }, { "ClientTimer", 1000ms }
    };
    for (const auto &[name, interval] : timers) {
        auto *timer = harness.control<SwitchTimer>(name);
        QVERIFY2(timer, name);
        QVERIFY(!timer->isEnabled());
        QCOMPARE(timer->interval(), interval);
    }
}

void TestMainWindow::enablingAnEnabledTimerKeepsItsPeriod()
{
    SwitchTimer timer(600ms);
    int ticks = 0;
    connect(&timer, &SwitchTimer::timeout, this, [&] { ++ticks; });
    timer.setEnabled(true);
    // Re-enabling every 100 ms would starve a timer that restarts.
    for (int i = 0; i < 20 && ticks == 0; ++i) {
        QTest::qWait(100);
        timer.setEnabled(true);
    }
    QVERIFY(ticks > 0);
    timer.setEnabled(false);
    QVERIFY(!timer.isEnabled());
}

void TestMainWindow::showSequence_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("noticed");
    QTest::newRow("same title") << QByteArray("SkarnelNet v.1.3") << false;
    QTest::newRow("newer title") << QByteArray("SkarnelNet v.1.4") << true;
    QTest::newRow("empty reply") << QByteArray() << true;
    QTest::newRow("title and a line break") << QByteArray("SkarnelNet v.1.3\r\n") << true;
    QTest::newRow("other case") << QByteArray("skarnelnet v.1.3") << true;
    QTest::newRow("byte-order mark before the title") << QByteArray("\xEF\xBB\xBFSkarnelNet v.1.3") << true;
}

void TestMainWindow::showSequence()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, noticed);
    WindowHarness harness;
    harness.lobby.setRouteBody("ip.php", "203.0.113.7");
    // Keep-alive replies: the sequence must still close the connection.
    harness.lobby.setRoute("version.php", ScriptedReply::ok(version, true));
    // The notice comes before the window appears.
    bool visibleAtNotice = true;
    harness.dialogs->onNotice = [&](const QString &) { visibleAtNotice = harness.window->isVisible(); };

    harness.window->showWindow();

    QCOMPARE(harness.window->windowTitle(), QStringLiteral("SkarnelNet v.1.3"));
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
    const QString page = QStringLiteral("127.0.0.1:%1/skarnel").arg(harness.lobby.port());
    QCOMPARE(harness.dialogs->notices,
             noticed ? QStringList { "New version available at " + page } : QStringList());
    if (noticed)
        QVERIFY(!visibleAtNotice);
    QVERIFY(harness.window->isVisible());
    QVERIFY(harness.dialogs->failures.isEmpty());

    const auto *combo = harness.control<QComboBox>("ComboBox1");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("203.0.113.7"));
    QCOMPARE(combo->itemText(1), harness.window->GetLocalAddress());
    QCOMPARE(combo->currentText(), QStringLiteral("203.0.113.7"));

    const LobbyState &state = harness.window->state();
    QCOMPARE(state.HostedGameId, QStringLiteral("0"));
    QCOMPARE(state.JoinedGameId, QStringLiteral("0"));
    QVERIFY(state.SortDescending);
}

void TestMainWindow::localAddressIsNotLoopback()
{
    // The host name resolves to 127.0.1.1 on Debian; an interface's address
    // is what other players can reach.
    bool hasLanAddress = false;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning)
            || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            hasLanAddress |= entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    }
    if (!hasLanAddress)
        QSKIP("this machine has no IPv4 address besides loopback");
    WindowHarness harness;
    const QString address = harness.window->GetLocalAddress();
    QVERIFY2(!address.isEmpty() && !address.startsWith("127."), qPrintable(address));
}

void TestMainWindow::showWithUnreachableLobby()
{
    WindowHarness harness({}, closedLobbyUrl());
    harness.window->showWindow();
    QCOMPARE(harness.dialogs->failures, QStringList("Socket Error # 10061\r\nConnection refused."));
    QVERIFY(harness.dialogs->notices.isEmpty());
    QCOMPARE(harness.control<QComboBox>("ComboBox1")->count(), 0);
    QVERIFY(harness.window->isVisible());
    // The state is usable all the same: nothing counts as hosted.
    QCOMPARE(harness.window->state().HostedGameId, QStringLiteral("0"));
    QVERIFY(harness.window->close());
}

void TestMainWindow::showWithInvalidStoredPath()
{
    {
        QSettings store(SettingsStore::filePath(), QSettings::IniFormat);
        store.setValue(SettingsStore::GamePathKey, QStringList { "not", "a path" });
    }
    WindowHarness harness;
    harness.window->showWindow();
    QCOMPARE(harness.dialogs->failures, QStringList("Invalid data type for 'GamePath'"));
    QVERIFY(harness.lobby.requests().isEmpty());
    QVERIFY(harness.control<QLineEdit>("Edit7")->text().isEmpty());
    QCOMPARE(harness.control<QComboBox>("ComboBox1")->count(), 0);
}

void TestMainWindow::storedPathIsShown()
{
    SettingsStore().writeGamePath("/opt/games/the game, v2/run");
    WindowHarness harness;
    harness.window->showWindow();
    QCOMPARE(harness.control<QLineEdit>("Edit7")->text(), QStringLiteral("/opt/games/the game, v2/run"));
}

void TestMainWindow::closeStoresThePath()
{
    WindowHarness harness;
    harness.window->showWindow();
    // First run: nothing is stored until the window closes.
    QVERIFY(!QFile::exists(SettingsStore::filePath()));
    harness.control<QLineEdit>("Edit7")->setText("/usr/games/typed");
    QVERIFY(harness.window->close());
    QCOMPARE(SettingsStore().readGamePath(), QStringLiteral("/usr/games/typed"));
    // Nothing hosted: no request on close.
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
}

void TestMainWindow::closeWithdrawsAHostedGame_data()
{
    QTest::addColumn<bool>("lobbyUp");
    QTest::newRow("lobby answers") << true;
    QTest::newRow("lobby unreachable") << false;
}

void TestMainWindow::closeWithdrawsAHostedGame()
{
    QFETCH(bool, lobbyUp);
    WindowHarness harness;
    harness.window->showWindow();
    harness.window->state().HostedGameId = "17";
    harness.window->state().HostMd5Sum = "00ff";
    if (!lobbyUp) {
        ScriptedReply reset;
        reset.reset = true;
        harness.lobby.enqueue(reset);
    }
    QVERIFY(harness.window->close());
    QCOMPARE(harness.lobby.targets().value(2), QStringLiteral("/skarnel/remove_host.php?game_id=17&md5sum=00ff"));
    QVERIFY(harness.dialogs->failures.isEmpty());
}

void TestMainWindow::unusableSettingsStore()
{
    makeSettingsUnwritable();
    WindowHarness harness;
    harness.lobby.setRouteBody("version.php", "SkarnelNet v.2.0");
    // A store that cannot be opened is skipped; the show sequence goes on.
    harness.window->showWindow();
    QCOMPARE(harness.dialogs->failures, QStringList());
    QCOMPARE(harness.lobby.endpoints(), QStringList({ "ip.php", "version.php" }));
    QCOMPARE(harness.dialogs->notices.size(), 1);
    QVERIFY(harness.control<QLineEdit>("Edit7")->text().isEmpty());
    QCOMPARE(harness.control<QComboBox>("ComboBox1")->count(), 2);
    harness.window->state().HostedGameId = "5";

    QVERIFY(!harness.window->close());
    QCOMPARE(harness.dialogs->failures, QStringList("Failed to set data for 'GamePath'"));
    QVERIFY(harness.window->isVisible());
    QVERIFY(!harness.lobby.endpoints().contains("remove_host.php"));

    QVERIFY(harness.window->close());
    QVERIFY(harness.lobby.endpoints().contains("remove_host.php"));
    clearSettings();
}

void TestMainWindow::secondStartDuringTheShowSequence()
{
    WindowHarness harness;
    harness.lobby.setRouteBody("version.php", "SkarnelNet v.2.0");
    // A second start asks while the new-version notice is still open.
    bool visibleAfterRequest = true;
    harness.dialogs->onNotice = [&](const QString &) {
        harness.window->bringToFront();
        visibleAfterRequest = harness.window->isVisible();
    };
    harness.window->showWindow();
    QVERIFY(!visibleAfterRequest);
    QVERIFY(harness.window->isVisible());
    // The request is honoured once the window is shown: it becomes active.
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
}

void TestMainWindow::settingsFileName()
{
    QVERIFY2(SettingsStore::filePath().endsWith("/.config/SkarnelNet/SkarnelNet.ini"),
             qPrintable(SettingsStore::filePath()));
}

void TestMainWindow::browse()
{
    WindowHarness harness;
    harness.window->showWindow();
    auto *path = harness.control<QLineEdit>("Edit7");
    path->setText("/typed/before");

    harness.dialogs->fileAnswers = { std::nullopt };
    QTest::mouseClick(harness.control<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QCOMPARE(harness.dialogs->fileDialogsOpened, 1);
    QCOMPARE(path->text(), QStringLiteral("/typed/before"));
    QVERIFY(SettingsStore().readGamePath().isEmpty());

    harness.dialogs->fileAnswers = { QStringLiteral("/games/no such file yet") };
    QTest::mouseClick(harness.control<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QCOMPARE(path->text(), QStringLiteral("/games/no such file yet"));
    QCOMPARE(SettingsStore().readGamePath(), QStringLiteral("/games/no such file yet"));
}

void TestMainWindow::boxes()
{
    const auto notice = makeNoticeBox(nullptr, "<b>lobby text</b>\nline two");
    QCOMPARE(notice->windowTitle(), QStringLiteral("SkarnelNet v.1.3"));
    QCOMPARE(notice->icon(), QMessageBox::NoIcon);
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    QCOMPARE(notice->text(), QStringLiteral("<b>lobby text</b>\nline two"));
    QCOMPARE(notice->buttons().size(), 1);
    QCOMPARE(notice->defaultButton(), notice->escapeButton());
    QCOMPARE(notice->standardButton(notice->buttons().first()), QMessageBox::Ok);

    const auto failure = makeFailureBox(nullptr, "Cannot focus a disabled or invisible window");
    QCOMPARE(failure->windowTitle(), QStringLiteral("SkarnelNet v.1.3"));
    QCOMPARE(failure->icon(), QMessageBox::Critical);
    QCOMPARE(failure->textFormat(), Qt::PlainText);
    QCOMPARE(failure->text(), QStringLiteral("Cannot focus a disabled or invisible window."));
}

void TestMainWindow::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Read Timeout" << "Read Timeout.";
    QTest::newRow("full stop") << "Host not found." << "Host not found.";
    QTest::newRow("apostrophe") << "Invalid data type for 'GamePath'" << "Invalid data type for 'GamePath'";
    QTest::newRow("digit") << "HTTP/1.0 404" << "HTTP/1.0 404.";
    QTest::newRow("comma sorts before the full stop") << "a," << "a,";
    QTest::newRow("empty") << "" << "";
}

void TestMainWindow::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(::failureText(message), shown);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
