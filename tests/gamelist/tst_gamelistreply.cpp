// The lobby's list reply read into rows: the record grammar with its quirks,
// the game id forms and the failure text.
#include <QTest>

#include "gamelist/GameListModel.h"
#include "gamelist/GameListReply.h"

namespace {

// A row as its cells show it: "IP|Game_ID|Players|Password|Description".
QString rowText(const GameRow &row)
{
    using C = GameListModel::Column;
    // The cells come from GameListModel::cellText, so the texts are cut and the flag shows Yes or
    // No just as the view shows them; PING is left out.
    QStringList cells;
    for (C column : { C::Address, C::GameId, C::Players, C::Password, C::Description })
        cells.append(GameListModel::cellText(row, column));
    return cells.join(QLatin1Char('|'));
}

QStringList rowTexts(const ParsedGameList &parsed)
{
    QStringList rows;
    for (const GameRow &row : parsed.rows)
        rows.append(rowText(row));
    return rows;
}

} // namespace

class tst_GameListReply final : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void invalidGameId_data();
    void invalidGameId();
    void keepsWholeTexts();
    void replyBytesAreUtf8();
    void manyRecords();
    void recordsPastTheCap_data();
    void recordsPastTheCap();
};

// These are the same grammar cases the table loader is tested with, read here straight into
// GameRow values with no probe.
void tst_GameListReply::records_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("empty reply") << QString() << QStringList();
    QTest::newRow("no mark") << "1.2.3.4 5 2/8 1 desc" << QStringList();
    QTest::newRow("lower-case mark") << "1.2.3.4 5 2/8 1 desc<br>" << QStringList();
    QTest::newRow("one record") << "1.2.3.4 5 2/8 1 My game<BR>"
                                << QStringList { "1.2.3.4|5|2/8|Yes|My game" };
    QTest::newRow("two records, trailing text ignored")
        << "a 1 p 0 d<BR>b 2 q 1 e<BR>junk more text"
        << QStringList { "a|1|p|No|d", "b|2|q|Yes|e" };
    QTest::newRow("description with spaces, cell cut")
        << "h 1 p 0 one two three four five<BR>" << QStringList { "h|1|p|No|one two three four f" };
    QTest::newRow("three parts borrow from the next record")
        << "h1 7 p1<BR>h2 8 p2 1 desc two<BR>" << QStringList { "h1|7|p1<BR>h2|No|p2 1 desc two" };
    QTest::newRow("borrowed players part, cell cut")
        << "h1 7 players1<BR>10.20.30.40 8 p2 1 d<BR>"
        << QStringList { "h1|7|players1<BR>10.20.30|No|p2 1 d" };
    QTest::newRow("two spaces make an empty part")
        << "h  5 p 1 desc<BR>" << QStringList { "h||5|No|1 desc" };
    QTest::newRow("line break after the mark starts the next address")
        << "a 1 p 0 d<BR>\nb 2 q 1 e<BR>\n"
        << QStringList { "a|1|p|No|d", "\nb|2|q|Yes|e" };
    QTest::newRow("record without a space") << "justtext<BR>" << QStringList { "|||No|justtext" };
    QTest::newRow("bare mark") << "<BR>" << QStringList { "|||No|" };
    QTest::newRow("parts run past the last mark")
        << "1<BR>2 3 4 5" << QStringList { "1<BR>2|3|4|No|" };
    QTest::newRow("flag with leading zero or a word")
        << "a 1 p 01 d<BR>b 2 p yes d<BR>" << QStringList { "a|1|p|No|d", "b|2|p|No|d" };
    // Beyond the loader's id cases: 2147483647 is the largest decimal id, "-0" reads as 0, and
    // "0x80000000" wraps to -2147483648 as a 32-bit value.
    QTest::newRow("id forms")
        << "a +5 p 0 d<BR>b 007 p 0 d<BR>c $1F p 0 d<BR>d 0X10 p 0 d<BR>"
           "e -$1 p 0 d<BR>f $FFFFFFFF p 0 d<BR>g -2147483648 p 0 d<BR>h x0000000Ff p 0 d<BR>"
           "i 2147483647 p 0 d<BR>j -0 p 0 d<BR>k 0x80000000 p 0 d<BR>"
        << QStringList { "a|5|p|No|d", "b|7|p|No|d", "c|31|p|No|d", "d|16|p|No|d", "e|-1|p|No|d",
               "f|-1|p|No|d", "g|-2147483648|p|No|d", "h|255|p|No|d", "i|2147483647|p|No|d",
               "j|0|p|No|d", "k|-2147483648|p|No|d" };
    QTest::newRow("long address is cut") << "123456789012345678901234 1 p 0 d<BR>"
                                         << QStringList { "12345678901234567890|1|p|No|d" };
    QTest::newRow("empty description") << "a 1 p 1 <BR>" << QStringList { "a|1|p|Yes|" };
}

void tst_GameListReply::records()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, rows);

    const ParsedGameList parsed = GameListReply::parse(reply);
    // On failure the test message shows the rejected id part.
    QVERIFY2(!parsed.badGameId, qPrintable(parsed.badGameId.value_or(QString())));
    QCOMPARE(rowTexts(parsed), rows);
    // Parsing alone never measures a ping, so every row is still NotMeasured.
    for (const GameRow &row : parsed.rows)
        QCOMPARE(row.ping.status, PingResult::Status::NotMeasured);
}

void tst_GameListReply::invalidGameId_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("badGameId"); // the whole id part, as sent
    // The failed record's empty password flag shows No here, unlike the loader's pending row.
    QTest::addColumn<QStringList>("rows"); // the last one is the failed record

    const auto msg = [](const char *part) { return QString::fromLatin1(part); };
    QTest::newRow("word") << "h five p 0 d<BR>" << msg("five") << QStringList { "h|||No|" };
    // Parsing stops at the bad id: record "c" is never read, and the row before it is kept.
    QTest::newRow("above 32 bits after a good row")
        << "a 1 p 0 d<BR>b 2147483648 p 0 d<BR>c 3 p 0 d<BR>" << msg("2147483648")
        << QStringList { "a|1|p|No|d", "b|||No|" };
    QTest::newRow("below 32 bits")
        << "h -2147483649 p 0 d<BR>" << msg("-2147483649") << QStringList { "h|||No|" };
    // A value far beyond 64 bits is still reported as a bad id and does not wrap.
    QTest::newRow("huge") << "h 99999999999999999999999 p 0 d<BR>" << msg("99999999999999999999999")
                          << QStringList { "h|||No|" };
    QTest::newRow("nine hex digits")
        << "h $100000000 p 0 d<BR>" << msg("$100000000") << QStringList { "h|||No|" };
    // One non-hex digit after "$" fails the whole part.
    QTest::newRow("bad hex digit") << "h $1G p 0 d<BR>" << msg("$1G") << QStringList { "h|||No|" };
    QTest::newRow("prefix without digits")
        << "h 0x p 0 d<BR>" << msg("0x") << QStringList { "h|||No|" };
    QTest::newRow("sign alone") << "h + p 0 d<BR>" << msg("+") << QStringList { "h|||No|" };
    // Only one sign is taken before the digits.
    QTest::newRow("two signs") << "h +-1 p 0 d<BR>" << msg("+-1") << QStringList { "h|||No|" };
    QTest::newRow("decimal point") << "h 1.5 p 0 d<BR>" << msg("1.5") << QStringList { "h|||No|" };
    QTest::newRow("line break before the id")
        << "h \n5 p 0 d<BR>" << msg("\n5") << QStringList { "h|||No|" };
    QTest::newRow("non-ASCII digit") << QStringLiteral("h \u0661 p 0 d<BR>")
                                     << QStringLiteral("\u0661") << QStringList { "h|||No|" };
    QTest::newRow("whole long part in the message")
        << "h 123456789012345678901234x p 0 d<BR>" << msg("123456789012345678901234x")
        << QStringList { "h|||No|" };
}

void tst_GameListReply::invalidGameId()
{
    QFETCH(QString, reply);
    QFETCH(QString, badGameId);
    QFETCH(QStringList, rows);

    const ParsedGameList parsed = GameListReply::parse(reply);
    // badGameId holds the id part exactly as it was sent.
    QCOMPARE(parsed.badGameId, std::optional<QString>(badGameId));
    QCOMPARE(rowTexts(parsed), rows);
}

// The GameRow fields hold the whole texts. Only cellText cuts them to 20 characters, which keeps
// the full description for the tooltip.
void tst_GameListReply::keepsWholeTexts()
{
    // The cells cut, the rows do not: the tooltip shows the whole description.
    const ParsedGameList parsed = GameListReply::parse(
        QStringLiteral("h 1 players-part-longer-than-20 1 A description of forty-one chars<BR>"));
    QCOMPARE(parsed.rows.size(), std::size_t(1));
    const GameRow &row = parsed.rows.front();
    QCOMPARE(row.players, QStringLiteral("players-part-longer-than-20"));
    QCOMPARE(row.description, QStringLiteral("A description of forty-one chars"));
    QVERIFY(row.hasPassword);
    QCOMPARE(row.gameId, std::optional<qint32>(1));
}

void tst_GameListReply::replyBytesAreUtf8()
{
    const ParsedGameList parsed
        = GameListReply::parse(QByteArray("h\xC3\xA9 1 p 0 caf\xC3\xA9\x80<BR>"));
    QCOMPARE(parsed.rows.size(), std::size_t(1));
    QCOMPARE(parsed.rows.front().address, QStringLiteral("h\u00e9"));
    QCOMPARE(parsed.rows.front().description, QStringLiteral("caf\u00e9\ufffd"));
}

void tst_GameListReply::manyRecords()
{
    // A reply searched again from the start for every part would take minutes.
    constexpr int Count = int(GameListReply::MaxRows);
    QString reply;
    for (int i = 0; i < Count; ++i)
        reply += QStringLiteral("10.0.%1.%2 %3 %4/8 %5 Game number %3<BR>")
                     .arg(i / 256)
                     .arg(i % 256)
                     .arg(i + 1)
                     .arg(i % 8)
                     .arg(i % 2);
    const ParsedGameList parsed = GameListReply::parse(reply);
    QCOMPARE(parsed.rows.size(), std::size_t(Count));
    // Exactly MaxRows records, with nothing after them, drop nothing.
    QVERIFY(!parsed.rowsDropped);
    QCOMPARE(
        rowText(parsed.rows.back()), QStringLiteral("10.0.78.31|20000|7/8|Yes|Game number 20000"));
}

void tst_GameListReply::recordsPastTheCap_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("lastRow");

    // MaxRows-1 copies of one record plus a distinct "last" record make exactly MaxRows records.
    const QByteArray atCap
        = QByteArray("h 1 p 0 d<BR>").repeated(qsizetype(GameListReply::MaxRows) - 1)
        + "last 2 p 1 x<BR>";
    // Text with no closing mark is not a record, so nothing counts as dropped.
    QTest::newRow("the cap, then text without a mark")
        << atCap + "h 3 p 0 y" << false << "last|2|p|Yes|x";
    // One more complete record sets rowsDropped and is left out of rows.
    QTest::newRow("one record past the cap") << atCap + "h 3 p 0 y<BR>" << true << "last|2|p|Yes|x";
    // The record past the cap is never parsed, so its bad id leaves badGameId empty.
    QTest::newRow("a bad game id past the cap is never read")
        << atCap + "h x p 0 y<BR>" << true << "last|2|p|Yes|x";
    // Nearly the largest reply the client takes: two million empty records.
    QTest::newRow("nothing but record marks")
        << QByteArray("<BR>").repeated(2'000'000) << true << "|||No|";
}

void tst_GameListReply::recordsPastTheCap()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, dropped);
    QFETCH(QString, lastRow);
    const ParsedGameList parsed = GameListReply::parse(reply);
    // In every case the rows stop at exactly MaxRows, and the last row is the last one within the
    // cap.
    QCOMPARE(parsed.rows.size(), GameListReply::MaxRows);
    QCOMPARE(parsed.rowsDropped, dropped);
    QCOMPARE(parsed.badGameId, std::nullopt);
    QCOMPARE(rowText(parsed.rows.back()), lastRow);
}

QTEST_GUILESS_MAIN(tst_GameListReply)
#include "tst_gamelistreply.moc"
