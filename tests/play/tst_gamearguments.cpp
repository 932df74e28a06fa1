#include "GameArguments.h"

#include <QTest>

class GameArgumentsTest final : public QObject
{
    Q_OBJECT

private slots:
    void host_data();
    void host();
    void join_data();
    void join();
};

void GameArgumentsTest::host_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no password") << QString() << QStringList { "-host" };
    QTest::newRow("password with blanks")
        << " my secret " << QStringList { "-host", "-password= my secret " };
    QTest::newRow("blanks only count as given") << "  " << QStringList { "-host", "-password=  " };
    QTest::newRow("shell characters stay inside")
        << "a\"b';c $(x)" << QStringList { "-host", "-password=a\"b';c $(x)" };
}

void GameArgumentsTest::host()
{
    QFETCH(QString, password);
    QFETCH(QStringList, expected);
    QCOMPARE(hostGameArguments(password), expected);
}

void GameArgumentsTest::join_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("address only") << "10.0.0.7" << QString() << QStringList { "-join=10.0.0.7" };
    QTest::newRow("empty address") << QString() << QString() << QStringList { "-join=" };
    QTest::newRow("with password") << "10.0.0.7"
                                   << "pw" << QStringList { "-join=10.0.0.7", "-password=pw" };
    QTest::newRow("blank password") << "10.0.0.7"
                                    << " " << QStringList { "-join=10.0.0.7", "-password= " };
    QTest::newRow("address with blanks, quotes and semicolons")
        << "1.2.3.4; rm -rf \"x\" 'y'" << QString()
        << QStringList { "-join=1.2.3.4; rm -rf \"x\" 'y'" };
    QTest::newRow("password after an empty address")
        << QString() << "-host" << QStringList { "-join=", "-password=-host" };
}

void GameArgumentsTest::join()
{
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(QStringList, expected);
    QCOMPARE(joinGameArguments(address, password), expected);
}

QTEST_GUILESS_MAIN(GameArgumentsTest)
#include "tst_gamearguments.moc"
