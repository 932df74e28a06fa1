// The game list through the real window: clicks on Button1, on the grid's
// titles and on its cells, against the scripted lobby on 127.0.0.1.
#include "GameGrid.h"
#include "GameListModel.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

using F = GameListTable::Field;

// Three games whose columns sort into different orders: IP textually
// A C B, PING textually B A C, Game_ID numerically C B A, Password with ties.
const QByteArray GameA = "127.0.0.12 100 2/8 0 A<BR>";
const QByteArray GameB = "127.0.0.7 30 1/4 1 B<BR>";
const QByteArray GameC = "127.0.0.3 4 3/3 0 C<BR>";

// The window shown against the scripted lobby, with pings answered from a
// table that records the hosts it is asked for. The real ICMP probe runs only
// where a test asks for it, and then only to 127/8.
std::unique_ptr<HostPinger> tablePinger(QStringList *record)
{
    auto pinger = std::make_unique<TablePinger>();
    pinger->roundTrips = { { QStringLiteral("127.0.0.12"), 25 }, { QStringLiteral("127.0.0.7"), 100 } };
    pinger->record = record;
    return pinger;
}

class ListWindow final
{
public:
    explicit ListWindow(bool realProbe = false)
        : harness({}, std::nullopt, realProbe ? std::unique_ptr<HostPinger>() : tablePinger(&pinged))
    {
        harness.show();
        grid = window->findChild<GameGrid *>(QLatin1String(ObjectNames::GameGrid));
        lobby.clearRecords();
    }
    Q_DISABLE_COPY_MOVE(ListWindow)

    QLineEdit *edit(const char *name) const
    {
        return window->findChild<QLineEdit *>(QLatin1String(name));
    }

    void setList(const QByteArray &body, bool keepAlive = false)
    {
        lobby.setRoute(QStringLiteral("send_list.php"), ScriptedReply::ok(body, keepAlive));
    }

    void refresh() { harness.click(ObjectNames::RefreshButton); }

    void clickTitle(F field) const
    {
        QHeaderView *titles = grid->horizontalHeader();
        const QPoint center(titles->sectionViewportPosition(field) + titles->sectionSize(field) / 2,
            titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, center);
    }

    void clickCell(int row, F field, Qt::MouseButton button = Qt::LeftButton) const
    {
        const QModelIndex index = grid->model()->index(row, field);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), button, {}, grid->visualRect(index).center());
    }

    // One grid cell as it is shown.
    QString cell(int row, F field) const
    {
        return grid->model()->index(row, field).data().toString();
    }

    // Every row the grid shows, its cells joined by '|'.
    QStringList shownRows() const
    {
        QStringList rows;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < GameListTable::FieldCount; ++column)
                cells << cell(row, F(column));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The games in the order shown, by their one-letter descriptions.
    QString shownOrder() const
    {
        QStringList order;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            order << cell(row, F::Description);
        return order.join(QLatin1Char(' '));
    }

    // Declared before the harness, whose pinger records into it.
    QStringList pinged;
    WindowHarness harness;
    ScriptedLobby &lobby = harness.lobby;
    RecordingDialogs *const dialogs = harness.dialogs;
    std::unique_ptr<MainWindow> &window = harness.window;
    GameGrid *grid = nullptr;
};

} // namespace

class tst_GameListWindow final : public QObject
{
    Q_OBJECT

private slots:
    void refreshByClick();
    void realProbeOnLoopback();
    void titleClicksAndRemembrance_data();
    void titleClicksAndRemembrance();
    void failedRequestKeepsTheList_data();
    void failedRequestKeepsTheList();
    void invalidGameIdStopsTheRefresh();
    void clicksBeforeTheFirstRefresh_data();
    void clicksBeforeTheFirstRefresh();
    void rowClickFillsJoinFields_data();
    void rowClickFillsJoinFields();
    void largeList();
};

void tst_GameListWindow::refreshByClick()
{
    ListWindow w;
    // The lobby asks to keep the connection; the refresh must close it all the same.
    w.setList(GameA + GameB, true);
    w.edit(ObjectNames::JoinAddressEdit)->setText(QStringLiteral("typed address"));
    w.edit(ObjectNames::JoinPasswordEdit)->setText(QStringLiteral("secret"));

    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.lobby.targets(), QStringList { "/skarnel/send_list.php" });
    QCOMPARE(w.pinged, QStringList({ "127.0.0.12", "127.0.0.7" }));
    QCOMPARE(
        w.shownRows(), QStringList({ "127.0.0.12|25|100|2/8|No|A", "127.0.0.7|100|30|1/4|Yes|B" }));
    // The last game read is current; the join fields stay as they were.
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QCOMPARE(w.edit(ObjectNames::JoinAddressEdit)->text(), QStringLiteral("typed address"));
    QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->text(), QStringLiteral("secret"));

    // A kept connection would serve the second refresh; a closed one cannot.
    w.setList(GameC, true);
    w.refresh();
    QCOMPARE(w.shownRows(), QStringList { "127.0.0.3|Firewalled|4|3/3|No|C" });
    QCOMPARE(w.lobby.connections(), 2);
}

void tst_GameListWindow::realProbeOnLoopback()
{
    ListWindow w(true);
    w.setList("127.0.0.5 1 1/2 0 X<BR>127.0.0.6 2 1/2 0 Y<BR>");
    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList());
    const QString first = w.cell(0, F::PING);
    if (first == QLatin1String("No ping"))
        QSKIP("no ICMP socket can be opened here");
    static const QRegularExpression millis(QStringLiteral("^\\d+$"));
    QVERIFY2(millis.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(millis.match(w.cell(1, F::PING)).hasMatch(), qPrintable(w.cell(1, F::PING)));
}

void tst_GameListWindow::titleClicksAndRemembrance_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("sorted");
    QTest::addColumn<bool>("descending");
    // After a refresh whose reply lists C A B.
    QTest::addColumn<QString>("resorted");

    QTest::newRow("first click ascending") << QList<int> { F::IP } << "A C B" << false << "A C B";
    QTest::newRow("second click on the same column descending")
        << QList<int> { F::IP, F::IP } << "B C A" << true << "B C A";
    QTest::newRow("second click on another column descending")
        << QList<int> { F::IP, F::Game_ID } << "A B C" << true << "A B C";
    QTest::newRow("third click ascending, ping textual")
        << QList<int> { F::Game_ID, F::PING, F::PING } << "B A C" << false << "B A C";
    QTest::newRow("ties in reply order")
        << QList<int> { F::Password } << "A C B" << false << "C A B";
    QTest::newRow("ties reversed when descending")
        << QList<int> { F::Password, F::Password } << "B C A" << true << "B A C";
}

void tst_GameListWindow::titleClicksAndRemembrance()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, sorted);
    QFETCH(bool, descending);
    QFETCH(QString, resorted);

    ListWindow w;
    w.setList(GameA + GameB + GameC);
    w.refresh();
    QCOMPARE(w.shownOrder(), QStringLiteral("A B C"));
    w.clickCell(0, F::Players);
    for (int field : clicks)
        w.clickTitle(F(field));
    const QString fieldName = GameListTable::fieldName(F(clicks.last()));
    QCOMPARE(w.shownOrder(), sorted);
    // The clicked game stays current, in the column that was clicked.
    QCOMPARE(w.grid->currentIndex(),
        w.grid->model()->index(sorted.split(QLatin1Char(' ')).indexOf("A"), F::Players));
    QCOMPARE(w.window->gameListRefresh().sortField(), fieldName);
    QCOMPARE(w.window->gameListRefresh().sortDescending(), descending);

    w.setList(GameC + GameA + GameB);
    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), resorted);
    QCOMPARE(w.window->gameListRefresh().sortField(), fieldName);
    QCOMPARE(w.window->gameListRefresh().sortDescending(), descending);
    // B was read last, so it is current at its sorted place.
    QCOMPARE(w.grid->currentIndex(),
        w.grid->model()->index(resorted.split(QLatin1Char(' ')).indexOf("B"), F::Players));
    // Every row keeps the ping of its own host through the sorts.
    QCOMPARE(w.cell(resorted.split(QLatin1Char(' ')).indexOf("A"), F::PING), QStringLiteral("25"));
}

void tst_GameListWindow::failedRequestKeepsTheList_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("failure");

    QTest::newRow("missing page") << ScriptedReply::raw(
        "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                  << "HTTP/1.0 404 Not Found.";
    ScriptedReply reset;
    reset.reset = true;
    QTest::newRow("reset") << reset << "Socket Error # 10054\r\nConnection reset by peer.";
    QTest::newRow("closed before the status line")
        << ScriptedReply::raw({}) << "Connection Closed Gracefully.";
    // A hostile lobby: more records than the client takes in one reply.
    const QByteArray record = "127.0.0.1 1 1/2 0 flood<BR>";
    QByteArray flood;
    flood.reserve(LobbyClient::MaxReplyBytes + record.size());
    while (flood.size() <= LobbyClient::MaxReplyBytes)
        flood += record;
    QTest::newRow("reply over the size limit")
        << ScriptedReply::ok(flood) << "The lobby's reply is too large (over 8 MiB).";
}

void tst_GameListWindow::failedRequestKeepsTheList()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, failure);

    ListWindow w;
    w.setList(GameA + GameB + GameC);
    w.refresh();
    w.clickTitle(F::IP);
    const QStringList before = w.shownRows();
    w.pinged.clear();

    w.lobby.setRoute(QStringLiteral("send_list.php"), reply);
    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList { failure });
    QCOMPARE(w.shownRows(), before);
    QCOMPARE(w.pinged, QStringList());
    QCOMPARE(w.window->gameListRefresh().sortField(), QStringLiteral("IP"));
    QCOMPARE(w.window->gameListRefresh().sortDescending(), false);

    // The window goes on working with the next reply.
    w.dialogs->failures.clear();
    w.setList(GameB);
    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), QStringLiteral("B"));
}

void tst_GameListWindow::invalidGameIdStopsTheRefresh()
{
    ListWindow w;
    w.setList(GameA + GameB);
    w.refresh();
    w.clickTitle(F::IP);
    w.clickTitle(F::IP); // descending by IP: a re-applied sort would put 127.0.0.9 first
    w.pinged.clear();

    w.setList("127.0.0.3 5 1/2 0 first<BR>127.0.0.9 abc 2/8 1 second<BR>" + GameA);
    w.refresh();
    QCOMPARE(w.dialogs->failures,
        QStringList { "'abc' is not a valid integer value for field 'Game_ID'" });
    // The stored row stays, the half-filled one shows its address and ping,
    // and the rows stand in reply order.
    QCOMPARE(w.pinged, QStringList({ "127.0.0.3", "127.0.0.9" }));
    QCOMPARE(w.shownRows(),
        QStringList({ "127.0.0.3|Firewalled|5|1/2|No|first", "127.0.0.9|Firewalled||||" }));
    QCOMPARE(w.window->gameListRefresh().sortField(), QStringLiteral("IP"));
    QCOMPARE(w.window->gameListRefresh().sortDescending(), true);

    // The next refresh discards all of it and sorts again.
    w.dialogs->failures.clear();
    w.setList(GameC + GameA + GameB);
    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), QStringLiteral("B C A"));
}

void tst_GameListWindow::clicksBeforeTheFirstRefresh_data()
{
    QTest::addColumn<int>("title"); // -1: a click on the empty row
    QTest::addColumn<QString>("failure");

    QTest::newRow("empty row") << -1 << "JvMemoryData1: Field 'IP' not found.";
    QTest::newRow("IP title") << int(F::IP) << "JvMemoryData1: Field 'IP' not found.";
    QTest::newRow("Players title")
        << int(F::Players) << "JvMemoryData1: Field 'Players' not found.";
}

void tst_GameListWindow::clicksBeforeTheFirstRefresh()
{
    QFETCH(int, title);
    QFETCH(QString, failure);

    ListWindow w;
    w.edit(ObjectNames::JoinAddressEdit)->setText(QStringLiteral("10.1.1.1"));
    w.edit(ObjectNames::GameIdEdit)->setText(QStringLiteral("9"));
    w.edit(ObjectNames::JoinPasswordEdit)->setText(QStringLiteral("pw"));
    if (title < 0)
        w.clickCell(0, F::PING);
    else
        w.clickTitle(F(title));

    QCOMPARE(w.dialogs->failures, QStringList { failure });
    QCOMPARE(w.edit(ObjectNames::JoinAddressEdit)->text(), QStringLiteral("10.1.1.1"));
    QCOMPARE(w.edit(ObjectNames::GameIdEdit)->text(), QStringLiteral("9"));
    QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->text(), QStringLiteral("pw"));
    // A title click has reversed the direction before it failed.
    QCOMPARE(w.window->gameListRefresh().sortDescending(), title < 0);
    QCOMPARE(w.window->gameListRefresh().sortField(), QString());
    QCOMPARE(w.shownRows(), QStringList { "|||||" });

    // The first refresh opens the table; the next title click goes the other way.
    w.dialogs->failures.clear();
    w.setList(GameA + GameB + GameC);
    w.refresh();
    w.clickTitle(F::IP);
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), title < 0 ? QStringLiteral("A C B") : QStringLiteral("B C A"));
}

void tst_GameListWindow::rowClickFillsJoinFields_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("edits"); // Edit2, Edit5, Edit6 afterwards
    QTest::addColumn<bool>("passwordFocus");

    const QByteArray list = "127.0.0.5 0042 1/4 1 Locked<BR>127.0.0.6 +17 2/8 0 Open<BR>"
                            "127.0.0.8 -0 1/2 01 Zero flag<BR>";
    const int left = Qt::LeftButton;
    QTest::newRow("password") << list << 0 << left
                              << QStringList { "127.0.0.5", "42", "Give password!" } << true;
    QTest::newRow("no password") << list << 1 << left << QStringList { "127.0.0.6", "17", "" }
                                 << false;
    QTest::newRow("flag with a leading zero")
        << list << 2 << left << QStringList { "127.0.0.8", "0", "" } << false;
    QTest::newRow("right button") << list << 0 << int(Qt::RightButton)
                                  << QStringList { "old ip", "old id", "old pw" } << false;
    QTest::newRow("empty row of an empty list")
        << QByteArray() << 0 << left << QStringList { "", "", "" } << false;
    QTest::newRow("row without an id") << QByteArray("127.0.0.9  5/5 1 x<BR>") << 0 << left
                                       << QStringList { "127.0.0.9", "", "Give password!" } << true;
}

void tst_GameListWindow::rowClickFillsJoinFields()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(QStringList, edits);
    QFETCH(bool, passwordFocus);

    ListWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.setList(reply);
    w.refresh();
    w.edit(ObjectNames::JoinAddressEdit)->setText(QStringLiteral("old ip"));
    w.edit(ObjectNames::GameIdEdit)->setText(QStringLiteral("old id"));
    w.edit(ObjectNames::JoinPasswordEdit)->setText(QStringLiteral("old pw"));
    w.window->findChild<QWidget *>(QLatin1String(ObjectNames::RefreshButton))->setFocus();

    w.clickCell(row, F::Players, Qt::MouseButton(button));
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(
        QStringList({ w.edit(ObjectNames::JoinAddressEdit)->text(), w.edit(ObjectNames::GameIdEdit)->text(), w.edit(ObjectNames::JoinPasswordEdit)->text() }),
        edits);
    if (passwordFocus) {
        QTRY_COMPARE(QApplication::focusWidget(), w.edit(ObjectNames::JoinPasswordEdit));
        // Typing replaces the prompt.
        QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->selectedText(), QStringLiteral("Give password!"));
        QTest::keyClicks(w.edit(ObjectNames::JoinPasswordEdit), QStringLiteral("pw"));
        QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->text(), QStringLiteral("pw"));
    } else if (button == Qt::LeftButton) {
        QCOMPARE(QApplication::focusWidget(), w.grid);
        QCOMPARE(w.grid->currentIndex().row(), row);
    } else {
        // Another button does not even move the current row.
        QCOMPARE(w.grid->currentIndex().row(), w.grid->model()->rowCount() - 1);
    }
}

void tst_GameListWindow::largeList()
{
    constexpr int Games = 20000;
    QByteArray reply;
    for (int i = 0; i < Games; ++i)
        reply += QStringLiteral("127.0.%1.%2 %3 1/8 %4 Game %3<BR>")
                     .arg(i / 250)
                     .arg(i % 250 + 1)
                     .arg(i + 1)
                     .arg(i % 2)
                     .toLatin1();
    ListWindow w;
    w.setList(reply);
    w.refresh();
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.grid->model()->rowCount(), Games);
    QCOMPARE(w.pinged.size(), Games);
    const QStringList rows = w.shownRows();
    QCOMPARE(rows.first(), QStringLiteral("127.0.0.1|Firewalled|1|1/8|No|Game 1"));
    QCOMPARE(rows.last(), QStringLiteral("127.0.79.250|Firewalled|20000|1/8|Yes|Game 20000"));

    // The last game is current and in view, so a click on it needs no scrolling.
    const QModelIndex last = w.grid->currentIndex();
    QCOMPARE(last.row(), Games - 1);
    QVERIFY(w.grid->viewport()->rect().contains(w.grid->visualRect(last).center()));
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->visualRect(last).center());
    QCOMPARE(w.edit(ObjectNames::GameIdEdit)->text(), QStringLiteral("20000"));

    // Sorted by id descending, the newest game comes first.
    w.clickTitle(F::Game_ID);
    w.clickTitle(F::Game_ID);
    QCOMPARE(w.cell(0, F::Game_ID), QStringLiteral("20000"));
    QCOMPARE(w.cell(Games - 1, F::Game_ID), QStringLiteral("1"));
    // The clicked game went along and is still in view.
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QVERIFY(
        w.grid->viewport()->rect().contains(w.grid->visualRect(w.grid->currentIndex()).center()));
}

QTEST_MAIN(tst_GameListWindow)
#include "tst_gamelistwindow.moc"
