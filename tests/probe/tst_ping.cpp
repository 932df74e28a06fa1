/*
 * Tests the blocking ping calls (ResolveAddress, PingAddress, PingAddresses, PingAddressesOver)
 * inside a private network namespace entered once in initTestCase. Cases that turn datagram or raw
 * ICMP sockets off restore both through restoreSockets from a scope guard, so later cases start
 * with both kinds allowed. Results are checked as texts: a plain decimal for an answer,
 * PingFirewalledText for no reply or a failed look-up, and empty for a host the budget cut off.
 * Echo counts from /proc/net/snmp, read around a call, show which hosts were sent an echo.
 */
#include "IcmpSocket.h"
#include "Ping.h"
#include "PrivateNetwork.h"

#include <QRegularExpression>
#include <QTest>

using PrivateNetwork::silentHost;

namespace {

// Hosts the namespace cannot look up: there is no DNS server to reach.
const QString UnknownName = QStringLiteral("no-such-host.invalid");

// Accepts only a non-negative decimal without a leading zero, such as "0" or "12" but not "012",
// "-1" or "1.5", so no failure text can pass for a time.
bool isMilliseconds(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]*)$"));
    return digits.match(text).hasMatch();
}

} // namespace

// Every case runs inside a network namespace of the test's own: echoes and
// lookups never leave it, and ICMP settings can be changed freely.
class tst_Ping final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void resolveAddress_data();
    void resolveAddress();

    void socketKindFallsBack();
    void noSocketLeavesResultAlone();

    void pingOne_data();
    void pingOne();

    void mixedBatch_data();
    void mixedBatch();
    void batchLargerThanInFlightBound();
    void batchStopsAtItsBudget();
    void unresolvableHostSendsNothing();

private:
    // Puts CAP_NET_RAW back in the effective set and opens datagram ping to every group. It
    // ignores both results, since it runs from scope guards.
    static void restoreSockets();
};

void tst_Ping::initTestCase()
{
    // A skip from initTestCase skips every case, since none can run outside the namespace.
    const QString why = PrivateNetwork::enter();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private network namespace (%1)").arg(why)));
    QVERIFY(PrivateNetwork::allowDatagramPing(true));
}

void tst_Ping::restoreSockets()
{
    PrivateNetwork::setRawSocketsAllowed(true);
    PrivateNetwork::allowDatagramPing(true);
}

void tst_Ping::resolveAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<Ipv4Address>("expected");

    QTest::newRow("dotted") << QStringLiteral("192.0.2.7") << Ipv4Address { 192, 0, 2, 7 };
    QTest::newRow("name in /etc/hosts")
        << QStringLiteral("localhost") << Ipv4Address { 127, 0, 0, 1 };
    QTest::newRow("unknown name") << UnknownName << Ipv4Address {};
    QTest::newRow("garbage") << QStringLiteral("!! not a host !!") << Ipv4Address {};
    QTest::newRow("empty") << QString() << Ipv4Address {};
    QTest::newRow("embedded NUL") << QStringLiteral("127.0.0.1").append(QChar(0)).append(u"x")
                                  << Ipv4Address {};
}

void tst_Ping::resolveAddress()
{
    QFETCH(QString, host);
    QFETCH(Ipv4Address, expected);

    // Seeded with a real address so the failing rows show that ResolveAddress clears out rather
    // than leaving it as it was.
    Ipv4Address out { 9, 9, 9, 9 };
    ResolveAddress(host, out);
    QCOMPARE(out, expected);
}

// In an unprivileged user namespace the group range cannot be widened to
// groups the namespace does not map, so no datagram socket can be had there.
const char NoDatagramSocket[] = "no datagram ICMP socket can be opened here "
                                "(an unprivileged user namespace cannot allow it)";

void tst_Ping::socketKindFallsBack()
{
    // This socket only decides whether to skip and is closed at once.
    if (!IcmpSocket::open(IcmpSocket::Kind::Datagram))
        QSKIP(NoDatagramSocket);
    auto datagram = IcmpSocket::openAny();
    QVERIFY(datagram);
    QCOMPARE(datagram->kind(), IcmpSocket::Kind::Datagram);

    QVERIFY(PrivateNetwork::allowDatagramPing(false));
    // Datagram ping is off from here on; the guard turns it back on however the case ends.
    auto cleanup = qScopeGuard(restoreSockets);
    QVERIFY(!IcmpSocket::open(IcmpSocket::Kind::Datagram));
    auto raw = IcmpSocket::openAny();
    QVERIFY(raw);
    QCOMPARE(raw->kind(), IcmpSocket::Kind::Raw);
}

void tst_Ping::noSocketLeavesResultAlone()
{
    // The guard comes first, so a failed check on either setting still restores both.
    auto cleanup = qScopeGuard(restoreSockets);
    QVERIFY(PrivateNetwork::allowDatagramPing(false));
    QVERIFY(PrivateNetwork::setRawSocketsAllowed(false));
    QVERIFY(!IcmpSocket::open(IcmpSocket::Kind::Raw));

    // With neither kind of socket there is no result list at all, and PingAddress leaves its text
    // alone rather than reporting no reply.
    QCOMPARE(PingAddresses({ QStringLiteral("127.0.0.1") }), std::nullopt);
    QString result = QStringLiteral("earlier");
    PingAddress(QStringLiteral("127.0.0.1"), result);
    QCOMPARE(result, QStringLiteral("earlier"));
}

void tst_Ping::pingOne_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("answers");

    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("no reply") << silentHost(1) << false;
    QTest::newRow("unresolvable") << UnknownName << false;
    // Linux answers an echo to 0.0.0.0 itself; it must not pass for a reply.
    QTest::newRow("all-zero address") << QStringLiteral("0.0.0.0") << false;
}

void tst_Ping::pingOne()
{
    QFETCH(QString, host);
    QFETCH(bool, answers);

    // Seeded so that a text left untouched fails both the millisecond check and the no-reply
    // check.
    QString result = QStringLiteral("earlier");
    PingAddress(host, result);
    if (answers)
        QVERIFY2(isMilliseconds(result), qPrintable(result));
    else
        QCOMPARE(result, PingFirewalledText);
}

void tst_Ping::mixedBatch_data()
{
    QTest::addColumn<IcmpSocket::Kind>("kind");
    QTest::newRow("datagram socket") << IcmpSocket::Kind::Datagram;
    QTest::newRow("raw socket") << IcmpSocket::Kind::Raw;
}

void tst_Ping::mixedBatch()
{
    QFETCH(IcmpSocket::Kind, kind);

    const QList<std::pair<QString, bool>> cases {
        { QStringLiteral("127.0.0.1"), true },
        { silentHost(1), false },
        { UnknownName, false },
        { QStringLiteral("127.0.0.2"), true },
        { QStringLiteral("127.0.0.1"), true },
        { silentHost(1), false },
        { QStringLiteral("localhost"), true },
        { silentHost(2), false },
    };
    QStringList hosts;
    for (const auto &[host, answers] : cases)
        hosts << host;

    // Opens the row's own kind rather than openAny so that both kinds are exercised; only the
    // datagram row may skip.
    auto socket = IcmpSocket::open(kind);
    if (!socket && kind == IcmpSocket::Kind::Datagram)
        QSKIP(NoDatagramSocket);
    QVERIFY(socket);
    // Reading the counter right around the call makes the difference this batch's echoes alone.
    const qint64 sentBefore = PrivateNetwork::echoRequestsSent();
    const QStringList results = PingAddressesOver(*socket, hosts);
    const qint64 sentAfter = PrivateNetwork::echoRequestsSent();

    QCOMPARE(results.size(), hosts.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString context = QStringLiteral("%1: %2 -> %3").arg(i).arg(hosts[i], results[i]);
        if (cases[i].second)
            QVERIFY2(isMilliseconds(results[i]), qPrintable(context));
        else
            QVERIFY2(results[i] == PingFirewalledText, qPrintable(context));
    }
    // One echo for every host that resolved, duplicates included.
    QCOMPARE(sentAfter - sentBefore, hosts.size() - 1);
}

void tst_Ping::batchLargerThanInFlightBound()
{
    // Several waves of echoes; every 50th host never answers and holds a slot
    // for the whole time-out while the others come and go.
    QStringList hosts;
    for (int i = 0; i < 700; ++i)
        hosts << (i % 50 == 7 ? silentHost(i % 250 + 1)
                              : QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1));

    const std::optional<QStringList> results = PingAddresses(hosts);
    QVERIFY(results);
    QCOMPARE(results->size(), hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const bool answers = i % 50 != 7;
        const QString &result = results->at(i);
        QVERIFY2(answers ? isMilliseconds(result) : result == PingFirewalledText,
            qPrintable(QStringLiteral("%1 -> %2").arg(hosts[i], result)));
    }
}

void tst_Ping::batchStopsAtItsBudget()
{
    // Three waves of silent hosts would take three time-outs; the budget
    // allows about one and a half, so the last wave is never sent.
    QStringList hosts;
    // 768 hosts, cycling through silentHost(1) to silentHost(250), so i = 250 is silentHost(1)
    // again.
    for (int i = 0; i < 3 * 256; ++i)
        hosts << silentHost(i % 250 + 1);
    auto socket = IcmpSocket::openAny();
    QVERIFY(socket);
    const QStringList results = PingAddressesOver(*socket, hosts, PingTimeout * 3 / 2);
    QCOMPARE(results.size(), hosts.size());
    // The first host was sent an echo and waited out, while the last was never sent and keeps an
    // empty text.
    QCOMPARE(results.first(), QString(PingFirewalledText));
    QCOMPARE(results.last(), QString());
    for (const QString &result : results)
        QVERIFY2(result == PingFirewalledText || result.isEmpty(), qPrintable(result));
}

void tst_Ping::unresolvableHostSendsNothing()
{
    const qint64 before = PrivateNetwork::echoRequestsSent();
    // Checked so that two unreadable counts of -1 cannot pass as equal.
    QVERIFY(before >= 0);
    const auto results = PingAddresses({ UnknownName, QStringLiteral("0.0.0.0"), UnknownName });
    QCOMPARE(results, QStringList(3, QString(PingFirewalledText)));
    QCOMPARE(PrivateNetwork::echoRequestsSent(), before);
}

QTEST_GUILESS_MAIN(tst_Ping)
#include "tst_ping.moc"
