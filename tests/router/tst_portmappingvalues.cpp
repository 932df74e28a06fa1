/*
 * Table-driven checks of three values the port mapping relies on: a GamePort parsed from and
 * printed back to text, a PortMapping record written to text and read back as a later start would,
 * and the MappingFailure kind that MappingFailure::from derives from the NAT-PMP and UPnP reasons.
 * QTest pairs each slot with its _data slot by name, runs the slot once per row, and each QFETCH
 * reads that row's column. No application object is made, so these checks use no event loop,
 * sockets or timers.
 */
#include <QTest>

#include "router/GamePort.h"
#include "router/MappingMemory.h"
#include "router/PortMapping.h"

// The port mapping's values: the game port's text as the settings keep it,
// the record a crash leaves behind, and the kind of a failure.
class TestPortMappingValues : public QObject
{
    Q_OBJECT

private slots:
    void gamePortText_data();
    void gamePortText();
    void mappingRecordRoundTrip_data();
    void mappingRecordRoundTrip();
    void mappingRecordRejects_data();
    void mappingRecordRejects();
    void failureKind_data();
    void failureKind();
};

using Transport = GamePort::Transport;
// Declares the enum as a meta type so it can be the type of a QTest data column, as Reason and
// Kind are further down.
Q_DECLARE_METATYPE(Transport)

void TestPortMappingValues::gamePortText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number"); // 0: no port
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<QString>("canonical");

    // With only a name and a text, the defaults make number 0, which marks a text that must be
    // refused. canonical is what toText must print for an accepted text.
    const auto port = [](const char *name, const char *text, int number = 0,
                          Transport transport = Transport::Both, const char *canonical = "") {
        QTest::newRow(name) << QString::fromUtf8(text) << number << transport
                            << QString::fromLatin1(canonical);
    };
    port("both", "7777", 7777, Transport::Both, "7777");
    port("udp", "7777/udp", 7777, Transport::Udp, "7777/udp");
    port("tcp", "7777/tcp", 7777, Transport::Tcp, "7777/tcp");
    // Spaces around either part and a transport in capitals are still accepted, and the printed
    // form drops both: " 7777 / UDP " comes back as "7777/udp".
    port("capitals and spaces", " 7777 / UDP ", 7777, Transport::Udp, "7777/udp");
    port("lowest", "1", 1, Transport::Both, "1");
    port("highest", "65535/tcp", 65535, Transport::Tcp, "65535/tcp");
    // A leading zero within five characters is accepted. The "six digits" row below refuses
    // "007777" although its value is also 7777, so length is limited as well as value.
    port("leading zero", "07777", 7777, Transport::Both, "7777");

    // From here every row only names a text that fromText must refuse.
    port("empty", "");
    port("only spaces", "  ");
    port("zero", "0");
    port("over 65535", "65536");
    port("far over", "4294967303"); // wraps to 7 in 32 bits
    port("six digits", "007777");
    port("sign", "+7777");
    port("negative", "-1");
    port("space inside", "77 77");
    port("hexadecimal", "0x1e61");
    port("other digits", "\u0667\u0667\u0667\u0667");
    port("other transport", "7777/sctp");
    port("empty transport", "7777/");
    port("no number", "/udp");
    port("two transports", "7777/udp/tcp");
}

void TestPortMappingValues::gamePortText()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(Transport, transport);
    QFETCH(QString, canonical);

    const std::optional<GamePort> port = GamePort::fromText(text);
    // For a refused row, the failure message prints what was wrongly parsed, so a failing row
    // shows the accepted port.
    if (number == 0) {
        QVERIFY2(!port, qPrintable(port ? port->toText() : QString()));
        return;
    }
    QVERIFY(port);
    QCOMPARE(port->number, number);
    QCOMPARE(port->transport, transport);
    QCOMPARE(port->toText(), canonical);
    // The canonical text parses back to an equal port, so keeping toText in the settings loses
    // nothing.
    QCOMPARE(GamePort::fromText(port->toText()), port);
}

void TestPortMappingValues::mappingRecordRoundTrip_data()
{
    QTest::addColumn<PortMapping>("mapping");

    PortMapping natPmp;
    natPmp.protocol = MappingProtocol::NatPmp;
    natPmp.port = { 7777, Transport::Udp };
    // The external port differs from the game port's number so that a record mixing up the two
    // fields fails the comparison.
    natPmp.externalPort = 40001;
    natPmp.router = QHostAddress(QStringLiteral("192.0.2.1"));
    QTest::newRow("NAT-PMP, another external port") << natPmp;

    PortMapping upnp;
    upnp.protocol = MappingProtocol::Upnp;
    upnp.port = { 2302, Transport::Both };
    upnp.externalPort = 2302;
    upnp.router = QHostAddress(QStringLiteral("192.0.2.1"));
    // Delimiters of the record's own form inside a value.
    upnp.upnpDescriptionUrl = "http://192.0.2.1:5000/root Desc.xml?a=1&b=%41#x";
    QTest::newRow("UPnP, a description URL with delimiters") << upnp;
}

void TestPortMappingValues::mappingRecordRoundTrip()
{
    QFETCH(PortMapping, mapping);

    // Write, then read back. Only the fields compared below have to survive.
    const std::optional<PortMapping> read
        = MappingRecordText::fromText(MappingRecordText::toText(mapping));
    QVERIFY(read);
    // What a removal needs; the lease and the addresses the router reported
    // are not kept.
    QCOMPARE(read->protocol, mapping.protocol);
    QCOMPARE(read->port, mapping.port);
    QCOMPARE(read->externalPort, mapping.externalPort);
    QCOMPARE(read->router, mapping.router);
    // On the NAT-PMP row the URL was never set, so it must also come back empty rather than being
    // made up.
    QCOMPARE(read->upnpDescriptionUrl, mapping.upnpDescriptionUrl);
}

void TestPortMappingValues::mappingRecordRejects_data()
{
    QTest::addColumn<QString>("text");

    // Each row breaks one rule of the record's key=value form joined by '&'. fromText must give
    // nothing for every one of them.
    QTest::newRow("empty") << QString();
    QTest::newRow("unknown protocol")
        << QStringLiteral("via=pcp&port=7777&external-port=7777&router=192.0.2.1");
    QTest::newRow("no port") << QStringLiteral("via=natpmp&external-port=7777&router=192.0.2.1");
    // A game port of 0 is refused here just as GamePort refuses the text "0".
    QTest::newRow("bad port") << QStringLiteral(
        "via=natpmp&port=0&external-port=7777&router=192.0.2.1");
    QTest::newRow("external port over 65535")
        << QStringLiteral("via=natpmp&port=7777&external-port=70000&router=192.0.2.1");
    QTest::newRow("no router") << QStringLiteral("via=natpmp&port=7777&external-port=7777");
    QTest::newRow("router not an address")
        << QStringLiteral("via=natpmp&port=7777&external-port=7777&router=gateway");
    // A UPnP record must carry its description URL, because a removal over UPnP needs it.
    QTest::newRow("UPnP without its description")
        << QStringLiteral("via=upnp&port=7777&external-port=7777&router=192.0.2.1");
}

void TestPortMappingValues::mappingRecordRejects()
{
    QFETCH(QString, text);
    QVERIFY(!MappingRecordText::fromText(text));
}

using Reason = MethodFailure::Reason;
Q_DECLARE_METATYPE(Reason)
using Kind = MappingFailure::Kind;
Q_DECLARE_METATYPE(Kind)

void TestPortMappingValues::failureKind_data()
{
    // Each row gives the NAT-PMP reason, the UPnP reason, and the kind they must combine to. A
    // refusal or NotOffered from either method makes RouterRefused even when the other got no
    // answer. Silence or NoNetwork on both gives NoRouterAnswered. NotTried, for the method a
    // renewal skips, leaves the kind to the other method.
    QTest::addColumn<Reason>("natPmp");
    QTest::addColumn<Reason>("upnp");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("both silent") << Reason::NoAnswer << Reason::NoAnswer << Kind::NoRouterAnswered;
    QTest::newRow("no network") << Reason::NoNetwork << Reason::NoNetwork << Kind::NoRouterAnswered;
    QTest::newRow("both off") << Reason::NotOffered << Reason::NoAnswer << Kind::RouterRefused;
    QTest::newRow("UPnP refuses") << Reason::NoAnswer << Reason::Refused << Kind::RouterRefused;
    QTest::newRow("renewal over NAT-PMP refused")
        << Reason::Refused << Reason::NotTried << Kind::RouterRefused;
    QTest::newRow("renewal over UPnP silent")
        << Reason::NotTried << Reason::NoAnswer << Kind::NoRouterAnswered;
}

void TestPortMappingValues::failureKind()
{
    QFETCH(Reason, natPmp);
    QFETCH(Reason, upnp);
    QFETCH(Kind, kind);

    // The second value of each method's failure is 0 in every row, so only the reasons decide the
    // kind.
    const MappingFailure failure = MappingFailure::from({ natPmp, 0 }, { upnp, 0 });
    QCOMPARE(failure.kind, kind);
    // Besides the kind, from keeps each method's own reason unchanged.
    QCOMPARE(failure.natPmp.reason, natPmp);
    QCOMPARE(failure.upnp.reason, upnp);
}

QTEST_APPLESS_MAIN(TestPortMappingValues)
#include "tst_portmappingvalues.moc"
