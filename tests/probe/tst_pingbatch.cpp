#include <memory>
#include <thread>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "probe/IcmpEcho_posix.h"
#include "probe/PingBatch.h"
#include "tests/probe/PrivateNetwork.h"
#include "tests/support/OpenResources.h"

using PrivateNetwork::silentHost;
using Status = PingResult::Status;

namespace {

// The namespace has no DNS server to ask: this name never resolves.
const QString UnknownName = QStringLiteral("no-such-host.invalid");

// How long a test waits for something that should not come: a little more
// than one echo's time-out.
constexpr int QuietMs = int(PingTimeout.count()) * 3 / 2;

// The (index, result) pairs a spy on resultReady has seen, in order.
QList<std::pair<int, PingResult>> reported(const QSignalSpy &spy)
{
    QList<std::pair<int, PingResult>> list;
    for (const QList<QVariant> &arguments : spy)
        list.append({ arguments.at(0).toInt(), arguments.at(1).value<PingResult>() });
    return list;
}

QString describe(const PingResult &result)
{
    switch (result.status) {
    case Status::NotMeasured:
        return QStringLiteral("not measured");
    case Status::Answered:
        return QStringLiteral("%1 ms").arg(result.roundTrip.count());
    case Status::NoReply:
        return QStringLiteral("no reply");
    case Status::Unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

} // namespace

// The event-driven batch, inside a network namespace of the test's own:
// echoes and look-ups never leave it, and ICMP settings can be changed freely.
class tst_PingBatch final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void mixedBatch_data();
    void mixedBatch();
    void socketKindFallsBack();
    void resultsArriveAsEchoesReturn();
    void roundTripLeavesOutReadDelay();
    void batchLargerThanInFlightBound();
    void stopsAtItsBudget();
    void slotStopsOrRestartsMidBatch_data();
    void slotStopsOrRestartsMidBatch();
    void destroyedMidBatchLeavesNothing();
    void noSocketGivesUnavailable();
    void emptyListFinishes();
};

void tst_PingBatch::initTestCase()
{
    const QString why = PrivateNetwork::enter();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private network namespace (%1)").arg(why)));
    // Refused in an unprivileged user namespace; the datagram case then skips.
    PrivateNetwork::allowDatagramPing(true);
}

void tst_PingBatch::cleanup()
{
    PrivateNetwork::setRawSocketsAllowed(true);
    PrivateNetwork::allowDatagramPing(true);
}

void tst_PingBatch::mixedBatch_data()
{
    QTest::addColumn<IcmpSocket::Kind>("kind");
    QTest::newRow("datagram socket") << IcmpSocket::Kind::Datagram;
    QTest::newRow("raw socket") << IcmpSocket::Kind::Raw;
}

void tst_PingBatch::mixedBatch()
{
    QFETCH(IcmpSocket::Kind, kind);
    auto socket = IcmpSocket::open(kind);
    if (!socket && kind == IcmpSocket::Kind::Datagram)
        QSKIP("no datagram ICMP socket may be opened here");
    QVERIFY(socket);

    const QList<std::pair<QString, Status>> cases {
        { QStringLiteral("127.0.0.1"), Status::Answered },
        { silentHost(1), Status::NoReply },
        { UnknownName, Status::NoReply },
        { QStringLiteral("127.0.0.2"), Status::Answered },
        { QStringLiteral("127.0.0.1"), Status::Answered },
        { silentHost(1), Status::NoReply },
        { QStringLiteral("localhost"), Status::Answered },
        { silentHost(2), Status::NoReply },
        // Linux answers an echo to 0.0.0.0 itself; it must not pass for a reply.
        { QStringLiteral("0.0.0.0"), Status::NoReply },
        { UnknownName, Status::NoReply },
        // Not worth a look-up; a NUL must not resolve the prefix before it.
        { QString(), Status::NoReply },
        { QStringLiteral("127.0.0.1").append(QChar(0)).append(u"x"), Status::NoReply },
        { QStringLiteral("!! not a host !!"), Status::NoReply },
    };
    QStringList hosts;
    for (const auto &[host, status] : cases)
        hosts << host;

    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    const qint64 sentBefore = PrivateNetwork::echoRequestsSent();
    batch.start(hosts, icmpEchoOver(std::move(*socket)));
    QVERIFY(finished.wait(5 * QuietMs));
    const qint64 sentAfter = PrivateNetwork::echoRequestsSent();

    QCOMPARE(finished.size(), 1);
    QVERIFY(!batch.isRunning());
    QCOMPARE(results.size(), hosts.size());
    QSet<int> seen;
    for (const auto &[index, result] : reported(results)) {
        QVERIFY2(!seen.contains(index), qPrintable(QString::number(index)));
        seen.insert(index);
        QCOMPARE(batch.results().at(std::size_t(index)), result);
        const QString context
            = QStringLiteral("%1: %2 -> %3").arg(index).arg(hosts[index], describe(result));
        QVERIFY2(result.status == cases[index].second, qPrintable(context));
        QVERIFY2(result.status != Status::Answered || result.roundTrip < PingTimeout,
            qPrintable(context));
    }
    // One echo for every host that resolved, duplicates included; none for
    // the unknown names, 0.0.0.0 and the texts that are no host.
    QCOMPARE(sentAfter - sentBefore, hosts.size() - 6);
}

void tst_PingBatch::socketKindFallsBack()
{
    if (!IcmpSocket::open(IcmpSocket::Kind::Datagram))
        QSKIP("no datagram ICMP socket may be opened here");
    auto datagram = IcmpSocket::openAny();
    QVERIFY(datagram);
    QCOMPARE(datagram->kind(), IcmpSocket::Kind::Datagram);

    // Without the unprivileged kind, the batch still measures over a raw socket.
    QVERIFY(PrivateNetwork::allowDatagramPing(false));
    QVERIFY(!IcmpSocket::open(IcmpSocket::Kind::Datagram));
    auto raw = IcmpSocket::openAny();
    QVERIFY(raw);
    QCOMPARE(raw->kind(), IcmpSocket::Kind::Raw);

    PingBatch batch;
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start({ QStringLiteral("127.0.0.1") });
    QVERIFY(finished.wait(QuietMs));
    QCOMPARE(batch.results().front().status, Status::Answered);
}

void tst_PingBatch::resultsArriveAsEchoesReturn()
{
    const QStringList hosts { silentHost(1), UnknownName, QStringLiteral("127.0.0.1"),
        silentHost(2) };
    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start(hosts);
    QCOMPARE(results.size(), 0); // never from inside start()
    QVERIFY(finished.wait(5 * QuietMs));

    // The answer and the failed look-up come first, while the silent hosts
    // still wait for their time-out.
    const auto list = reported(results);
    QCOMPARE(list.size(), 4);
    QCOMPARE((QSet<int> { list[0].first, list[1].first }), (QSet<int> { 1, 2 }));
    QCOMPARE((QSet<int> { list[2].first, list[3].first }), (QSet<int> { 0, 3 }));
    QCOMPARE(batch.results()[2].status, Status::Answered);
    for (int silent : { 0, 1, 3 })
        QCOMPARE(batch.results()[std::size_t(silent)].status, Status::NoReply);
}

void tst_PingBatch::roundTripLeavesOutReadDelay()
{
    // A busy thread reads the reply late; the time shown is still the echo's.
    constexpr auto Busy = std::chrono::milliseconds(300);
    PingBatch batch;
    QSignalSpy finished(&batch, &PingBatch::finished);
    const qint64 sentBefore = PrivateNetwork::echoRequestsSent();
    bool busyAfterSending = false;
    batch.start({ QStringLiteral("127.0.0.1") });
    // A timer made after start() is due after the batch's first step, which
    // sends the echo; the reply is then read only after the sleep.
    QTimer busy;
    busy.setSingleShot(true);
    connect(&busy, &QTimer::timeout, this, [&] {
        busyAfterSending = PrivateNetwork::echoRequestsSent() > sentBefore
            && batch.results().front().status == Status::NotMeasured;
        std::this_thread::sleep_for(Busy);
    });
    busy.start(0);
    QVERIFY(finished.wait(QuietMs));

    QVERIFY(busyAfterSending);
    const PingResult result = batch.results().front();
    QCOMPARE(result.status, Status::Answered);
    QVERIFY2(result.roundTrip < Busy, qPrintable(describe(result)));
}

void tst_PingBatch::batchLargerThanInFlightBound()
{
    // Several waves of echoes; every 50th host never answers and holds a slot
    // for the whole time-out while the others come and go.
    QStringList hosts;
    for (int i = 0; i < 700; ++i)
        hosts << (i % 50 == 7 ? silentHost(i % 250 + 1)
                              : QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start(hosts);
    QVERIFY(finished.wait(10 * QuietMs));

    QCOMPARE(results.size(), hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const PingResult &result = batch.results()[std::size_t(i)];
        QVERIFY2(result.status == (i % 50 == 7 ? Status::NoReply : Status::Answered),
            qPrintable(QStringLiteral("%1 -> %2").arg(hosts[i], describe(result))));
    }
}

void tst_PingBatch::stopsAtItsBudget()
{
    // Three waves of silent hosts would take three time-outs; the budget
    // allows about one and a half, so the last wave is never sent.
    QStringList hosts;
    for (int i = 0; i < 3 * 256; ++i)
        hosts << silentHost(i % 250 + 1);
    hosts << UnknownName; // a look-up is cut off too, or reported before
    PingBatch batch;
    batch.setBudget(PingTimeout * 3 / 2);
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    const qint64 sentBefore = PrivateNetwork::echoRequestsSent();
    batch.start(hosts);
    QVERIFY(finished.wait(10 * QuietMs));
    const qint64 sent = PrivateNetwork::echoRequestsSent() - sentBefore;

    QCOMPARE(results.size(), hosts.size());
    QCOMPARE(batch.results().front().status, Status::NoReply);
    QCOMPARE(batch.results()[3 * 256 - 1].status, Status::NotMeasured);
    qint64 noReply = 0;
    for (std::size_t i = 0; i + 1 < batch.results().size(); ++i) {
        const Status status = batch.results()[i].status;
        QVERIFY2(status == Status::NoReply || status == Status::NotMeasured,
            qPrintable(describe(batch.results()[i])));
        noReply += status == Status::NoReply;
    }
    // Every host that got an echo was waited for; no other got one.
    QCOMPARE(sent, noReply);
    QVERIFY(sent < qint64 { 3 } * 256);
}

void tst_PingBatch::slotStopsOrRestartsMidBatch_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("cancel") << false;
    QTest::newRow("start again") << true;
}

void tst_PingBatch::slotStopsOrRestartsMidBatch()
{
    QFETCH(bool, restart);
    const qsizetype descriptorsBefore = OpenResources::descriptorsNow();

    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    bool acted = false;
    connect(&batch, &PingBatch::resultReady, this, [&] {
        if (std::exchange(acted, true))
            return;
        if (restart)
            batch.start({ QStringLiteral("127.0.0.3") });
        else
            batch.cancel();
    });
    // The loopback answer comes first; the rest would follow.
    batch.start({ QStringLiteral("127.0.0.1"), silentHost(1), UnknownName, silentHost(2) });
    QVERIFY(results.wait(QuietMs));

    if (restart) {
        QVERIFY(finished.wait(QuietMs));
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[1][0].toInt(), 0);
        QCOMPARE(results[1][1].value<PingResult>().status, Status::Answered);
        QCOMPARE(batch.results().size(), std::size_t(1));
    }
    QVERIFY(!batch.isRunning());
    // Nothing of the abandoned batch comes late.
    QVERIFY(!results.wait(QuietMs));
    QCOMPARE(finished.size(), restart ? 1 : 0);
    QCOMPARE(OpenResources::descriptorsNow(), descriptorsBefore);
}

void tst_PingBatch::destroyedMidBatchLeavesNothing()
{
    const qsizetype descriptorsBefore = OpenResources::descriptorsNow();
    auto batch = std::make_unique<PingBatch>();
    QSignalSpy results(batch.get(), &PingBatch::resultReady);
    batch->start({ silentHost(1), UnknownName, QStringLiteral("localhost"), silentHost(2) });
    QVERIFY(batch->isRunning());
    batch.reset(); // echoes out, look-ups running
    // The batch's own socket goes at once; a look-up still running on Qt's
    // thread may hold a descriptor of its own for a moment.
    QTRY_COMPARE_WITH_TIMEOUT(OpenResources::descriptorsNow(), descriptorsBefore, 5000);
    // A look-up that ends afterwards has nobody left to tell.
    QVERIFY(!results.wait(QuietMs));
}

void tst_PingBatch::noSocketGivesUnavailable()
{
    QVERIFY(PrivateNetwork::allowDatagramPing(false));
    QVERIFY(PrivateNetwork::setRawSocketsAllowed(false));
    QVERIFY(!IcmpSocket::openAny());

    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    const QStringList hosts { QStringLiteral("127.0.0.1"), UnknownName, silentHost(1) };
    batch.start(hosts);
    QCOMPARE(results.size(), 0);
    QVERIFY(finished.wait(QuietMs));
    QCOMPARE(results.size(), hosts.size());
    for (const PingResult &result : batch.results())
        QCOMPARE(result.status, Status::Unavailable);
}

void tst_PingBatch::emptyListFinishes()
{
    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start({});
    QVERIFY(finished.wait(QuietMs));
    QCOMPARE(results.size(), 0);
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(tst_PingBatch)
#include "tst_pingbatch.moc"
