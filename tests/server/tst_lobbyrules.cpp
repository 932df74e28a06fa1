// The lobby's pure rules: which address a caller may list a game under, whom
// to believe about the caller behind a proxy, and how refusals are logged.
#include <cstdio>
#include <cstdlib>

#include <QTest>

#include "server/http/RefusalLog.h"
#include "server/net/AddressSet.h"
#include "server/net/IpAddress.h"
#include "server/net/PublicAddress.h"
#include "server/net/TrustedProxies.h"
#include "server/registry/AddressPolicy.h"
#include "server/text/LogText.h"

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

    // Where a port check may go: only where the internet could reach.
    void publicUnicast_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reachable");
        const auto row = [](const char *address, bool reachable) {
            QTest::newRow(address) << QString::fromLatin1(address) << reachable;
        };
        row("203.0.113.50", true); // documentation ranges count as public
        row("198.51.100.7", true);
        row("8.8.8.8", true);
        row("100.63.255.255", true);
        row("100.64.0.1", false); // carrier-grade NAT
        row("100.127.255.255", false);
        row("10.1.2.3", false);
        row("172.16.0.1", false);
        row("172.31.255.255", false);
        row("172.32.0.1", true);
        row("192.168.1.1", false);
        row("169.254.7.7", false);
        row("127.0.0.1", false);
        row("0.0.0.0", false);
        row("224.0.0.1", false);
        row("255.255.255.255", false);
        row("::ffff:10.0.0.1", false);
        row("::ffff:203.0.113.9", true);
        row("2001:db8::1", true);
        row("::1", false);
        row("::", false);
        row("fd00::1", false); // unique local
        row("fe80::1", false);
        row("ff02::1", false);
        row("64:ff9b::a00:1", false); // NAT64 of 10.0.0.1
        row("64:ff9b::cb00:7101", true); // NAT64 of 203.0.113.1
        row("2002:c0a8:101::1", false); // 6to4 of 192.168.1.1
    }
    void publicUnicast()
    {
        QFETCH(QString, address);
        QFETCH(bool, reachable);
        const auto parsed = IpAddress::parse(address.toStdString());
        QVERIFY(parsed);
        QCOMPARE(isPublicUnicast(*parsed), reachable);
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
        QTest::newRow("no header") << proxy << "127.0.0.2" << QString() << "127.0.0.2";
        QTest::newRow("names only the proxy") << proxy << "127.0.0.2"
                                              << "127.0.0.2"
                                              << "127.0.0.2";
        // A header that does not parse where it is read is refused (empty
        // caller), never taken for the proxy itself.
        QTest::newRow("empty header") << proxy << "127.0.0.2"
                                      << ""
                                      << "";
        QTest::newRow("garbage right-most") << proxy << "127.0.0.2"
                                            << "198.51.100.7, junk"
                                            << "";
        QTest::newRow("garbage behind a trusted hop")
            << QStringList { "127.0.0.2", "10.0.0.0/8" } << "127.0.0.2"
            << "junk, 10.1.2.3"
            << "";
        QTest::newRow("garbage left of the caller ignored") << proxy << "127.0.0.2"
                                                            << "junk, 198.51.100.7"
                                                            << "198.51.100.7";
        QTest::newRow("NUL in a hop")
            << proxy << "127.0.0.2" << QString("1.2.3.4") + QChar(0) << "";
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
        std::optional<std::string_view> forwardedFor;
        if (!header.isNull())
            forwardedFor.emplace(headerBytes.constData(), std::size_t(headerBytes.size()));
        const auto found = proxies->caller(peer.toStdString(), forwardedFor);
        QCOMPARE(QString::fromStdString(found ? found->address : std::string()), caller);
        if (found)
            QCOMPARE(found->forwarded, !header.isNull() && proxies->contains(peer.toStdString()));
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

    // The one set behind trusted proxies and bans: the first network written
    // wins where several hold an address, and a mapped address's prefix
    // counts in the bits its reader asks for.
    void addressSet_data()
    {
        QTest::addColumn<QStringList>("networks");
        QTest::addColumn<bool>("asWritten");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("firstMatch"); // -1: none
        const QStringList overlapping { "2001:db8::/32", "198.51.100.0/24", "2001:db8:1::/48",
            "198.51.100.7" };
        QTest::newRow("wider written first wins") << overlapping << true << "2001:db8:1::5" << 0;
        QTest::newRow("IPv4 /24 before its host") << overlapping << true << "198.51.100.7" << 1;
        QTest::newRow("mapped IPv6 caller is IPv4")
            << overlapping << true << "::ffff:198.51.100.9" << 1;
        QTest::newRow("outside every network") << overlapping << true << "198.51.101.7" << -1;
        QTest::newRow("no address") << overlapping << true << "host.example" << -1;
        QTest::newRow("as written: ::ffff:0:0/96 is all IPv4")
            << QStringList { "::ffff:0:0/96" } << true << "203.0.113.1" << 0;
        QTest::newRow("as written: a mapped /24 counts in 128 bits")
            << QStringList { "::ffff:192.0.2.0/24" } << true << "2001:db8::1" << -1;
        QTest::newRow("as IPv4: a mapped /24 is that /24")
            << QStringList { "::ffff:192.0.2.0/24" } << false << "192.0.2.200" << 0;
        QTest::newRow("as IPv4: and nothing beside it")
            << QStringList { "::ffff:192.0.2.0/24" } << false << "192.0.3.1" << -1;
        QTest::newRow("IPv4 /0 holds every IPv4 address only")
            << QStringList { "0.0.0.0/0" } << true << "2001:db8::1" << -1;
    }
    void addressSet()
    {
        QFETCH(QStringList, networks);
        QFETCH(bool, asWritten);
        QFETCH(QString, address);
        QFETCH(int, firstMatch);
        const auto mapped
            = asWritten ? AddressSet::MappedPrefix::AsWritten : AddressSet::MappedPrefix::AsIPv4;
        std::vector<AddressSet::Network> parsed;
        for (const QString &network : networks) {
            const auto entry = AddressSet::parseNetwork(network.toStdString(), mapped);
            QVERIFY2(entry, qPrintable(network));
            parsed.push_back(*entry);
        }
        const AddressSet set(parsed);
        const auto ip = IpAddress::parse(address.toStdString());
        const auto found = ip ? set.firstMatch(*ip) : std::nullopt;
        QCOMPARE(found ? int(*found) : -1, firstMatch);
        QCOMPARE(set.contains(address.toStdString()), firstMatch >= 0);
    }

    // Every line the lobby writes goes through one cleaner: nothing in it can
    // end the line, hide text or turn it around, and valid UTF-8 stays readable.
    void cleanText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("cleaned");
        QTest::newRow("plain") << QByteArray("Cheating.") << false << -1 << QByteArray("Cheating.");
        QTest::newRow("C0, DEL") << QByteArray("a\r\nb\x1b[2J\x7f") << false << -1
                                 << QByteArray("a%0D%0Ab%1B[2J%7F");
        QTest::newRow("C1 CSI") << QByteArray("a\xc2\x9b"
                                              "31m")
                                << false << -1 << QByteArray("a%C2%9B31m");
        QTest::newRow("line, paragraph separators") << QByteArray(
            "a\xe2\x80\xa8"
            "b\xe2\x80\xa9") << false << -1 << QByteArray("a%E2%80%A8b%E2%80%A9");
        QTest::newRow("bidi override") << QByteArray("a\xe2\x80\xae"
                                                     "b")
                                       << false << -1 << QByteArray("a%E2%80%AEb");
        QTest::newRow("invalid bytes")
            << QByteArray("\xff\xc3(") << false << -1 << QByteArray("%FF%C3(");
        QTest::newRow("overlong slash")
            << QByteArray("\xc0\xaf") << false << -1 << QByteArray("%C0%AF");
        QTest::newRow("surrogate")
            << QByteArray("\xed\xa0\x80") << false << -1 << QByteArray("%ED%A0%80");
        QTest::newRow("cut sequence at the end")
            << QByteArray("a\xf0\x9f\x8e") << false << -1 << QByteArray("a%F0%9F%8E");
        QTest::newRow("UTF-8 kept") << QByteArray("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xae") << false
                                    << -1 << QByteArray("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xae");
        QTest::newRow("already clean stays")
            << QByteArray("a%0Ab 100%") << false << -1 << QByteArray("a%0Ab 100%");
        QTest::newRow("field") << QByteArray("/a b\"%") << true << -1 << QByteArray("/a%20b%22%25");
        QTest::newRow("cut between characters")
            << QByteArray("ab\xf0\x9f\x8e\xae") << false << 5 << QByteArray("ab...");
        QTest::newRow("cut between escapes")
            << QByteArray("a\n\n") << false << 6 << QByteArray("a%0A...");
    }
    void cleanText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, field);
        QFETCH(int, limit);
        QFETCH(QByteArray, cleaned);
        const std::string result
            = LobbyText::clean(std::string_view(text.constData(), std::size_t(text.size())),
                field ? LobbyText::CleanText::Field : LobbyText::CleanText::Line,
                limit < 0 ? std::string::npos : std::size_t(limit));
        QCOMPARE(QByteArray::fromStdString(result), cleaned);
    }

    void refusalsCountedPerMinute()
    {
        MemoryLog log;
        std::int64_t now = 1'700'000'000'000;
        {
            RefusalLog refusals(log.file(), [&now] { return now; });
            for (int i = 0; i < 1000; ++i)
                refusals.refused("127.0.0." + std::to_string(i % 200), "too many requests");
            refusals.refused("127.0.1.6", "too many requests");
            refusals.refused("127.0.0.5", "query too long");
            // The first of each network and reason, at once, naming its caller.
            QCOMPARE(log.lines().size(), 3);
            QVERIFY(log.lines().first().endsWith(" 127.0.0.0 refused: too many requests"));

            now += RefusalLog::WindowMs - 1;
            refusals.flushDue();
            QCOMPARE(log.lines().size(), 3);
            now += 1;
            refusals.flushDue();
            const QStringList lines = log.lines();
            QCOMPARE(lines.size(), 4); // 127.0.1.6 and the long query had no more
            QVERIFY2(lines.last().endsWith(
                         "127.0.0.0/24 refused 999 more times in the minute: too many requests"),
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

    // Past its capacity the log counts further networks in one line a minute;
    // a minute that ends frees its place for the next network.
    void refusalLogIsBounded()
    {
        MemoryLog log;
        std::int64_t now = 1'700'000'000'000;
        {
            RefusalLog refusals(
                log.file(), [&now] { return now; }, 4);
            for (int network = 0; network < 10; ++network) {
                for (int i = 0; i < 3; ++i)
                    refusals.refused(
                        "2001:db8:" + std::to_string(network) + "::" + std::to_string(i),
                        "too many requests");
            }
            QCOMPARE(log.lines().size(), 4);
            now += RefusalLog::WindowMs;
            refusals.refused("2001:db8:99::1", "too many requests");
            const QStringList lines = log.lines();
            QCOMPARE(lines.size(), 4 + 4 + 1 + 1);
            QVERIFY2(lines[7].endsWith(
                         "2001:db8:3::/64 refused 2 more times in the minute: too many requests"),
                qPrintable(lines[7]));
            QVERIFY2(lines[8].endsWith(" - refused 18 times in the minute, by networks past the 4 "
                                       "counted one by one"),
                qPrintable(lines[8]));
            QVERIFY(lines[9].endsWith(" 2001:db8:99::1 refused: too many requests"));
        }
    }

    // The library's messages, summed up by their wording whatever they quote,
    // and never a raw byte of the caller's in the log.
    void libraryMessagesSummedUp()
    {
        MemoryLog log;
        std::int64_t now = 1'700'000'000'000;
        {
            RefusalLog refusals(log.file(), [&now] { return now; });
            refusals.libraryMessage(
                "Failed to send data in request for `/a\xc2\x9b\xe2\x80\xa8\xff'.\n");
            for (int i = 0; i < 5; ++i)
                refusals.libraryMessage(
                    "Failed to send data in request for `/" + std::to_string(i) + "'.");
            QCOMPARE(log.lines().size(), 1);
            QVERIFY2(log.lines().first().endsWith(
                         " - library: Failed to send data in request for `/a%C2%9B%E2%80%A8%FF'."),
                qPrintable(log.lines().first()));
        }
        QVERIFY2(log.lines().last().endsWith(
                     " - library: 5 more in the minute like: Failed to send data in"),
            qPrintable(log.lines().last()));
    }
};

QTEST_GUILESS_MAIN(TestLobbyRules)
#include "tst_lobbyrules.moc"
