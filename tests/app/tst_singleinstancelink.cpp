// A link handed from a later start to the running copy over the
// single-instance socket: it arrives whole (whatever characters it holds),
// after the request to come forward, and cut when it is longer than any link.

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/SingleInstance.h"

class TestSingleInstanceLink : public QObject
{
    Q_OBJECT

private slots:
    void linkArrives_data();
    void linkArrives();
};

void TestSingleInstanceLink::linkArrives_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("received");
    const QString plain = QStringLiteral("skarnelnet://join/203.0.113.7/17");
    QTest::newRow("link") << plain << plain;
    QTest::newRow("line break and a second command")
        << plain + "\nactivate\nopen x" << plain + "\nactivate\nopen x";
    QTest::newRow("percent signs and non-ASCII") << "skarnelnet://join/%41/ä€😀"
                                                 << "skarnelnet://join/%41/ä€😀";
    const QString longLink = "skarnelnet://join/" + QString(5000, u'1');
    QTest::newRow("over long") << longLink << longLink.left(SingleInstance::MaxLinkChars);
}

void TestSingleInstanceLink::linkArrives()
{
    QFETCH(QString, link);
    QFETCH(QString, received);
    const QString key = QStringLiteral("link-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(key);
    QVERIFY(running.isFirstInstance());
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    QSignalSpy linked(&running, &SingleInstance::linkReceived);
    connect(&running, &SingleInstance::linkReceived, this,
        [&activated] { QCOMPARE(activated.size(), 1); });

    SingleInstance later(key);
    QVERIFY(!later.isFirstInstance());
    QVERIFY(later.sendLink(link));
    QTRY_COMPARE(linked.size(), 1);
    QCOMPARE(linked.first().first().toString(), received);
    QCOMPARE(activated.size(), 1);
}

QTEST_GUILESS_MAIN(TestSingleInstanceLink)
#include "tst_singleinstancelink.moc"
