// What a screen reader hears of the status line, through the real AT-SPI
// stack: the program runs as a real process on an X server and a session bus
// of the test's own, with at-spi2-core's bus launcher and registry, and the
// test listens on the accessibility bus as a reader does. Orca speaks, for an
// object that does not hold the focus, a notification that becomes showing
// (Qt's bridge drops Alert events, and a reader speaks a label's name changes
// only where the focus is): each change of the line is one such event, and an
// unchanged text is none.

#include <memory>
#include <optional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "tests/support/ChildProcess.h"
#include "tests/support/DriverClient.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScriptedLobby.h"

namespace {

constexpr int WaitMs = 20000;
// at-spi2-core's AtspiStateType.
constexpr int FocusedState = 12;

const QString BusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString Registry = QStringLiteral("org.a11y.atspi.Registry");
const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// An object as AT-SPI names it: the bus name of its program and its path.
struct AtSpiObject
{
    QString bus;
    QString path;
};

QDBusMessage callAccessible(QDBusConnection &a11y, const AtSpiObject &object, const QString &method)
{
    return a11y.call(
        QDBusMessage::createMethodCall(object.bus, object.path, AccessibleInterface, method));
}

QVariant accessibleProperty(QDBusConnection &a11y, const AtSpiObject &object, const QString &name)
{
    const QDBusReply<QDBusVariant> reply
        = a11y.call(QDBusMessage::createMethodCall(
                        object.bus, object.path, "org.freedesktop.DBus.Properties", "Get")
            << AccessibleInterface << name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

// Hears what a screen reader hears on the accessibility bus and, as Orca
// does, asks each object shown what it is when the event comes: a
// notification is spoken by its name, wherever the focus is.
class Reader final : public QObject
{
    Q_OBJECT

public:
    explicit Reader(QDBusConnection a11y)
        : m_a11y(std::move(a11y))
    { }

    // What was spoken (" (focused)" added where the object held the focus),
    // and the object spoken of last.
    QStringList spoken;
    AtSpiObject lastSpoken;

public slots:
    void stateChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("showing")
            || arguments.at(1).toInt() != 1)
            return;
        const AtSpiObject shown { message.service(), message.path() };
        if (QDBusReply<QString>(callAccessible(m_a11y, shown, "GetRoleName")).value()
            != QLatin1String("notification"))
            return;
        QString said = accessibleProperty(m_a11y, shown, "Name").toString();
        const QList<QVariant> state = callAccessible(m_a11y, shown, "GetState").arguments();
        QList<uint> words;
        if (!state.isEmpty())
            state.first().value<QDBusArgument>() >> words;
        if (!words.isEmpty() && (words.first() & (1U << FocusedState)))
            said += QStringLiteral(" (focused)");
        spoken << said;
        lastSpoken = shown;
    }

private:
    QDBusConnection m_a11y;
};

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusChangesAreSpokenWithoutFocus();

private:
    std::unique_ptr<ChildProcess> m_xServer;
    PrivateSessionBus m_sessionBus;
    std::unique_ptr<ChildProcess> m_launcher;
    std::optional<QDBusConnection> m_a11y;
    std::unique_ptr<Reader> m_reader;
};

void TestScreenReader::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    QVERIFY2(!xvfb.isEmpty(), "Xvfb (package xvfb) is needed");
    QVERIFY2(QFile::exists(BusLauncher), "at-spi2-core is needed");
    m_xServer = std::make_unique<ChildProcess>(xvfb,
        QStringList { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
        ChildProcess::End::TerminateFirst);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_xServer->linesStartingWith("").value(0).isEmpty() || m_xServer->finished(), WaitMs);
    QVERIFY2(!m_xServer->finished(), "Xvfb did not start");
    // For the program: a real X server, where Qt's AT-SPI bridge runs.
    qputenv("DISPLAY", ':' + m_xServer->linesStartingWith("").value(0));
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QByteArray sessionAddress = m_sessionBus.start();
    QVERIFY2(!sessionAddress.isEmpty(), "dbus-daemon (package dbus-daemon) is needed");
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    // As when a screen reader runs: it sets ScreenReaderEnabled.
    m_launcher = std::make_unique<ChildProcess>(BusLauncher,
        QStringList { "--launch-immediately", "--a11y=1", "--screen-reader=1" },
        ChildProcess::End::TerminateFirst);

    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, "session");
    const QDBusMessage askAddress = QDBusMessage::createMethodCall(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    QDBusReply<QString> address;
    QTRY_VERIFY_WITH_TIMEOUT((address = session.call(askAddress)).isValid(), WaitMs);
    m_a11y = QDBusConnection::connectToBus(address.value(), "a11y");
    QVERIFY(m_a11y->isConnected());
    m_reader = std::make_unique<Reader>(*m_a11y);
    QVERIFY(m_a11y->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged",
        m_reader.get(), SLOT(stateChanged(QDBusMessage))));
    // A reader's listener, as libatspi registers it; the program's bridge
    // sends only what some listener asked for.
    const QDBusReply<void> registered
        = m_a11y->call(QDBusMessage::createMethodCall(
                           Registry, "/org/a11y/atspi/registry", Registry, "RegisterEvent")
            << QStringLiteral("object:state-changed:showing") << QStringList() << QString());
    QVERIFY2(registered.isValid(), qPrintable(registered.error().message()));
}

void TestScreenReader::cleanupTestCase()
{
    m_reader.reset();
    m_a11y.reset();
    QDBusConnection::disconnectFromBus("a11y");
    QDBusConnection::disconnectFromBus("session");
    m_launcher.reset();
    m_xServer.reset();
}

void TestScreenReader::statusChangesAreSpokenWithoutFocus()
{
    ScriptedLobby lobby;
    lobby.setRouteBody("ip.php", "127.0.0.1");
    lobby.setRouteBody("version.php", "SkarnelNet v.1.3");
    ScriptedReply stalled;
    stalled.stall = true;
    lobby.setRoute("send_list.php", stalled);
    DriverClient client(QStringLiteral("screenreader"), lobby.baseUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.said("shown") || client.finished(), WaitMs);
    QVERIFY(!client.finished());
    // The program's bridge is up once it has joined the reader's desktop.
    QTRY_VERIFY_WITH_TIMEOUT(
        accessibleProperty(*m_a11y, { Registry, "/org/a11y/atspi/accessible/root" }, "ChildCount")
                .toInt()
            > 0,
        WaitMs);
    // Nothing is told before the line has something to say.
    QCOMPARE(m_reader->spoken, QStringList());

    // Sends a line and waits for its own "done", however often it was sent before.
    const auto press = [&](const QByteArray &line) {
        const qsizetype before = client.linesStartingWith("done " + line).size();
        client.send(line);
        return QTest::qWaitFor(
            [&] { return client.linesStartingWith("done " + line).size() > before; }, WaitMs);
    };
    QVERIFY(press("click refreshButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_reader->spoken, QStringList("Refreshing game list…"), WaitMs);
    // A press while it runs changes the line once; the same press again
    // leaves it as it is and tells nothing.
    QVERIFY(press("click refreshButton"));
    const QStringList changed { "Refreshing game list…",
        "Refreshing game list… (already running)" };
    QTRY_COMPARE_WITH_TIMEOUT(m_reader->spoken, changed, WaitMs);
    QVERIFY(press("click refreshButton"));
    // The program answers this after every event it sent before.
    QCOMPARE(accessibleProperty(*m_a11y, m_reader->lastSpoken, "Name").toString(), changed.last());
    QCoreApplication::processEvents();
    QCOMPARE(m_reader->spoken, changed);
    QVERIFY(press("close"));
    QTRY_VERIFY_WITH_TIMEOUT(client.finished(), WaitMs);
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
