/*
 * Tests loadGameList, which reads a lobby reply into a GameListTable and fills each row's PING
 * cell through a probe function passed in by the caller. Each test builds a fresh table and a
 * FakePing, then calls loadGameList with the reply, the probe and the NoPing fallback text. It
 * reads the rows back as "|"-joined strings and checks the probe's recorded calls against the IP
 * cells. The data-driven cases cover the "<BR>"-ended record grammar, the game-id forms and the
 * Failure thrown for a bad id, which leaves a pending row behind. Further cases cover a probe that
 * cannot run, a reload after a failure, UTF-8 bytes and a 20000-record reply.
 */
#include <QTest>

#include "Failure.h"
#include "GameList.h"
#include "GameListTable.h"

namespace {

// Stands in for the ICMP probe: answers "P" and the host, and records what it
// was asked so that the hosts can be checked against the rows.
struct FakePing
{
    // Each host list the probe was given, in call order; verifyPings expects one entry when the
    // table has rows and none when it is empty.
    QList<QStringList> calls;
    // When false the probe returns std::nullopt, and every PING cell is then expected to hold
    // NoPing.
    bool available = true;

    // The closure captures this, so the FakePing must outlive every call of the function it
    // returns.
    PingHosts function()
    {
        return [this](const QStringList &hosts) -> std::optional<QStringList> {
            // The call is recorded before the availability check, so a probe that cannot run still
            // counts as called.
            calls.append(hosts);
            if (!available)
                return std::nullopt;
            QStringList results;
            for (const QString &host : hosts)
                results.append(QLatin1Char('P') + host);
            return results;
        };
    }
};

// Fallback text for loadGameList, expected in the PING cells when the probe returns std::nullopt.
const QString NoPing = QStringLiteral("No ping");

// A row as "IP|Game_ID|Players|Password|Description".
QString rowText(const GameListTable &table, int row)
{
    using F = GameListTable::Field;
    // PING is left out here; verifyPings checks it apart from the other fields.
    return QStringList { table.text(row, F::IP), table.text(row, F::Game_ID),
        table.text(row, F::Players), table.text(row, F::Password), table.text(row, F::Description) }
        .join(QLatin1Char('|'));
}

QStringList allRows(const GameListTable &table)
{
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row)
        rows.append(rowText(table, row));
    return rows;
}

// Every row was pinged once, in one call, with the host as the row holds it.
void verifyPings(const GameListTable &table, const FakePing &ping)
{
    // An empty table means the probe must not have been called at all.
    if (table.rowCount() == 0) {
        QVERIFY(ping.calls.isEmpty());
        return;
    }
    QCOMPARE(ping.calls.size(), 1);
    QStringList ips;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString ip = table.text(row, GameListTable::IP);
        ips.append(ip);
        // The expected cell is cut to 20 characters. For a 20-character IP "12345678901234567890",
        // "P" plus the IP is 21 characters, so the cell is "P1234567890123456789".
        QCOMPARE(table.text(row, GameListTable::PING), (QLatin1Char('P') + ip).left(20));
    }
    // The hosts are sent in row order and as the IP cells hold them, so an address cut in its cell
    // is probed cut too.
    QCOMPARE(ping.calls.first(), ips);
}

} // namespace

class tst_GameListLoad final : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void invalidGameId_data();
    void invalidGameId();
    void probeWithoutSocket();
    void reloadStartsFromEmpty();
    void replyBytesAreUtf8();
    void manyRecords();
};

void tst_GameListLoad::records_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("empty reply") << QString() << QStringList();
    // A record counts only when it ends with the exact upper-case "<BR>"; text after the last mark
    // gives no row.
    QTest::newRow("no mark") << "1.2.3.4 5 2/8 1 desc" << QStringList();
    QTest::newRow("lower-case mark") << "1.2.3.4 5 2/8 1 desc<br>" << QStringList();
    QTest::newRow("one record") << "1.2.3.4 5 2/8 1 My game<BR>"
                                << QStringList { "1.2.3.4|5|2/8|Yes|My game" };
    QTest::newRow("two records, trailing text ignored")
        << "a 1 p 0 d<BR>b 2 q 1 e<BR>junk more text"
        << QStringList { "a|1|p|No|d", "b|2|q|Yes|e" };
    QTest::newRow("description with spaces is cut")
        << "h 1 p 0 one two three four five<BR>" << QStringList { "h|1|p|No|one two three four f" };
    // A record with only three parts reads on past the mark: the players part becomes "p1<BR>h2",
    // the flag "8" gives No, and the description runs to the next mark, so only one row results.
    QTest::newRow("three parts borrow from the next record")
        << "h1 7 p1<BR>h2 8 p2 1 desc two<BR>" << QStringList { "h1|7|p1<BR>h2|No|p2 1 desc two" };
    QTest::newRow("borrowed players part is cut")
        << "h1 7 players1<BR>10.20.30.40 8 p2 1 d<BR>"
        << QStringList { "h1|7|players1<BR>10.20.30|No|p2 1 d" };
    // Parts are split on single spaces, so the empty part after "h" is the id. It shows as an
    // empty cell, not a failure, and every later part shifts one field.
    QTest::newRow("two spaces make an empty part")
        << "h  5 p 1 desc<BR>" << QStringList { "h||5|No|1 desc" };
    QTest::newRow("line break after the mark starts the next address")
        << "a 1 p 0 d<BR>\nb 2 q 1 e<BR>\n"
        << QStringList { "a|1|p|No|d", "\nb|2|q|Yes|e" };
    // Without a space the whole record is the description, and the password shows No.
    QTest::newRow("record without a space") << "justtext<BR>" << QStringList { "|||No|justtext" };
    QTest::newRow("bare mark") << "<BR>" << QStringList { "|||No|" };
    QTest::newRow("parts run past the last mark")
        << "1<BR>2 3 4 5" << QStringList { "1<BR>2|3|4|No|" };
    // Only the exact flag "1" shows Yes.
    QTest::newRow("flag with leading zero or a word")
        << "a 1 p 01 d<BR>b 2 p yes d<BR>" << QStringList { "a|1|p|No|d", "b|2|p|No|d" };
    // Covers a leading "+", leading zeros, "$", "0X" and "x" hex prefixes with digits of either
    // case, and a negative hex value. "$FFFFFFFF" reads as the 32-bit value -1.
    QTest::newRow("id forms")
        << "a +5 p 0 d<BR>b 007 p 0 d<BR>c $1F p 0 d<BR>d 0X10 p 0 d<BR>"
           "e -$1 p 0 d<BR>f $FFFFFFFF p 0 d<BR>g -2147483648 p 0 d<BR>h x0000000Ff p 0 d<BR>"
        << QStringList { "a|5|p|No|d", "b|7|p|No|d", "c|31|p|No|d", "d|16|p|No|d", "e|-1|p|No|d",
               "f|-1|p|No|d", "g|-2147483648|p|No|d", "h|255|p|No|d" };
    QTest::newRow("long address is cut, and pinged cut")
        << "123456789012345678901234 1 p 0 d<BR>"
        << QStringList { "12345678901234567890|1|p|No|d" };
    QTest::newRow("empty description") << "a 1 p 1 <BR>" << QStringList { "a|1|p|Yes|" };
}

void tst_GameListLoad::records()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, rows);

    GameListTable table;
    FakePing ping;
    loadGameList(table, reply, ping.function(), NoPing);

    // After a good load the table is open and no row is left pending.
    QVERIFY(table.isOpen());
    QVERIFY(!table.hasPendingRow());
    QCOMPARE(allRows(table), rows);
    verifyPings(table, ping);
    // The last game read is the current row.
    QCOMPARE(table.currentRow(), int(rows.size()) - 1);
}

void tst_GameListLoad::invalidGameId_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows"); // the last one is the pending row

    // Builds the Failure text for an id part given as Latin-1.
    const auto msg = [](const char *part) {
        return QStringLiteral("'%1' is not a valid integer value for field 'Game_ID'")
            .arg(QLatin1String(part));
    };
    // The failed record holds only its IP; its other fields are still empty, the password
    // included.
    QTest::newRow("word") << "h five p 0 d<BR>" << msg("five") << QStringList { "h||||" };
    // Loading stops at the bad record: "c" is never read, and the row stored before it stays.
    QTest::newRow("above 32 bits after a good row")
        << "a 1 p 0 d<BR>b 2147483648 p 0 d<BR>c 3 p 0 d<BR>" << msg("2147483648")
        << QStringList { "a|1|p|No|d", "b||||" };
    QTest::newRow("below 32 bits")
        << "h -2147483649 p 0 d<BR>" << msg("-2147483649") << QStringList { "h||||" };
    QTest::newRow("nine hex digits")
        << "h $100000000 p 0 d<BR>" << msg("$100000000") << QStringList { "h||||" };
    QTest::newRow("prefix without digits")
        << "h 0x p 0 d<BR>" << msg("0x") << QStringList { "h||||" };
    QTest::newRow("sign alone") << "h + p 0 d<BR>" << msg("+") << QStringList { "h||||" };
    QTest::newRow("decimal point") << "h 1.5 p 0 d<BR>" << msg("1.5") << QStringList { "h||||" };
    // A line break before the digits is not skipped and makes the whole part invalid.
    QTest::newRow("line break before the id")
        << "h \n5 p 0 d<BR>" << msg("\n5") << QStringList { "h||||" };
    QTest::newRow("non-ASCII digit") << QStringLiteral("h \u0661 p 0 d<BR>")
                                     << QStringLiteral("'\u0661' is not a valid integer value "
                                                       "for field 'Game_ID'")
                                     << QStringList { "h||||" };
    // The message quotes the whole part, not its first 20 characters.
    QTest::newRow("whole long part in the message")
        << "h 123456789012345678901234x p 0 d<BR>" << msg("123456789012345678901234x")
        << QStringList { "h||||" };
}

void tst_GameListLoad::invalidGameId()
{
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);

    GameListTable table;
    FakePing ping;
    try {
        loadGameList(table, reply, ping.function(), NoPing);
        // Reached only when loadGameList returns normally; QFAIL then ends the test.
        QFAIL("no failure raised");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(), message);
    }
    QVERIFY(table.hasPendingRow());
    // The pending row is the last row and the current one.
    QCOMPARE(table.currentRow(), table.rowCount() - 1);
    QCOMPARE(allRows(table), rows);
    // The pending row was pinged along with the stored ones.
    verifyPings(table, ping);
}

void tst_GameListLoad::probeWithoutSocket()
{
    GameListTable table;
    FakePing ping;
    ping.available = false;
    // Both records still become rows when the probe cannot run.
    loadGameList(table, QStringLiteral("a 1 p 0 d<BR>b 2 p 0 d<BR>"), ping.function(), NoPing);
    QCOMPARE(table.rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(table.text(row, GameListTable::PING), NoPing);
}

void tst_GameListLoad::reloadStartsFromEmpty()
{
    GameListTable table;
    FakePing ping;
    QVERIFY_THROWS_EXCEPTION(Failure,
        loadGameList(table, QStringLiteral("a 1 p 0 d<BR>b x p 0 d<BR>"), ping.function(), NoPing));
    // A pending row is left behind with a sort order; the next load drops both.
    QVERIFY(table.hasPendingRow());
    // A second load on the same table drops the earlier rows and the pending row.
    loadGameList(table, QStringLiteral("c 3 p 0 d<BR>"), ping.function(), NoPing);
    QCOMPARE(allRows(table), QStringList { "c|3|p|No|d" });
    QVERIFY(!table.hasPendingRow());

    // An empty reply still leaves the table open, with no rows and an empty IP field.
    loadGameList(table, QString(), ping.function(), NoPing);
    QVERIFY(table.isOpen());
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(table.fieldText(QStringLiteral("IP")), QString());
}

void tst_GameListLoad::replyBytesAreUtf8()
{
    GameListTable table;
    FakePing ping;
    // The reply is given as UTF-8 bytes: "\xC3\xA9" decodes to é, and the lone "\x80" becomes
    // U+FFFD.
    loadGameList(table, QByteArray("h\xC3\xA9 1 p 0 caf\xC3\xA9\x80<BR>"), ping.function(), NoPing);
    QCOMPARE(table.text(0, GameListTable::IP), QStringLiteral("h\u00e9"));
    QCOMPARE(table.text(0, GameListTable::Description), QStringLiteral("caf\u00e9\ufffd"));
}

void tst_GameListLoad::manyRecords()
{
    constexpr int Count = 20000;
    QString reply;
    for (int i = 0; i < Count; ++i)
        reply += QStringLiteral("10.0.%1.%2 %3 %4/8 %5 Game number %3<BR>")
                     .arg(i / 256)
                     .arg(i % 256)
                     .arg(i + 1)
                     .arg(i % 8)
                     .arg(i % 2);
    GameListTable table;
    FakePing ping;
    loadGameList(table, reply, ping.function(), NoPing);
    QCOMPARE(table.rowCount(), Count);
    // All 20000 hosts go to the probe in a single call.
    QCOMPARE(ping.calls.size(), 1);
    QCOMPARE(ping.calls.first().size(), Count);
    QCOMPARE(
        rowText(table, Count - 1), QStringLiteral("10.0.78.31|20000|7/8|Yes|Game number 20000"));
    QCOMPARE(table.text(Count - 1, GameListTable::PING), QStringLiteral("P10.0.78.31"));
}

QTEST_GUILESS_MAIN(tst_GameListLoad)
#include "tst_gamelistload.moc"
