/*
 * Data-driven checks of three argument builders: hostGameArguments, joinGameArguments and
 * quoteWindowsArgument. Each *_data slot adds named rows of inputs and the expected result, and
 * the matching slot fetches those columns and compares. The rows pin down that passwords and
 * addresses pass through byte for byte: no trimming, no shell escaping, and no dropping of empty
 * values. For quoting, only blanks, tabs, quotes and backslashes before a quote or before the
 * closing quote change the text.
 */
#include <QTest>

#include "play/GameArguments.h"
#include "play/WindowsCommandLine.h"

class GameArgumentsTest final : public QObject
{
    Q_OBJECT

private slots:
    void host_data();
    void host();
    void join_data();
    void join();
    void windowsQuoting_data();
    void windowsQuoting();
};

void GameArgumentsTest::host_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("expected");

    // Only a null password leaves out "-password="; even an all-blank one is passed as given.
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
    // An empty address still gives "-join=", so the game is always told to join.
    QTest::newRow("empty address") << QString() << QString() << QStringList { "-join=" };
    QTest::newRow("with password") << "10.0.0.7"
                                   << "pw" << QStringList { "-join=10.0.0.7", "-password=pw" };
    QTest::newRow("blank password") << "10.0.0.7"
                                    << " " << QStringList { "-join=10.0.0.7", "-password= " };
    QTest::newRow("address with blanks, quotes and semicolons")
        << "1.2.3.4; rm -rf \"x\" 'y'" << QString()
        << QStringList { "-join=1.2.3.4; rm -rf \"x\" 'y'" };
    // A password that looks like an option stays inside its "-password=" element and never becomes
    // an argument of its own.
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
// A Windows game splits its one command line itself; each argument must come
// back whole (the launch under Wine checks the round trip).
void GameArgumentsTest::windowsQuoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain") << "-host"
                           << "-host";
    // An empty argument becomes a pair of quotes; left bare, it would vanish from the command
    // line.
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("blank") << "-password=a b"
                           << "\"-password=a b\"";
    // The embedded quote is escaped with a backslash, and the whole argument is wrapped in quotes
    // because it holds a quote.
    QTest::newRow("quote") << "a\"b"
                           << "\"a\\\"b\"";
    // Two backslashes followed by a quote become four backslashes, plus one more that escapes the
    // quote: a, then five backslashes, then the quote, then b, all wrapped.
    QTest::newRow("backslashes before a quote are doubled") << "a\\\\\"b"
                                                            << "\"a\\\\\\\\\\\"b\"";
    // Without a blank or a quote, nothing is wrapped and backslashes are left as they are.
    QTest::newRow("backslashes elsewhere stay") << "C:\\game\\x.exe"
                                                << "C:\\game\\x.exe";
    // The trailing backslash is doubled so that it cannot escape the closing quote that wrapping
    // adds.
    QTest::newRow("trailing backslash inside quotes is doubled") << "a b\\"
                                                                 << "\"a b\\\\\"";
    QTest::newRow("tab") << "a\tb"
                         << "\"a\tb\"";
}

void GameArgumentsTest::windowsQuoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(quoteWindowsArgument(argument), quoted);
}

#include "tst_gamearguments.moc"
