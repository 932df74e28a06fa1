// The new-game notice through the real window, the scripted lobby and a
// notification service of the test's own on a private D-Bus session bus: one
// notice per new game that passes the filter, none for the list read at
// switch-on, none while the window is active, and activating a notice brings
// the window forward with that game chosen.

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "app/GameGrid.h"
#include "app/SettingsStore.h"
#include "gamelist/GameListSortFilterModel.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/WindowHarness.h"

using namespace std::chrono_literals;

namespace {

// What org.freedesktop.Notifications needs to be for the client: it records
// every Notify and hands out ids.
class NotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        uint id;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Notice> notices;

public slots:
    QStringList GetCapabilities() { return { "actions", "body", "body-markup" }; }
    uint Notify(const QString &appName, uint, const QString &, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &, int)
    {
        notices.append({ uint(notices.size() + 1), appName, summary, body, actions });
        return notices.last().id;
    }
};

const QByteArray FirstList = "127.0.0.1 1 2 0 Evening<BR>127.0.0.2 2 1 0 Other<BR>";
// Game 1 changed its players; 3 and 5 are new and pass the filter; 4 is new
// but has a password, which the filter hides.
const QByteArray SecondList = "127.0.0.1 1 3 0 Evening<BR>127.0.0.2 2 1 0 Other<BR>"
                              "127.0.0.3 3 1 0 Match me<BR>127.0.0.4 4 1 1 Locked<BR>"
                              "x&y 5 1 0 <b>Plain</b>\r\nline<BR>127.0.0.7 7 1 0 <BR>";
const QByteArray ThirdList = SecondList + "127.0.0.6 6 1 0 Seen in the window<BR>";

} // namespace

class TestNewGameNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newGamesAreAnnounced();

private:
    PrivateSessionBus m_bus;
    NotificationService m_service;
    std::optional<QDBusConnection> m_serviceConnection;
};

void TestNewGameNotice::initTestCase()
{
    QFile::remove(SettingsStore::filePath());
    const QByteArray address = m_bus.start();
    QVERIFY2(!address.isEmpty(), "dbus-daemon (package dbus-daemon) is needed");
    // Read by the program's session bus when it first connects.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    m_serviceConnection = QDBusConnection::connectToBus(QString::fromLatin1(address), "service");
    QVERIFY(m_serviceConnection->isConnected());
    QVERIFY(m_serviceConnection->registerObject(
        "/org/freedesktop/Notifications", &m_service, QDBusConnection::ExportAllSlots));
    QVERIFY(m_serviceConnection->registerService("org.freedesktop.Notifications"));
}

void TestNewGameNotice::cleanupTestCase()
{
    m_serviceConnection.reset();
    QDBusConnection::disconnectFromBus("service");
}

void TestNewGameNotice::newGamesAreAnnounced()
{
    auto pinger = std::make_unique<TablePinger>();
    QStringList pinged;
    pinger->record = &pinged;
    WindowHarness harness({}, std::nullopt, std::move(pinger), 20ms);
    harness.lobby.setRouteBody("send_list.php", FirstList);
    const auto listReads = [&] { return harness.lobby.endpoints().count("send_list.php"); };
    QVERIFY(harness.show());
    harness.control<QCheckBox>(ObjectNames::HidePasswordedBox)->setChecked(true);

    // The player works elsewhere.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!harness.window->isActiveWindow());

    auto *box = harness.control<QCheckBox>(ObjectNames::NewGamesBox);
    QCOMPARE(box->text(), QStringLiteral("Tell me about new games"));
    // In the list's title row, at its right end, also after a resize.
    const auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
    for (const QSize size : { QSize(883, 597), QSize(1100, 700) }) {
        harness.window->resize(size);
        const QRect placed(box->mapTo(harness.window.get(), QPoint(0, 0)), box->size());
        QVERIFY(placed.bottom() < grid->geometry().top());
        QCOMPARE(placed.right(), grid->geometry().right() - 1);
    }
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QTRY_VERIFY(listReads() >= 3);
    QVERIFY(m_service.notices.isEmpty());

    harness.lobby.setRouteBody("send_list.php", SecondList);
    QTRY_COMPARE(m_service.notices.size(), 3);
    const qsizetype readsAtNotice = listReads();
    QTRY_VERIFY(listReads() >= readsAtNotice + 3);
    QCOMPARE(m_service.notices.size(), 3);
    const NotificationService::Notice match = m_service.notices.at(0);
    QCOMPARE(match.appName, QStringLiteral("SkarnelNet"));
    QCOMPARE(match.summary, QStringLiteral("New game: Match me"));
    QCOMPARE(match.body, QStringLiteral("127.0.0.3"));
    QVERIFY(match.actions.contains("default"));
    // The summary is one line of plain text; the service reads the body as
    // markup, so the address is escaped to stay text.
    QCOMPARE(m_service.notices.at(1).summary, QStringLiteral("New game: <b>Plain</b>  line"));
    QCOMPARE(m_service.notices.at(1).body, QStringLiteral("x&amp;y"));
    // A game without a description is announced by its host.
    QCOMPARE(m_service.notices.at(2).summary, QStringLiteral("New game: 127.0.0.7"));
    // Only new hosts were pinged after the first list.
    QCOMPARE(pinged.count("127.0.0.1"), 1);
    QCOMPARE(pinged.count("127.0.0.3"), 1);

    // The player clicks the notice.
    QDBusMessage invoked = QDBusMessage::createSignal(
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    invoked << match.id << QStringLiteral("default");
    QVERIFY(m_serviceConnection->send(invoked));
    QTRY_VERIFY(harness.window->isActiveWindow());
    QTRY_COMPARE(harness.control<QLineEdit>(ObjectNames::GameIdEdit)->text(), QStringLiteral("3"));
    QCOMPARE(harness.control<QLineEdit>(ObjectNames::JoinAddressEdit)->text(),
        QStringLiteral("127.0.0.3"));
    QCOMPARE(harness.window->shownGames().game(grid->currentGameRow()).description,
        QStringLiteral("Match me"));

    // While the window is active, a new game is only seen in the list.
    harness.lobby.setRouteBody("send_list.php", ThirdList);
    const qsizetype readsBefore = listReads();
    QTRY_VERIFY(listReads() >= readsBefore + 3);
    QCOMPARE(m_service.notices.size(), 3);

    QVERIFY(harness.window->close());
    QVERIFY(SettingsStore().readGameListView().notifyNewGames);
}

QTEST_MAIN(TestNewGameNotice)
#include "tst_newgamenotice.moc"
