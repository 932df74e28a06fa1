/*
 * Tests GamePortMapping against a ScriptedMapper that the test answers by emitting the mapper's
 * signals itself, so every router reply arrives exactly when the test chooses. A MapperLog shared
 * between test and mapper records each request in order, and a ScriptedMemory holds the record
 * kept between starts. init builds a fresh log, mapper and owner for every test, and cleanup
 * destroys the owner. Each test calls map, remove or clearLeftover, checks the logged ops and the
 * state, then emits a mapper answer and checks the owner's signals, its state and the memory
 * record.
 */
#include <memory>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include "router/GamePortMapping.h"
#include "tests/support/ScriptedMapper.h"

// GamePortMapping on a mapper the test answers by hand: what it asks for,
// in which order, and what it keeps in the memory.

namespace {

PortMapping granted(std::chrono::seconds lease, quint16 externalPort = 7777)
{
    PortMapping mapping;
    mapping.protocol = MappingProtocol::NatPmp;
    mapping.port = { 7777, GamePort::Transport::Udp };
    mapping.externalPort = externalPort;
    mapping.router = QHostAddress(QStringLiteral("192.0.2.1"));
    mapping.lease = lease;
    return mapping;
}

// NAT-PMP got no answer and UPnP was not tried; it serves both for a failed first mapping and for
// a failed renewal.
const MappingFailure Silent = MappingFailure::from(
    { MethodFailure::Reason::NoAnswer, 0 }, { MethodFailure::Reason::NotTried, 0 });

} // namespace

using Op = MapperLog::Op;
using State = GamePortMapping::State;

class TestGamePortMapping : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mapsAndRemoves_data();
    void mapsAndRemoves();
    void failedMappingKeepsNothing();
    void renewsBeforeTheLeaseEnds();
    void lostWhenRenewalsFailUntilTheLeaseEnds();
    void leftoverGoesBeforeTheNextMapping_data();
    void leftoverGoesBeforeTheNextMapping();
    void removeWhileMappingAbandonsIt();
    void destructionRemovesWithinTheMappersBound();

private:
    // Points into the mapper that init moves into m_owner, so it is only usable while that owner
    // lives.
    ScriptedMapper *mapper() const { return m_mapper; }

    // Shared so that the log outlives the mapper, because tests read it after m_owner.reset() has
    // destroyed the mapper.
    std::shared_ptr<MapperLog> m_log;
    ScriptedMemory m_memory;
    ScriptedMapper *m_mapper = nullptr;
    std::unique_ptr<GamePortMapping> m_owner;
    const MappingRequest m_request { { 7777, GamePort::Transport::Udp } };
};

void TestGamePortMapping::init()
{
    m_log = std::make_shared<MapperLog>();
    // m_memory is a member that lives across tests, so its record is cleared here.
    m_memory.record.reset();
    auto mapper = std::make_unique<ScriptedMapper>(m_log);
    m_mapper = mapper.get();
    m_owner = std::make_unique<GamePortMapping>(std::move(mapper), m_memory);
}

void TestGamePortMapping::cleanup()
{
    // Destroying the owner here sends any Cancel and RemoveDetached it issues into this test's
    // log.
    m_owner.reset();
}

void TestGamePortMapping::mapsAndRemoves_data()
{
    QTest::addColumn<RemovalOutcome>("outcome");
    QTest::addColumn<bool>("forgotten");

    // Only a confirmed removal forgets the record.
    QTest::newRow("removed") << RemovalOutcome::Removed << true;
    // Kept, so the next start asks again.
    QTest::newRow("no answer") << RemovalOutcome::NoAnswer << false;
    QTest::newRow("refused") << RemovalOutcome::Refused << false;
}

void TestGamePortMapping::mapsAndRemoves()
{
    QFETCH(RemovalOutcome, outcome);
    QFETCH(bool, forgotten);

    QSignalSpy mapped(m_owner.get(), &GamePortMapping::mapped);
    QSignalSpy removed(m_owner.get(), &GamePortMapping::removed);
    m_owner->map(m_request);
    // map() asks the mapper at once, with no wait for the event loop.
    QCOMPARE(m_log->ops(), std::vector { Op::Map });
    QCOMPARE(m_owner->state(), State::Mapping);

    const PortMapping mapping = granted(std::chrono::seconds(3600));
    // The owner reacts during emit, so its state and memory are already updated on the next line.
    emit mapper()->mapped(mapping);
    QCOMPARE(mapped.size(), 1);
    QCOMPARE(m_owner->state(), State::Mapped);
    QCOMPARE(m_memory.record, mapping);
    // A second map() while one is held does nothing.
    m_owner->map(m_request);

    m_owner->remove();
    QCOMPARE(m_log->ops(), (std::vector { Op::Map, Op::Remove }));
    // remove() hands the mapper the exact mapping that was granted.
    QCOMPARE(m_log->calls.back().mapping, mapping);
    QCOMPARE(m_owner->state(), State::Removing);
    emit mapper()->removed(outcome);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().first().value<RemovalOutcome>(), outcome);
    QCOMPARE(m_owner->state(), State::Idle);
    QCOMPARE(m_memory.record.has_value(), !forgotten);
}

void TestGamePortMapping::failedMappingKeepsNothing()
{
    QSignalSpy failed(m_owner.get(), &GamePortMapping::failed);
    m_owner->map(m_request);
    emit mapper()->failed(Silent);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<MappingFailure>(), Silent);
    QCOMPARE(m_owner->state(), State::Idle);
    QVERIFY(!m_memory.record);

    // Nothing to remove: still told, but only once the caller has returned.
    QSignalSpy removed(m_owner.get(), &GamePortMapping::removed);
    m_owner->remove();
    // The removed signal is queued, so it is not yet delivered here; wait() runs the event loop
    // until it arrives.
    QCOMPARE(removed.size(), 0);
    QVERIFY(removed.wait());
    QCOMPARE(m_log->ops(), std::vector { Op::Map });
}

void TestGamePortMapping::renewsBeforeTheLeaseEnds()
{
    QSignalSpy renewed(m_owner.get(), &GamePortMapping::renewed);
    m_owner->map(m_request);
    // With a 1 s lease the first renewal comes at about 0.5 s, well within QTRY's default timeout.
    emit mapper()->mapped(granted(std::chrono::seconds(1)));

    QTRY_COMPARE(m_log->ops(), (std::vector { Op::Map, Op::Renew }));
    QCOMPARE(m_log->calls.back().mapping, granted(std::chrono::seconds(1)));
    // The router may move the mapping when renewing; the record follows.
    const PortMapping moved = granted(std::chrono::seconds(1), 40000);
    // A renewal is answered through the same mapped signal, which the owner reports as renewed and
    // not as a second mapped.
    emit mapper()->mapped(moved);
    QCOMPARE(renewed.size(), 1);
    QCOMPARE(m_owner->mapping(), moved);
    QCOMPARE(m_memory.record, moved);
    // And the next lease is renewed as well.
    QTRY_COMPARE(m_log->ops(), (std::vector { Op::Map, Op::Renew, Op::Renew }));
    QCOMPARE(m_log->calls.back().mapping, moved);
}

void TestGamePortMapping::lostWhenRenewalsFailUntilTheLeaseEnds()
{
    QSignalSpy lost(m_owner.get(), &GamePortMapping::lost);
    m_owner->map(m_request);
    emit mapper()->mapped(granted(std::chrono::seconds(3)));

    // At half the lease (1.5 s), then at half of what is left (0.75 s); then
    // too little is left to try again.
    QTRY_COMPARE(m_log->ops(), (std::vector { Op::Map, Op::Renew }));
    emit mapper()->failed(Silent);
    // One failed renewal leaves the mapping held while lease remains.
    QCOMPARE(lost.size(), 0);
    QCOMPARE(m_owner->state(), State::Mapped);
    QTRY_COMPARE(m_log->ops(), (std::vector { Op::Map, Op::Renew, Op::Renew }));
    emit mapper()->failed(Silent);
    // The second failure ends it: lost is emitted and the state returns to Idle.
    QCOMPARE(lost.size(), 1);
    QCOMPARE(m_owner->state(), State::Idle);
    QVERIFY(!m_owner->mapping());
    // The record stays for the next start.
    QVERIFY(m_memory.record);
}

void TestGamePortMapping::leftoverGoesBeforeTheNextMapping_data()
{
    QTest::addColumn<RemovalOutcome>("outcome");
    QTest::addColumn<bool>("forgotten");

    QTest::newRow("removed") << RemovalOutcome::Removed << true;
    // Unlike mapsAndRemoves, a refusal forgets a leftover; only NoAnswer keeps it for another try.
    QTest::newRow("refused") << RemovalOutcome::Refused << true;
    QTest::newRow("no answer") << RemovalOutcome::NoAnswer << false;
}

void TestGamePortMapping::leftoverGoesBeforeTheNextMapping()
{
    QFETCH(RemovalOutcome, outcome);
    QFETCH(bool, forgotten);

    const PortMapping leftover = granted(std::chrono::seconds(0), 5000);
    m_memory.record = leftover;
    QSignalSpy cleared(m_owner.get(), &GamePortMapping::leftoverCleared);
    m_owner->clearLeftover();
    // With a record in memory, clearLeftover starts a Remove and enters ClearingLeftover.
    QCOMPARE(m_owner->state(), State::ClearingLeftover);
    // Asked to map meanwhile: it waits, so the removal cannot hit the new mapping.
    m_owner->map(m_request);
    QCOMPARE(m_log->ops(), std::vector { Op::Remove });
    QCOMPARE(m_log->calls.back().mapping, leftover);

    emit mapper()->removed(outcome);
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(m_memory.record.has_value(), !forgotten);
    // The deferred Map is sent only once the leftover's removal has been answered, whatever the
    // outcome.
    QCOMPARE(m_log->ops(), (std::vector { Op::Remove, Op::Map }));
    emit mapper()->mapped(granted(std::chrono::seconds(3600)));
    QCOMPARE(m_memory.record, granted(std::chrono::seconds(3600)));

    // Nothing left: nothing to ask.
    m_owner = std::make_unique<GamePortMapping>(std::make_unique<ScriptedMapper>(m_log), m_memory);
    m_memory.record.reset();
    m_log->calls.clear();
    m_owner->clearLeftover();
    QCOMPARE(m_owner->state(), State::Idle);
    QVERIFY(m_log->calls.empty());
}

void TestGamePortMapping::removeWhileMappingAbandonsIt()
{
    QSignalSpy removed(m_owner.get(), &GamePortMapping::removed);
    QSignalSpy mapped(m_owner.get(), &GamePortMapping::mapped);
    m_owner->map(m_request);
    m_owner->remove();
    // A mapping still in flight is cancelled rather than removed, and no Remove is sent.
    QCOMPARE(m_log->ops(), (std::vector { Op::Map, Op::Cancel }));
    QCOMPARE(m_owner->state(), State::Idle);
    QVERIFY(removed.wait());
    // The abandonment is reported as Removed, and asynchronously, as with nothing held.
    QCOMPARE(removed.first().first().value<RemovalOutcome>(), RemovalOutcome::Removed);
    QVERIFY(!m_memory.record);
    QCOMPARE(mapped.size(), 0);
}

void TestGamePortMapping::destructionRemovesWithinTheMappersBound()
{
    m_owner->map(m_request);
    const PortMapping mapping = granted(std::chrono::seconds(3600));
    emit mapper()->mapped(mapping);
    m_owner.reset();
    // Destruction cancels, then sends a detached removal of the held mapping without waiting for
    // any answer.
    QCOMPARE(m_log->ops(), (std::vector { Op::Map, Op::Cancel, Op::RemoveDetached }));
    QCOMPARE(m_log->calls.back().mapping, mapping);
    // Whether it got through is not known: the record stays for the next start.
    QCOMPARE(m_memory.record, mapping);
}

// Runs without a GUI but with an event loop, which the renewal timers, QTRY and QSignalSpy::wait
// need.
QTEST_GUILESS_MAIN(TestGamePortMapping)
#include "tst_gameportmapping.moc"
