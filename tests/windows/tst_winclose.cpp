// WM_CLOSE as the task bar or another program sends it, to the program as a
// real process on Wine's own platform: right after the window shows, and
// while one of its boxes blocks it (which the toolkit alone would drop). Each
// ends the program with 0 and the game path stored.

#include <windows.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/SettingsStore.h"
#include "tests/support/DriverClient.h"
#include "tests/support/ScriptedLobby.h"

namespace {

constexpr int WaitMs = 20000;

// The main window as the driver names it (a box has the same title).
HWND mainWindow(DriverClient &client)
{
    const QList<QByteArray> named = client.linesStartingWith("window ");
    return named.isEmpty() ? nullptr
                           : reinterpret_cast<HWND>(quintptr(named.first().mid(7).toULongLong()));
}

} // namespace

class TestWinClose : public QObject
{
    Q_OBJECT

private slots:
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();
};

void TestWinClose::closeEndsTheProgram_data()
{
    QTest::addColumn<QString>("gamePath");
    QTest::addColumn<QByteArray>("press"); // empty: none
    QTest::addColumn<QByteArray>("box");
    QTest::newRow("no box") << "C:\\games\\plain.exe" << QByteArray() << QByteArray();
    QTest::newRow("notice") << "C:\\games\\notice.exe" << QByteArray("click joinButton")
                            << QByteArray("box Select game from");
    QTest::newRow("notice, then the file dialog")
        << "" << QByteArray("click hostButton") << QByteArray("box Select game path");
}

void TestWinClose::closeEndsTheProgram()
{
    QFETCH(QString, gamePath);
    QFETCH(QByteArray, press);
    QFETCH(QByteArray, box);
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    lobby.setRouteBody("send_list.php", "");
    QFile::remove(SettingsStore::filePath());
    SettingsStore().writeGamePath(gamePath);

    DriverClient client(
        QStringLiteral("winclose-%1").arg(QCoreApplication::applicationPid()), lobby.baseUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.said("shown") || client.finished(), WaitMs);
    if (!press.isEmpty()) {
        client.send(press);
        QTRY_VERIFY_WITH_TIMEOUT(!client.linesStartingWith(box).isEmpty(), WaitMs);
    }
    const HWND window = mainWindow(client);
    QVERIFY(window && ::IsWindowVisible(window));
    QVERIFY(::PostMessageW(window, WM_CLOSE, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(client.finished(), WaitMs);
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 0);
    QCOMPARE(SettingsStore().readGamePath(), gamePath);
}

QTEST_GUILESS_MAIN(TestWinClose)
#include "tst_winclose.moc"
