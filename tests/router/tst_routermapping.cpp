/*
 * Drives the whole mapping path against a live test router: a GamePortMapping owning a
 * RouterPortMapper, with a Memory that keeps the record as text. Results are checked on the
 * router's rule list and by real traffic sent from the outside host. initTestCase makes the router
 * once or skips the case. Each test starts the router with NAT-PMP and UPnP on or off as it needs,
 * and cleanup stops it and forgets the record, so neither a mapping nor a record carries into the
 * next test. Tests wait on the owner's signals with QSignalSpy, which keeps the event loop running
 * while the mapper works.
 */
#include <memory>

#include <sys/socket.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include "common/UniqueFd.h"
#include "router/GamePortMapping.h"
#include "router/RouterExchange.h"
#include "router/RouterPortMapper.h"
#include "tests/router/TestRouter.h"

// The port mapping against a real router: miniupnpd between this test's
// process (the home host, 192.0.2.10) and an outside host (203.0.113.50),
// each in a network namespace the test makes (tests/router/TestRouter.h).
// Skips where no namespace can be made.

namespace {

// The router's home-side address, its outside address, and the outside host. They are compared
// with what a mapping reports and with the sender the game sees.
const QHostAddress RouterLan = TestRouter::Lan;
const QHostAddress RouterWan = TestRouter::Wan;
const QHostAddress Outside = TestRouter::Outside;
constexpr quint16 GamePortNumber = 7777;

// A MappingMemory whose only state is the public `text`. Tests check whether anything is
// remembered by looking at it directly.
class Memory final : public MappingMemory
{
public:
    std::optional<PortMapping> recall() const override
    {
        // Empty text means nothing is remembered. Text that fromText refuses also recalls nothing.
        return text.isEmpty() ? std::nullopt : MappingRecordText::fromText(text);
    }
    // Through the text, as the settings will keep it.
    void remember(const PortMapping &mapping) override
    {
        text = MappingRecordText::toText(mapping);
    }
    // Clearing the text is what the tests observe as a forgotten record.
    void forget() override { text.clear(); }

    QString text;
};

} // namespace

class TestRouterMapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void mapsAndIsReachedFromOutside_data();
    void mapsAndIsReachedFromOutside();
    void renewsTheLease_data();
    void renewsTheLease();
    void removesALeftoverAtTheNextStart_data();
    void removesALeftoverAtTheNextStart();
    void bothProtocolsOffIsARefusal();
    void silentRouterCostsOnlyTheBound();

private:
    void startRouter(bool natPmp, bool upnp);
    // The router's current forwarding rules, one line of text each. mapsAndIsReachedFromOutside
    // checks the forwarded port and target in them.
    QStringList routerMappings() { return m_router->mappings(); }
    void verifyReachedFromOutside(const GamePort &port);

    // Made once in initTestCase. It stays null when the case is skipped before that, which is why
    // cleanup checks it.
    std::unique_ptr<TestRouter> m_router;
    // Shared by every test and emptied in cleanup.
    Memory m_memory;
};

void TestRouterMapping::initTestCase()
{
    // An empty reason means a test router can be tried. Any reason skips the whole case.
    if (const QString why = TestRouter::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // This thread, and every thread started later (Qt's pool among them),
    // is the home host.
    m_router = std::make_unique<TestRouter>();
    // Only the lack of a namespace skips. Any other error from bringing the router up fails the
    // case.
    if (!m_router->up() && m_router->noNamespace())
        QSKIP(qPrintable(m_router->error()));
    QVERIFY2(m_router->error().isEmpty(), qPrintable(m_router->error()));
}

void TestRouterMapping::cleanup()
{
    // m_router is null when initTestCase skipped before making it.
    if (m_router)
        m_router->stop();
    m_memory.forget();
}

void TestRouterMapping::cleanupTestCase()
{
    m_router.reset();
}

void TestRouterMapping::startRouter(bool natPmp, bool upnp)
{
    // A failed QVERIFY2 only returns from this helper, so each caller checks
    // QTest::currentTestFailed right after calling it.
    QVERIFY2(m_router->start(natPmp, upnp), qPrintable(m_router->error()));
}

void TestRouterMapping::verifyReachedFromOutside(const GamePort &port)
{
    // A port carrying both transports is checked over TCP first and then over UDP.
    if (port.carriesTcp()) {
        QTcpServer game;
        // The game listens on the same number the router forwards to, since the rules forward that
        // number unchanged.
        QVERIFY(game.listen(QHostAddress::AnyIPv4, port.number));
        // run executes the lambda on the outside host. The returned descriptor keeps the player's
        // socket open until this block ends.
        const UniqueFd player = m_router->outside().run(
            [&port] { return TestRouter::sendFromOutside(SOCK_STREAM, port.number); });
        QVERIFY(player.isValid());
        // QTRY_VERIFY turns the event loop and retries until a connection arrives or its default
        // timeout passes.
        QTRY_VERIFY(game.hasPendingConnections());
        std::unique_ptr<QTcpSocket> connection(game.nextPendingConnection());
        // Forwarded, not proxied: the game sees the player's own address.
        QCOMPARE(connection->peerAddress(), Outside);
        // "hello\n" is 5 letters plus a newline, so all 6 bytes must be in before the comparison.
        QTRY_VERIFY(connection->bytesAvailable() >= 6);
        QCOMPARE(connection->readAll(), QByteArray("hello\n"));
    }
    if (port.carriesUdp()) {
        QUdpSocket game;
        QVERIFY(game.bind(QHostAddress::AnyIPv4, port.number));
        const UniqueFd player = m_router->outside().run(
            [&port] { return TestRouter::sendFromOutside(SOCK_DGRAM, port.number); });
        QVERIFY(player.isValid());
        QTRY_VERIFY(game.hasPendingDatagrams());
        QHostAddress sender;
        QByteArray datagram(64, '\0');
        // The 64-byte buffer is cut to the length readDatagram returns, so the comparison sees
        // only the received bytes.
        datagram.resize(game.readDatagram(datagram.data(), datagram.size(), &sender));
        QCOMPARE(sender, Outside);
        QCOMPARE(datagram, QByteArray("hello\n"));
    }
}

void TestRouterMapping::mapsAndIsReachedFromOutside_data()
{
    QTest::addColumn<bool>("natPmpOn");
    QTest::addColumn<QString>("port");
    QTest::addColumn<MappingProtocol>("protocol");

    // UPnP is on in every row, so natPmpOn decides the outcome. With both methods on, the expected
    // protocol is NAT-PMP, and the UPnP rows only turn NAT-PMP off.
    QTest::newRow("NAT-PMP, udp") << true << "7777/udp" << MappingProtocol::NatPmp;
    QTest::newRow("NAT-PMP, both") << true << "7777" << MappingProtocol::NatPmp;
    QTest::newRow("UPnP, tcp") << false << "7777/tcp" << MappingProtocol::Upnp;
    QTest::newRow("UPnP, both") << false << "7777" << MappingProtocol::Upnp;
}

void TestRouterMapping::mapsAndIsReachedFromOutside()
{
    QFETCH(bool, natPmpOn);
    QFETCH(QString, port);
    QFETCH(MappingProtocol, protocol);

    startRouter(natPmpOn, true);
    QVERIFY(!QTest::currentTestFailed());
    // Every row's text is one fromText accepts, so the optional is dereferenced without a check.
    const GamePort gamePort = *GamePort::fromText(port);
    GamePortMapping owner(std::make_unique<RouterPortMapper>(), m_memory);
    QSignalSpy mapped(&owner, &GamePortMapping::mapped);
    QElapsedTimer clock;
    clock.start();
    // Only the port is given, so the lease the router grants is not fixed by the test.
    owner.map({ gamePort });
    QVERIFY(mapped.wait(10000));
    qInfo("%s: mapped in %lld ms", QTest::currentDataTag(), qint64(clock.elapsed()));

    // The first emission's first argument carries the mapping as a QVariant.
    const PortMapping mapping = mapped.first().first().value<PortMapping>();
    QCOMPARE(mapping.protocol, protocol);
    QCOMPARE(mapping.router, RouterLan);
    QCOMPARE(mapping.externalAddress, RouterWan);
    QCOMPARE(mapping.externalPort, GamePortNumber);
    QCOMPARE(mapping.port, gamePort);
    QVERIFY(mapping.lease.count() > 0);
    // By the time mapped is emitted, the owner has already remembered the mapping.
    QVERIFY(!m_memory.text.isEmpty());
    const QStringList rules = routerMappings();
    // A port carrying both transports takes two rules, one per transport. A single transport takes
    // one.
    QCOMPARE(rules.size(), gamePort.transport == GamePort::Transport::Both ? 2 : 1);
    for (const QString &rule : rules)
        QVERIFY2(rule.contains(QLatin1String("dport 7777 dnat ip to 192.0.2.10:7777")),
            qPrintable(rule));

    verifyReachedFromOutside(gamePort);
    QVERIFY(!QTest::currentTestFailed());

    // Removal must report Removed, leave the router with no rules, and forget the record.
    QSignalSpy removed(&owner, &GamePortMapping::removed);
    owner.remove();
    QVERIFY(removed.wait(10000));
    QCOMPARE(removed.first().first().value<RemovalOutcome>(), RemovalOutcome::Removed);
    QCOMPARE(routerMappings(), QStringList());
    QVERIFY(m_memory.text.isEmpty());
}

void TestRouterMapping::renewsTheLease_data()
{
    QTest::addColumn<bool>("natPmpOn");

    QTest::newRow("NAT-PMP") << true;
    QTest::newRow("UPnP") << false;
}

void TestRouterMapping::renewsTheLease()
{
    QFETCH(bool, natPmpOn);

    startRouter(natPmpOn, true);
    QVERIFY(!QTest::currentTestFailed());
    // TCP only, so the router holds exactly one rule throughout.
    const GamePort port { GamePortNumber, GamePort::Transport::Tcp };
    GamePortMapping owner(std::make_unique<RouterPortMapper>(), m_memory);
    QSignalSpy mapped(&owner, &GamePortMapping::mapped);
    QSignalSpy renewed(&owner, &GamePortMapping::renewed);
    QSignalSpy lost(&owner, &GamePortMapping::lost);
    // Asks for a 4-second lease so that renewals come within the test's time.
    owner.map({ port, std::chrono::seconds(4) });
    QVERIFY(mapped.wait(10000));
    // What the router grants: no more than asked (UPnP reports what is left).
    const std::chrono::seconds lease = mapped.first().first().value<PortMapping>().lease;
    QVERIFY2(lease.count() > 0 && lease.count() <= 4, qPrintable(QString::number(lease.count())));
    QElapsedTimer sinceMapped;
    sinceMapped.start();

    // Renewed at half the lease, then again: still there after the first
    // lease has run out.
    QTRY_VERIFY_WITH_TIMEOUT(renewed.size() >= 2 && sinceMapped.elapsed() > 5000, 15000);
    // No renewal may have failed on the way.
    QCOMPARE(lost.size(), 0);
    QCOMPARE(renewed.last().first().value<PortMapping>().router, RouterLan);
    // Renewal replaced the rule instead of adding a second one.
    QCOMPARE(routerMappings().size(), 1);
    verifyReachedFromOutside(port);
}

void TestRouterMapping::removesALeftoverAtTheNextStart_data()
{
    QTest::addColumn<bool>("natPmpOn");

    QTest::newRow("NAT-PMP") << true;
    QTest::newRow("UPnP") << false;
}

void TestRouterMapping::removesALeftoverAtTheNextStart()
{
    QFETCH(bool, natPmpOn);

    startRouter(natPmpOn, true);
    QVERIFY(!QTest::currentTestFailed());
    // What a run that crashed while hosting leaves: the mapping on the
    // router, the record in the settings.
    const MappingResult left
        = RouterExchange::map({ { GamePortNumber, GamePort::Transport::Both } }, {});
    // RouterExchange::map is called without an owner, so nothing removes this mapping when the
    // test moves on. Its result holds either the mapping or a failure. Both transports leave two
    // rules on the router.
    QVERIFY(std::holds_alternative<PortMapping>(left));
    m_memory.remember(std::get<PortMapping>(left));
    QCOMPARE(routerMappings().size(), 2);

    // A fresh owner over the same memory stands for the next run. It knows of the mapping only
    // through the remembered record.
    GamePortMapping nextStart(std::make_unique<RouterPortMapper>(), m_memory);
    QSignalSpy cleared(&nextStart, &GamePortMapping::leftoverCleared);
    nextStart.clearLeftover();
    QVERIFY(cleared.wait(10000));
    QCOMPARE(cleared.first().first().value<RemovalOutcome>(), RemovalOutcome::Removed);
    QCOMPARE(routerMappings(), QStringList());
    QVERIFY(m_memory.text.isEmpty());
}

void TestRouterMapping::bothProtocolsOffIsARefusal()
{
    startRouter(false, false);
    QVERIFY(!QTest::currentTestFailed());
    GamePortMapping owner(std::make_unique<RouterPortMapper>(), m_memory);
    QSignalSpy failed(&owner, &GamePortMapping::failed);
    owner.map({ { GamePortNumber, GamePort::Transport::Udp } });
    QVERIFY(failed.wait(10000));
    const MappingFailure failure = failed.first().first().value<MappingFailure>();
    QCOMPARE(failure.kind, MappingFailure::Kind::RouterRefused);
    // The router's "port unreachable" to NAT-PMP; no answer to UPnP's discovery.
    QCOMPARE(failure.natPmp.reason, MethodFailure::Reason::NotOffered);
    QCOMPARE(failure.upnp.reason, MethodFailure::Reason::NoAnswer);
    // After a failure the owner is back to Idle and has remembered nothing.
    QCOMPARE(owner.state(), GamePortMapping::State::Idle);
    QVERIFY(m_memory.text.isEmpty());
}

void TestRouterMapping::silentRouterCostsOnlyTheBound()
{
    startRouter(true, true);
    QVERIFY(!QTest::currentTestFailed());
    // silence must succeed before mapping. From then on the router answers neither method, as the
    // failure reasons below show.
    QVERIFY(m_router->silence());

    auto mapper = std::make_unique<RouterPortMapper>();
    // The bounds are read before the mapper is moved into the owner, after which `mapper` is
    // empty.
    const MappingBounds bounds = mapper->bounds();
    GamePortMapping owner(std::move(mapper), m_memory);
    QSignalSpy failed(&owner, &GamePortMapping::failed);
    // The event loop keeps turning while the router is asked.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    // A 50 ms timer counts turns of the loop. More than 10 ticks means at least 550 ms of the wait
    // passed with the loop free, so the mapper did not block it.
    tick.start(50);
    QElapsedTimer clock;
    clock.start();
    owner.map({ { GamePortNumber, GamePort::Transport::Udp } });
    // The bound, with room for a loaded machine.
    QVERIFY(failed.wait(int(bounds.total().count()) + 5000));
    qInfo("a silent router: failed after %lld ms, %d ticks", qint64(clock.elapsed()), ticks);
    const MappingFailure failure = failed.first().first().value<MappingFailure>();
    QCOMPARE(failure.kind, MappingFailure::Kind::NoRouterAnswered);
    QCOMPARE(failure.natPmp.reason, MethodFailure::Reason::NoAnswer);
    QCOMPARE(failure.upnp.reason, MethodFailure::Reason::NoAnswer);
    QVERIFY(ticks > 10);
}

// QTEST_GUILESS_MAIN makes a QCoreApplication, which the signals, sockets and timers here need.
QTEST_GUILESS_MAIN(TestRouterMapping)
#include "tst_routermapping.moc"
