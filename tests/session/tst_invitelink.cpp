/*
 * Checks, row by row, how InviteLink::parse reads join links and how InviteLink::format builds
 * them. Each parse row gives a text and, when the text should be accepted, the address and game id
 * it must yield; an empty expected address marks a text that must be refused. Each format row
 * gives an address and an id together with the link expected, or an empty link when none may be
 * made. Any link that format makes must parse back into the same address and id.
 */
#include <QTest>

#include "session/InviteLink.h"

class TestInviteLink : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formatReadsBack_data();
    void formatReadsBack();
};

void TestInviteLink::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: not a link
    QTest::addColumn<QString>("gameId");

    // Address and game id default to empty, so a row given only a name and a text is a refusal
    // row. The text goes through fromUtf8 so the row with digits from another script keeps its
    // characters.
    const auto link = [](const char *name, const char *text, const char *address = "",
                          const char *gameId = "") {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(address)
                            << QString::fromLatin1(gameId);
    };
    // A link is the scheme, then join, then the dotted address and the game id, each after its own
    // slash.
    link("plain", "skarnelnet://join/203.0.113.7/17", "203.0.113.7", "17");
    link("scheme in capitals", "SkarnelNet://join/10.0.0.1/5", "10.0.0.1", "5");
    // 2147483647 is the largest signed 32-bit value; one more is refused below, as is an id of
    // zero.
    link("edges of the ranges", "skarnelnet://join/0.0.0.0/2147483647", "0.0.0.0", "2147483647");
    link("largest octets", "skarnelnet://join/255.255.255.255/1", "255.255.255.255", "1");

    // From here on, rows carry no address and must be refused, except the one row that names an
    // address again.
    link("empty", "");
    link("other scheme", "http://join/203.0.113.7/17");
    link("no slashes after the scheme", "skarnelnet:join/203.0.113.7/17");
    link("other action", "skarnelnet://host/203.0.113.7/17");
    // The scheme and the host part are case-insensitive in any URL.
    link("action in capitals", "skarnelnet://JOIN/203.0.113.7/17", "203.0.113.7", "17");
    link("no id", "skarnelnet://join/203.0.113.7");
    link("empty id", "skarnelnet://join/203.0.113.7/");
    link("trailing slash", "skarnelnet://join/203.0.113.7/17/");
    link("password part", "skarnelnet://join/203.0.113.7/17/secret");
    link("query", "skarnelnet://join/203.0.113.7/17?password=x");
    link("fragment", "skarnelnet://join/203.0.113.7/17#x");
    // Only a bare dotted address of four octets is accepted: a port, a user part, a host name or
    // an IPv6 address each makes the link unreadable.
    link("port", "skarnelnet://join/203.0.113.7:8000/17");
    link("user part", "skarnelnet://user@join/203.0.113.7/17");
    link("host name", "skarnelnet://join/example.org/17");
    link("IPv6", "skarnelnet://join/2001:db8::1/17");
    link("three octets", "skarnelnet://join/203.0.113/17");
    link("five octets", "skarnelnet://join/203.0.113.7.1/17");
    // Each octet must be 0 to 255 in plain decimal, with no leading zero, sign or empty part.
    link("octet over 255", "skarnelnet://join/203.0.113.256/17");
    link("octet with a leading zero", "skarnelnet://join/203.0.113.07/17");
    link("octet with a sign", "skarnelnet://join/203.0.113.+7/17");
    link("empty octet", "skarnelnet://join/203..113.7/17");
    // The id must be a positive decimal number with no leading zero, sign, hex prefix or digits of
    // another script.
    link("id zero", "skarnelnet://join/203.0.113.7/0");
    link("id with a leading zero", "skarnelnet://join/203.0.113.7/017");
    link("id over 32 bits", "skarnelnet://join/203.0.113.7/2147483648");
    link("negative id", "skarnelnet://join/203.0.113.7/-1");
    link("hexadecimal id", "skarnelnet://join/203.0.113.7/0x11");
    link("id with other digits", "skarnelnet://join/203.0.113.7/\u0661\u0667");
    // Percent-encoding is not undone, so %31%37 is not read as 17.
    link("percent-encoded", "skarnelnet://join/203.0.113.7/%31%37");
    // No trimming is done: a blank before or a line break after the link makes it unreadable.
    link("space before", " skarnelnet://join/203.0.113.7/17");
    link("line break after", "skarnelnet://join/203.0.113.7/17\n");
    // 200 extra slashes make a text far longer than any accepted link.
    const QByteArray longLink = "skarnelnet://join/203.0.113.7/17" + QByteArray(200, '/');
    link("over long", longLink.constData());
}

void TestInviteLink::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, gameId);
    const std::optional<InviteLink> link = InviteLink::parse(text);
    if (address.isEmpty()) {
        // On an unexpected accept, the message shows what was read, so the failing row is plain in
        // the log.
        QVERIFY2(!link, qPrintable(link ? link->toString() : QString()));
        return;
    }
    QVERIFY(link);
    QCOMPARE(link->address, address);
    QCOMPARE(link->gameId, gameId);
}

void TestInviteLink::formatReadsBack_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("gameId");
    QTest::addColumn<QString>("link"); // empty: no link for this game
    // Only a dotted address with a positive id gets a link; a host name, an empty or negative id,
    // or an address carrying a path get none.
    QTest::newRow("listed game") << "203.0.113.7"
                                 << "17"
                                 << "skarnelnet://join/203.0.113.7/17";
    QTest::newRow("host name") << "example.org"
                               << "17"
                               << "";
    QTest::newRow("no id") << "203.0.113.7"
                           << ""
                           << "";
    QTest::newRow("negative id") << "203.0.113.7"
                                 << "-4"
                                 << "";
    QTest::newRow("address with a path") << "1.2.3.4/5"
                                         << "6"
                                         << "";
}

void TestInviteLink::formatReadsBack()
{
    QFETCH(QString, address);
    QFETCH(QString, gameId);
    QFETCH(QString, link);
    const std::optional<QString> made = InviteLink::format(address, gameId);
    // value_or turns no link into an empty string, so one compare covers both the made and the
    // refused rows.
    QCOMPARE(made.value_or(QString()), link);
    // The round trip: a made link must parse back into exactly the address and id it was made
    // from.
    if (made)
        QCOMPARE(InviteLink::parse(*made), (InviteLink { address, gameId }));
}

QTEST_APPLESS_MAIN(TestInviteLink)
#include "tst_invitelink.moc"
