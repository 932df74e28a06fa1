// The batch ping over the ICMP helper API, against this machine.
#include <QSignalSpy>
#include <QTest>

#include "probe/PingBatch.h"
#include "tests/support/SilentNetwork.h"

namespace {

constexpr int EventTimeoutMs = 20000;
using Status = PingResult::Status;

} // namespace

class WinPingBatchTest final : public QObject
{
    Q_OBJECT

private slots:
    void resultsPerHost();
    void cancelWithEchoesOut();
    void longBatchAnswersEveryHost();
    void answerBehindASilentHostComesAtOnce();
};

void WinPingBatchTest::resultsPerHost()
{
    const QStringList hosts { QStringLiteral("127.0.0.1"), QString(), QStringLiteral("0.0.0.0"),
        QStringLiteral("localhost"), QStringLiteral("127.1"), QStringLiteral("127.0.0.1") };
    const QList<Status> expected { Status::Answered, Status::NoReply, Status::NoReply,
        Status::Answered, Status::Answered, Status::Answered };
    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start(hosts);
    QVERIFY(results.isEmpty()); // never from inside start()
    QVERIFY(finished.wait(EventTimeoutMs));
    QCOMPARE(results.size(), hosts.size());
    QCOMPARE(finished.size(), 1);
    for (int i = 0; i < hosts.size(); ++i) {
        const PingResult result = batch.results()[std::size_t(i)];
        QVERIFY2(result.status == expected[i], qPrintable(hosts[i]));
        if (result.status == Status::Answered)
            QVERIFY(result.roundTrip < PingTimeout);
    }
    QVERIFY(!batch.isRunning());
}

void WinPingBatchTest::cancelWithEchoesOut()
{
    const QStringList hosts(64, QStringLiteral("127.0.0.1"));
    for (int round = 0; round < 5; ++round) {
        auto batch = std::make_unique<PingBatch>();
        QSignalSpy results(batch.get(), &PingBatch::resultReady);
        batch->start(hosts);
        QTRY_VERIFY_WITH_TIMEOUT(results.size() > 0 || round % 2 == 0, EventTimeoutMs);
        // Echoes still out: their buffers must outlive the batch's service.
        if (round % 2)
            batch->cancel();
        batch.reset();
    }
    // The machine still answers a new batch.
    PingBatch batch;
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start({ QStringLiteral("127.0.0.1") });
    QVERIFY(finished.wait(EventTimeoutMs));
    QCOMPARE(batch.results().front().status, Status::Answered);
}

void WinPingBatchTest::longBatchAnswersEveryHost()
{
    // More than one wave of echoes in flight at once.
    QStringList hosts;
    for (int i = 0; i < 300; ++i)
        hosts << QStringLiteral("127.0.%1.%2").arg(i / 200).arg(i % 200 + 1);
    PingBatch batch;
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start(hosts);
    QVERIFY(finished.wait(EventTimeoutMs));
    for (std::size_t i = 0; i < batch.results().size(); ++i)
        QVERIFY2(batch.results()[i].status == Status::Answered, qPrintable(hosts[int(i)]));
}

void WinPingBatchTest::answerBehindASilentHostComesAtOnce()
{
    const QString problem = SilentNetwork::setUp();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    // The silent host's echo is the oldest one out for its whole time-out.
    PingBatch batch;
    QSignalSpy results(&batch, &PingBatch::resultReady);
    QSignalSpy finished(&batch, &PingBatch::finished);
    batch.start({ SilentNetwork::host(1), QStringLiteral("127.0.0.1") });
    QVERIFY(results.wait(EventTimeoutMs));
    // The answer came on its own, while the silent host was still awaited,
    // not together with the time-out.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().first().toInt(), 1);
    QVERIFY(batch.isRunning());
    QCOMPARE(batch.results()[1].status, Status::Answered);
    QVERIFY(batch.results()[1].roundTrip < PingTimeout);

    QVERIFY(finished.wait(EventTimeoutMs));
    QCOMPARE(results.size(), 2);
    QCOMPARE(batch.results()[0].status, Status::NoReply);
}

QTEST_GUILESS_MAIN(WinPingBatchTest)
#include "tst_winpingbatch.moc"
