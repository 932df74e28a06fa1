/*
 * Checks the user-facing text that UserTexts::lobbyFailure builds for socket-kind lobby failures.
 * Each row gives an error code, the system detail the client passes, and the exact expected words.
 * Codes 10050, 10051, 10053 and 10065 get fixed sentences with an empty detail, while another code
 * (EACCES) must show the passed detail after the same "Socket Error # code" line.
 */
#include <cerrno>
#include <cstring>

#include <QTest>

#include "app/UserTexts.h"

// The words of the socket failures that no test can provoke on loopback.
class tst_UserTexts final : public QObject
{
    Q_OBJECT

private slots:
    void socketFailures_data();
    void socketFailures();
};

void tst_UserTexts::socketFailures_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail"); // the system's text, as the client passes it
    QTest::addColumn<QString>("words");
    QTest::newRow("network down") << 10050 << QString()
                                  << "Socket Error # 10050\r\nNetwork is down.";
    QTest::newRow("network unreachable")
        << 10051 << QString() << "Socket Error # 10051\r\nNetwork is unreachable.";
    QTest::newRow("aborted") << 10053 << QString()
                             << "Socket Error # 10053\r\nSoftware caused connection abort.";
    QTest::newRow("no route") << 10065 << QString() << "Socket Error # 10065\r\nNo route to host.";
    // The expected text is built from the platform's own strerror message, so the row holds
    // wherever the wording of that message differs.
    const QString denied = QString::fromUtf8(std::strerror(EACCES));
    QTest::newRow("other errno, with the system's text")
        << EACCES << denied << QStringLiteral("Socket Error # %1\r\n%2").arg(EACCES).arg(denied);
}

void tst_UserTexts::socketFailures()
{
    QFETCH(int, code);
    QFETCH(QString, detail);
    QFETCH(QString, words);
    QCOMPARE(UserTexts::lobbyFailure({ LobbyFailure::Kind::Socket, code, detail }), words);
}

QTEST_APPLESS_MAIN(tst_UserTexts)
#include "tst_usertexts.moc"
