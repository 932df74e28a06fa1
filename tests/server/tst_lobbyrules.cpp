// The lobby's pure rules: which address a caller may list a game under, whom
// to believe about the caller behind a proxy, and how refusals are logged.
#include <cstdio>
#include <cstdlib>

#include <QTest>

#include "server/http/RefusalLog.h"
#include "server/http/TrustedProxies.h"
#include "server/registry/AddressPolicy.h"

using Verdict = AddressPolicy::Verdict;
Q_DECLARE_METATYPE(Verdict)

namespace {

// A FILE that writes into memory, read back as text.
class MemoryLog final
{
public:
    MemoryLog()
        : m_file(open_memstream(&m_buffer, &m_size))
    { }
    ~MemoryLog()
    {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    MemoryLog(const MemoryLog &) = delete;
    MemoryLog &operator=(const MemoryLog &) = delete;

    std::FILE *file() const { return m_file; }
    QStringList lines()
    {
        std::fflush(m_file);
        return QString::fromUtf8(m_buffer, qsizetype(m_size)).split('\n', Qt::SkipEmptyParts);
    }

private:
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE *m_file;
};

} // namespace

class TestLobbyRules final : public QObject
{
    Q_OBJECT

private slots:
    void gameAddress_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<Verdict>("verdict");
        const QString remote = QStringLiteral("198.51.100.7");
        const QString local = QStringLiteral("127.0.0.1");
        QTest::newRow("own public address")
            << remote << QByteArray("198.51.100.7") << Verdict::Accepted;
        QTest::newRow("someone else's")
            << remote << QByteArray("203.0.113.5") << Verdict::NotCallers;
        QTest::newRow("neighbour in the same /24")
            << remote << QByteArray("198.51.100.8") << Verdict::NotCallers;
        QTest::newRow("LAN 192.168") << remote << QByteArray("192.168.1.20") << Verdict::Accepted;
        QTest::newRow("LAN 10") << remote << QByteArray("10.0.0.7") << Verdict::Accepted;
        QTest::newRow("LAN 172.16") << remote << QByteArray("172.31.255.1") << Verdict::Accepted;
        QTest::newRow("not LAN 172.32")
            << remote << QByteArray("172.32.0.1") << Verdict::NotCallers;
        QTest::newRow("link-local") << remote << QByteArray("169.254.3.4") << Verdict::Accepted;
        QTest::newRow("loopback from afar")
            << remote << QByteArray("127.0.0.1") << Verdict::Reserved;
        QTest::newRow("unspecified") << remote << QByteArray("0.0.0.0") << Verdict::Reserved;
        QTest::newRow("broadcast") << remote << QByteArray("255.255.255.255") << Verdict::Reserved;
        QTest::newRow("multicast") << remote << QByteArray("224.0.0.251") << Verdict::Reserved;
        QTest::newRow("loopback caller, loopback game")
            << local << QByteArray("127.0.0.1") << Verdict::Accepted;
        QTest::newRow("loopback caller, any public game")
            << local << QByteArray("203.0.113.5") << Verdict::Accepted;
        QTest::newRow("IPv6 loopback caller")
            << "::1" << QByteArray("0.0.0.0") << Verdict::Accepted;
        QTest::newRow("IPv6 caller, public IPv4 game")
            << "2001:db8::1" << QByteArray("198.51.100.7") << Verdict::NotCallers;
        QTest::newRow("NUL then a forged record")
            << remote << QByteArray("198.51.100.7\0 9 9999 1 x<BR>", 28) << Verdict::Malformed;
        QTest::newRow("NUL at the end")
            << remote << QByteArray("10.0.0.7\0", 9) << Verdict::Malformed;
        QTest::newRow("trailing line break")
            << remote << QByteArray("10.0.0.7\r\n") << Verdict::Malformed;
        QTest::newRow("leading zero") << remote << QByteArray("010.0.0.7") << Verdict::Malformed;
        QTest::newRow("empty, even from loopback") << local << QByteArray() << Verdict::Malformed;
        QTest::newRow("host name") << local << QByteArray("example.com") << Verdict::Malformed;
        QTest::newRow("IPv6 literal") << local << QByteArray("::1") << Verdict::Malformed;
    }
    void gameAddress()
    {
        QFETCH(QString, caller);
        QFETCH(QByteArray, given);
        QFETCH(Verdict, verdict);
        QCOMPARE(AddressPolicy::judge(caller.toStdString(),
                     std::string_view(given.constData(), std::size_t(given.size()))),
            verdict);
    }

    void forwardedCaller_data()
    {
        QTest::addColumn<QStringList>("trusted");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("caller");
        const QStringList proxy { "127.0.0.2" };
        QTest::newRow("untrusted peer, header ignored") << proxy << "127.0.0.3"
                                                        << "198.51.100.7"
                                                        << "127.0.0.3";
        QTest::newRow("trusted peer, one hop") << proxy << "127.0.0.2"
                                               << "198.51.100.7"
                                               << "198.51.100.7";
        QTest::newRow("forged left part ignored") << proxy << "127.0.0.2"
                                                  << "1.2.3.4, 198.51.100.7"
                                                  << "198.51.100.7";
        QTest::newRow("chain of trusted proxies")
            << QStringList { "127.0.0.2", "10.0.0.0/8" } << "127.0.0.2"
            << "203.0.113.5, 198.51.100.7 ,10.1.2.3"
            << "198.51.100.7";
        QTest::newRow("IPv6 proxy network") << QStringList { "2001:db8::/32" } << "2001:db8::5"
                                            << "198.51.100.7"
                                            << "198.51.100.7";
        QTest::newRow("IPv6 caller, mapped proxy") << proxy << "127.0.0.2"
                                                   << "2001:db8::7"
                                                   << "2001:db8::7";
        QTest::newRow("mapped caller unwrapped") << proxy << "127.0.0.2"
                                                 << "::ffff:198.51.100.7"
                                                 << "198.51.100.7";
        QTest::newRow("no header") << proxy << "127.0.0.2"
                                   << ""
                                   << "127.0.0.2";
        QTest::newRow("garbage right-most") << proxy << "127.0.0.2"
                                            << "198.51.100.7, junk"
                                            << "127.0.0.2";
        QTest::newRow("garbage behind a trusted hop")
            << QStringList { "127.0.0.2", "10.0.0.0/8" } << "127.0.0.2"
            << "junk, 10.1.2.3"
            << "10.1.2.3";
        QTest::newRow("NUL in a hop")
            << proxy << "127.0.0.2" << QString("1.2.3.4") + QChar(0) << "127.0.0.2";
        QTest::newRow("/24 covers its neighbour") << QStringList { "127.0.0.0/24" } << "127.0.0.9"
                                                  << "198.51.100.7"
                                                  << "198.51.100.7";
        QTest::newRow("/32 does not") << QStringList { "127.0.0.8/32" } << "127.0.0.9"
                                      << "198.51.100.7"
                                      << "127.0.0.9";
    }
    void forwardedCaller()
    {
        QFETCH(QStringList, trusted);
        QFETCH(QString, peer);
        QFETCH(QString, header);
        QFETCH(QString, caller);
        std::vector<std::string> entries;
        for (const QString &entry : trusted)
            entries.push_back(entry.toStdString());
        const auto proxies = TrustedProxies::parse(entries);
        QVERIFY(proxies);
        const QByteArray headerBytes = header.toUtf8();
        QCOMPARE(QString::fromStdString(proxies->caller(peer.toStdString(),
                     std::string_view(headerBytes.constData(), std::size_t(headerBytes.size())))),
            caller);
    }

    void proxyEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("valid");
        QTest::newRow("IPv4") << "10.0.0.1" << true;
        QTest::newRow("IPv4 network") << "10.0.0.0/8" << true;
        QTest::newRow("IPv6 network") << "fd00::/8" << true;
        QTest::newRow("prefix too long") << "10.0.0.0/33" << false;
        QTest::newRow("empty prefix") << "10.0.0.0/" << false;
        QTest::newRow("name") << "proxy.example" << false;
        QTest::newRow("trailing text") << "10.0.0.1x" << false;
    }
    void proxyEntries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, valid);
        QCOMPARE(bool(TrustedProxies::parse({ entry.toStdString() })), valid);
    }

    void refusalsCountedPerMinute()
    {
        MemoryLog log;
        std::int64_t now = 1'700'000'000'000;
        {
            RefusalLog refusals(log.file(), [&now] { return now; });
            for (int i = 0; i < 1000; ++i)
                refusals.refused("127.0.0.5", "too many requests");
            refusals.refused("127.0.0.6", "too many requests");
            refusals.refused("127.0.0.5", "query too long");
            QCOMPARE(log.lines().size(), 3); // the first of each caller and reason, at once

            now += RefusalLog::WindowMs - 1;
            refusals.flushDue();
            QCOMPARE(log.lines().size(), 3);
            now += 1;
            refusals.flushDue();
            const QStringList lines = log.lines();
            QCOMPARE(lines.size(), 4); // 127.0.0.6 and the long query had no more
            QVERIFY2(lines.last().endsWith(
                         "127.0.0.5 refused 999 more times in the minute: too many requests"),
                qPrintable(lines.last()));

            // A new minute starts with a line at once again.
            refusals.refused("127.0.0.5", "too many requests");
            refusals.refused("127.0.0.5", "too many requests");
            QCOMPARE(log.lines().size(), 5);
        }
        // What is still counted is written when the log goes.
        QVERIFY(
            log.lines().last().endsWith("refused 1 more times in the minute: too many requests"));
    }
};

QTEST_GUILESS_MAIN(TestLobbyRules)
#include "tst_lobbyrules.moc"
