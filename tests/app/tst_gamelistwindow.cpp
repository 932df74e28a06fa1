// The game list through the real window: the refresh, the grid's titles, cells
// and keys, the filter and the remembered view, against the scripted lobby on
// 127.0.0.1 and the stand-in game.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/GameGrid.h"
#include "app/SettingsLocation.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListReply.h"
#include "gamelist/GameListSortFilterModel.h"
#include "tests/support/TestGame.h"
#include "tests/support/WindowHarness.h"

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

using F = GameListModel::Column;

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
    pinger->roundTrips
        = { { QStringLiteral("127.0.0.12"), 25 }, { QStringLiteral("127.0.0.7"), 100 } };
    pinger->record = record;
    return pinger;
}

class ListWindow final
{
public:
    explicit ListWindow(bool realProbe = false)
        : harness(
            {}, std::nullopt, realProbe ? std::unique_ptr<HostPinger>() : tablePinger(&pinged))
    {
        const bool shown = harness.show();
        grid = window->findChild<GameGrid *>(QLatin1String(ObjectNames::GameGrid));
        lobby.clearRecords();
        QVERIFY2(shown, "the window was not shown within 10 s");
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

    [[nodiscard]] bool refresh() { return harness.click(ObjectNames::RefreshButton); }

    template <typename Widget> Widget *control(const char *name) const
    {
        return harness.control<Widget>(name);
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
            for (int column = 0; column < GameListModel::ColumnCount; ++column)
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

    GameListSortFilterModel &games() const { return window->shownGames(); }

    // The join fields: address, game id, password, and the password's placeholder.
    QStringList joinFields() const
    {
        return { edit(ObjectNames::JoinAddressEdit)->text(), edit(ObjectNames::GameIdEdit)->text(),
            edit(ObjectNames::JoinPasswordEdit)->text(),
            edit(ObjectNames::JoinPasswordEdit)->placeholderText() };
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
    void init();
    void refreshByClick();
    void realProbeOnLoopback();
    void titleClicksAndRemembrance_data();
    void titleClicksAndRemembrance();
    void titleClickBeforeTheFirstRefresh();
    void failedRequestKeepsTheList_data();
    void failedRequestKeepsTheList();
    void invalidGameIdStopsTheRefresh();
    void currentRowAfterARefresh();
    void rowClickAgainKeepsOnlyANeededPassword_data();
    void rowClickAgainKeepsOnlyANeededPassword();
    void rowClickFillsJoinFields_data();
    void rowClickFillsJoinFields();
    void arrowsMoveTheJoinFields();
    void filter();
    void viewRememberedAcrossRestart();
    void joinFromTheList_data();
    void joinFromTheList();
    void largeList();
    void listOfOnlyRecordMarks();
    void screenshotOfAFilteredList();
};

void tst_GameListWindow::init()
{
    // Each test starts from a store without a remembered view.
    QSettings store = openSettingsStore();
    store.clear();
    store.sync();
}

void tst_GameListWindow::refreshByClick()
{
    ListWindow w;
    // The lobby asks to keep the connection; the refresh must close it all the same.
    w.setList(GameA + GameB, true);
    w.edit(ObjectNames::JoinAddressEdit)->setText(QStringLiteral("typed address"));
    w.edit(ObjectNames::JoinPasswordEdit)->setText(QStringLiteral("secret"));

    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.lobby.targets(), QStringList { "/skarnel/send_list.php" });
    QCOMPARE(w.pinged, QStringList({ "127.0.0.12", "127.0.0.7" }));
    QCOMPARE(
        w.shownRows(), QStringList({ "127.0.0.12|25|100|2/8|No|A", "127.0.0.7|100|30|1/4|Yes|B" }));
    // The join fields stay as they were.
    QCOMPARE(w.edit(ObjectNames::JoinAddressEdit)->text(), QStringLiteral("typed address"));
    QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->text(), QStringLiteral("secret"));

    // A kept connection would serve the second refresh; a closed one cannot.
    w.setList(GameC, true);
    QVERIFY(w.refresh());
    QCOMPARE(w.shownRows(), QStringList { "127.0.0.3|Firewalled|4|3/3|No|C" });
    QCOMPARE(w.lobby.connections(), 2);
}

void tst_GameListWindow::realProbeOnLoopback()
{
    ListWindow w(true);
    w.setList("127.0.0.5 1 1/2 0 X<BR>127.0.0.6 2 1/2 0 Y<BR>");
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    const QString first = w.cell(0, F::Ping);
    if (first == QLatin1String("No ping"))
        QSKIP("no ICMP socket can be opened here");
    static const QRegularExpression millis(QStringLiteral("^\\d+$"));
    QVERIFY2(millis.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(millis.match(w.cell(1, F::Ping)).hasMatch(), qPrintable(w.cell(1, F::Ping)));
}

void tst_GameListWindow::titleClicksAndRemembrance_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("sorted");
    QTest::addColumn<bool>("descending");
    // After a refresh whose reply lists C A B.
    QTest::addColumn<QString>("resorted");

    QTest::newRow("first click ascending")
        << QList<int> { F::Address } << "A C B" << false << "A C B";
    QTest::newRow("second click on the same column descending")
        << QList<int> { F::Address, F::Address } << "B C A" << true << "B C A";
    QTest::newRow("second click on another column descending")
        << QList<int> { F::Address, F::GameId } << "A B C" << true << "A B C";
    QTest::newRow("third click ascending, ping textual")
        << QList<int> { F::GameId, F::Ping, F::Ping } << "B A C" << false << "B A C";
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
    QVERIFY(w.refresh());
    QCOMPARE(w.shownOrder(), QStringLiteral("A B C"));
    w.clickCell(0, F::Players);
    for (int field : clicks)
        w.harness.clickTitle(F(field));
    QCOMPARE(w.shownOrder(), sorted);
    // The clicked game stays current, in the column that was clicked.
    QCOMPARE(w.grid->currentIndex(),
        w.grid->model()->index(sorted.split(QLatin1Char(' ')).indexOf("A"), F::Players));
    QCOMPARE(w.games().sortColumn(), clicks.last());
    QCOMPARE(w.games().sortDescending(), descending);

    w.setList(GameC + GameA + GameB);
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), resorted);
    QCOMPARE(w.games().sortColumn(), clicks.last());
    QCOMPARE(w.games().sortDescending(), descending);
    // The clicked game is found again by its id, at its new place.
    const int rowOfA = int(resorted.split(QLatin1Char(' ')).indexOf("A"));
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(rowOfA, F::Players));
    // Every row keeps the ping of its own host through the sorts.
    QCOMPARE(w.cell(rowOfA, F::Ping), QStringLiteral("25"));
}

void tst_GameListWindow::titleClickBeforeTheFirstRefresh()
{
    ListWindow w;
    w.harness.clickTitle(F::Address);
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownRows(), QStringList());
    w.setList(GameA + GameB + GameC);
    QVERIFY(w.refresh());
    QCOMPARE(w.shownOrder(), QStringLiteral("A C B"));
    w.harness.clickTitle(F::Address);
    QCOMPARE(w.shownOrder(), QStringLiteral("B C A"));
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
    QVERIFY(w.refresh());
    w.harness.clickTitle(F::Address);
    const QStringList before = w.shownRows();
    w.pinged.clear();

    w.lobby.setRoute(QStringLiteral("send_list.php"), reply);
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList { failure });
    QCOMPARE(w.shownRows(), before);
    QCOMPARE(w.pinged, QStringList());
    QCOMPARE(w.games().sortColumn(), int(F::Address));
    QCOMPARE(w.games().sortDescending(), false);

    // The window goes on working with the next reply.
    w.dialogs->failures.clear();
    w.setList(GameB);
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), QStringLiteral("B"));
}

void tst_GameListWindow::invalidGameIdStopsTheRefresh()
{
    ListWindow w;
    w.setList(GameA + GameB);
    QVERIFY(w.refresh());
    w.harness.clickTitle(F::Address);
    w.harness.clickTitle(F::Address); // descending by IP
    w.pinged.clear();

    w.setList("127.0.0.3 5 1/2 0 first<BR>127.0.0.9 abc 2/8 1 second<BR>" + GameA);
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures,
        QStringList { "'abc' is not a valid integer value for field 'Game_ID'" });
    // The row read stays, and the failed one shows its address and ping, as
    // the last row and current: the list stands as read, unsorted.
    QCOMPARE(w.pinged, QStringList({ "127.0.0.3", "127.0.0.9" }));
    QCOMPARE(w.shownRows(),
        QStringList({ "127.0.0.3|Firewalled|5|1/2|No|first", "127.0.0.9|Firewalled|||No|" }));
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QCOMPARE(w.games().sortDescending(), true);

    // The next refresh discards all of it.
    w.dialogs->failures.clear();
    w.setList(GameC + GameA + GameB);
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.shownOrder(), QStringLiteral("B C A"));
}

// After a refresh the current row is the last game read, at its sorted place;
// a game the player picked stays current while it is still listed.
void tst_GameListWindow::currentRowAfterARefresh()
{
    ListWindow w;
    w.setList(GameA + GameB + GameC);
    QVERIFY(w.refresh());
    QCOMPARE(w.grid->currentIndex().row(), 2);
    // Sorted by IP ascending (A C B), C stands in the middle.
    w.harness.clickTitle(F::Address);
    QVERIFY(w.refresh());
    QCOMPARE(w.shownOrder(), QStringLiteral("A C B"));
    QCOMPARE(w.grid->currentIndex().row(), 1);
    // The refresh leaves the join fields alone.
    QCOMPARE(w.joinFields(), QStringList({ "", "", "", "" }));

    w.clickCell(2, F::Players); // B
    QVERIFY(w.refresh());
    QCOMPARE(w.grid->currentIndex().row(), 2);
    w.setList(GameC + GameA);
    QVERIFY(w.refresh());
    QCOMPARE(w.shownOrder(), QStringLiteral("A C"));
    QCOMPARE(w.grid->currentIndex().row(), 0);
}

void tst_GameListWindow::rowClickFillsJoinFields_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("fields"); // address, id, password, its placeholder
    QTest::addColumn<bool>("passwordFocus");

    const int left = Qt::LeftButton;
    QTest::newRow("password") << 0 << left
                              << QStringList { "127.0.0.5", "42", "", "Give password!" } << true;
    QTest::newRow("no password") << 1 << left << QStringList { "127.0.0.6", "17", "", "" } << false;
    QTest::newRow("flag with a leading zero")
        << 2 << left << QStringList { "127.0.0.8", "0", "", "" } << false;
    QTest::newRow("row without an id")
        << 3 << left << QStringList { "127.0.0.9", "", "", "Give password!" } << true;
    QTest::newRow("right button") << 0 << int(Qt::RightButton)
                                  << QStringList { "old ip", "old id", "old pw", "" } << false;
}

void tst_GameListWindow::rowClickFillsJoinFields()
{
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(QStringList, fields);
    QFETCH(bool, passwordFocus);

    ListWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.setList("127.0.0.5 0042 1/4 1 Locked<BR>127.0.0.6 +17 2/8 0 Open<BR>"
              "127.0.0.8 -0 1/2 01 Zero flag<BR>127.0.0.9  5/5 1 x<BR>");
    QVERIFY(w.refresh());
    w.edit(ObjectNames::JoinAddressEdit)->setText(QStringLiteral("old ip"));
    w.edit(ObjectNames::GameIdEdit)->setText(QStringLiteral("old id"));
    w.edit(ObjectNames::JoinPasswordEdit)->setText(QStringLiteral("old pw"));
    w.window->findChild<QWidget *>(QLatin1String(ObjectNames::RefreshButton))->setFocus();

    w.clickCell(row, F::Players, Qt::MouseButton(button));
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.joinFields(), fields);
    if (passwordFocus) {
        QTRY_COMPARE(QApplication::focusWidget(), w.edit(ObjectNames::JoinPasswordEdit));
        QTest::keyClicks(w.edit(ObjectNames::JoinPasswordEdit), QStringLiteral("pw"));
        QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->text(), QStringLiteral("pw"));
    } else if (button == Qt::LeftButton) {
        QCOMPARE(QApplication::focusWidget(), w.grid);
        QCOMPARE(w.grid->currentIndex().row(), row);
    }
}

// A password typed for a game without one goes when its row is clicked
// again; one typed for a game that needs it stays.
void tst_GameListWindow::rowClickAgainKeepsOnlyANeededPassword_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("password");
    QTest::newRow("no password needed") << 1 << "";
    QTest::newRow("password needed") << 0 << "typed";
}

void tst_GameListWindow::rowClickAgainKeepsOnlyANeededPassword()
{
    QFETCH(int, row);
    QFETCH(QString, password);
    ListWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.setList("127.0.0.5 42 1/4 1 Locked<BR>127.0.0.6 17 2/8 0 Open<BR>");
    QVERIFY(w.refresh());
    w.clickCell(row, F::Players);
    w.edit(ObjectNames::JoinPasswordEdit)->setText(QStringLiteral("typed"));
    w.clickCell(row, F::Players);
    QCOMPARE(w.edit(ObjectNames::JoinPasswordEdit)->text(), password);
}

void tst_GameListWindow::arrowsMoveTheJoinFields()
{
    ListWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.setList(GameA + GameB + GameC);
    QVERIFY(w.refresh());
    // Tab from the address chooser, last of the left side, reaches the list.
    w.control<QWidget>(ObjectNames::HostAddressCombo)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.grid);

    w.clickCell(0, F::Players);
    QTest::keyClick(w.grid, Qt::Key_Down);
    // The fields follow as a click would; the focus stays in the list, so
    // the arrows go on working, also past a game with a password.
    QCOMPARE(w.joinFields(), QStringList({ "127.0.0.7", "30", "", "Give password!" }));
    QCOMPARE(QApplication::focusWidget(), w.grid);
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(w.joinFields(), QStringList({ "127.0.0.3", "4", "", "" }));
}

void tst_GameListWindow::filter()
{
    ListWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.setList(GameA + GameB + GameC + "127.0.0.20 5 1/8 0 Friday night match<BR>");
    QVERIFY(w.refresh());
    auto *filter = w.edit(ObjectNames::FilterEdit);
    auto *passworded = w.control<QCheckBox>(ObjectNames::HidePasswordedBox);
    auto *unreachable = w.control<QCheckBox>(ObjectNames::HideUnreachableBox);
    QCOMPARE(filter->placeholderText(), QStringLiteral("Filter games"));

    // Ctrl+F from anywhere in the window; the list narrows as the player types.
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), filter);
    QTest::keyClicks(filter, QStringLiteral("FRI"));
    QCOMPARE(w.shownOrder(), QStringLiteral("Friday night match"));
    filter->selectAll();
    QTest::keyClicks(filter, QStringLiteral("127.0.0.1"));
    QCOMPARE(w.shownOrder(), QStringLiteral("A")); // by address: 127.0.0.12
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QCOMPARE(w.shownOrder(), QStringLiteral("A B C Friday night match"));

    // The boxes, each and together; 127.0.0.3 and .20 give no reply.
    passworded->click();
    QCOMPARE(w.shownOrder(), QStringLiteral("A C Friday night match"));
    unreachable->click();
    QCOMPARE(w.shownOrder(), QStringLiteral("A"));
    passworded->click();
    QCOMPARE(w.shownOrder(), QStringLiteral("A B"));

    // A refresh keeps the filter: the new list comes filtered.
    QTest::keyClicks(filter, QStringLiteral("b"));
    QCOMPARE(w.shownOrder(), QStringLiteral("B"));
    w.setList(GameC + GameB + "127.0.0.7 31 1/4 0 Bis<BR>");
    QVERIFY(w.refresh());
    QCOMPARE(filter->text(), QStringLiteral("b"));
    QCOMPARE(w.shownOrder(), QStringLiteral("B Bis"));
    QCOMPARE(w.dialogs->failures, QStringList());
}

void tst_GameListWindow::viewRememberedAcrossRestart()
{
    {
        ListWindow w;
        w.setList(GameA + GameB + GameC);
        QVERIFY(w.refresh());
        w.edit(ObjectNames::FilterEdit)->setText(QStringLiteral("127"));
        w.control<QCheckBox>(ObjectNames::HideUnreachableBox)->setChecked(true);
        w.harness.clickTitle(F::Ping);
        w.harness.clickTitle(F::Ping); // descending
        QHeaderView *titles = w.grid->horizontalHeader();
        titles->resizeSection(F::Description, 222);
        titles->moveSection(titles->visualIndex(F::Players), 0);
        QVERIFY(w.window->close());
    }
    ListWindow w;
    QCOMPARE(w.edit(ObjectNames::FilterEdit)->text(), QStringLiteral("127"));
    QVERIFY(w.control<QCheckBox>(ObjectNames::HideUnreachableBox)->isChecked());
    QVERIFY(!w.control<QCheckBox>(ObjectNames::HidePasswordedBox)->isChecked());
    QCOMPARE(w.games().sortColumn(), int(F::Ping));
    QVERIFY(w.games().sortDescending());
    QHeaderView *titles = w.grid->horizontalHeader();
    QCOMPARE(titles->sectionSize(F::Description), 222);
    QCOMPARE(titles->visualIndex(F::Players), 0);

    w.setList(GameA + GameB + GameC);
    QVERIFY(w.refresh());
    QCOMPARE(w.shownOrder(), QStringLiteral("A B")); // C gives no reply; "25" after "100"
    // The next title click goes the other way.
    w.harness.clickTitle(F::Ping);
    QCOMPARE(w.shownOrder(), QStringLiteral("B A"));
}

// How a player picks the game that needs a password and starts the join.
enum class JoinGesture
{
    DoubleClick,
    ClickThenEnterInGrid, // typed password into the edit, then back to the grid
    ArrowKeysThenEnter,
    ClickThenEnterWhereFocused, // the focus stays where the click put it
};
Q_DECLARE_METATYPE(JoinGesture)

void tst_GameListWindow::joinFromTheList_data()
{
    QTest::addColumn<JoinGesture>("gesture");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QStringList>("arguments");

    const QStringList noPassword { "-join=127.0.0.1" };
    const QStringList withPassword { "-join=127.0.0.1", "-password=pw" };
    // The mended fault: the prompt is never sent as the password.
    QTest::newRow("double-click, prompt left")
        << JoinGesture::DoubleClick << QString() << noPassword;
    QTest::newRow("Enter in the grid, prompt left")
        << JoinGesture::ClickThenEnterInGrid << QString() << noPassword;
    QTest::newRow("Enter in the grid after typing the password")
        << JoinGesture::ClickThenEnterInGrid << "pw" << withPassword;
    // Enter on a row joins that game, with the password typed so far or none;
    // the focus does not wander into the edit.
    QTest::newRow("arrow keys") << JoinGesture::ArrowKeysThenEnter << QString() << noPassword;
    QTest::newRow("clicked") << JoinGesture::ClickThenEnterWhereFocused << QString() << noPassword;
    QTest::newRow("clicked, password typed")
        << JoinGesture::ClickThenEnterWhereFocused << "pw" << withPassword;
}

void tst_GameListWindow::joinFromTheList()
{
    QFETCH(JoinGesture, gesture);
    QFETCH(QString, typedPassword);
    QFETCH(QStringList, arguments);

    TestGame game;
    ListWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.lobby.setRouteBody(QStringLiteral("check_game.php"), "OK");
    w.lobby.setRouteBody(QStringLiteral("stop_playing.php"), "");
    w.edit(ObjectNames::GamePathEdit)->setText(TestGame::path());
    w.setList("127.0.0.3 4 3/3 0 C<BR>127.0.0.1 9 1/4 1 Locked<BR>");
    QVERIFY(w.refresh());
    w.lobby.clearRecords();

    const QPoint locked = w.grid->visualRect(w.grid->model()->index(1, F::Description)).center();
    switch (gesture) {
    case JoinGesture::DoubleClick:
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, locked);
        QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, locked);
        break;
    case JoinGesture::ClickThenEnterInGrid:
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, locked);
        if (!typedPassword.isEmpty())
            QTest::keyClicks(w.edit(ObjectNames::JoinPasswordEdit), typedPassword);
        w.grid->setFocus();
        QTest::keyClick(w.grid, Qt::Key_Return);
        break;
    case JoinGesture::ArrowKeysThenEnter:
    case JoinGesture::ClickThenEnterWhereFocused:
        if (gesture == JoinGesture::ArrowKeysThenEnter) {
            w.clickCell(0, F::Description);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        } else {
            w.clickCell(1, F::Description);
        }
        if (!typedPassword.isEmpty())
            QTest::keyClicks(QApplication::focusWidget(), typedPassword);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    }
    QVERIFY(w.harness.waitIdle());
    QCOMPARE(w.dialogs->notices, QStringList());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.lobby.targets().value(0), QStringLiteral("/skarnel/check_game.php?game_id=9"));
    QCOMPARE(w.joinFields().mid(0, 2), QStringList({ "127.0.0.1", "9" }));
    QTRY_VERIFY_WITH_TIMEOUT(game.started(), 10000);
    QCOMPARE(game.arguments(), arguments);
    game.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->joinSession().isWatchingGame(), 10000);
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
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.grid->model()->rowCount(), Games);
    QCOMPARE(w.pinged.size(), Games);
    const QStringList rows = w.shownRows();
    QCOMPARE(rows.first(), QStringLiteral("127.0.0.1|Firewalled|1|1/8|No|Game 1"));
    QCOMPARE(rows.last(), QStringLiteral("127.0.79.250|Firewalled|20000|1/8|Yes|Game 20000"));

    w.clickCell(0, F::Players);
    QCOMPARE(w.edit(ObjectNames::GameIdEdit)->text(), QStringLiteral("1"));
    // Sorted by id descending, the newest game comes first; the clicked game
    // went along to the end and is still in view.
    w.harness.clickTitle(F::GameId);
    w.harness.clickTitle(F::GameId);
    QCOMPARE(w.cell(0, F::GameId), QStringLiteral("20000"));
    QCOMPARE(w.cell(Games - 1, F::GameId), QStringLiteral("1"));
    QCOMPARE(w.grid->currentIndex().row(), Games - 1);
    QVERIFY(
        w.grid->viewport()->rect().contains(w.grid->visualRect(w.grid->currentIndex()).center()));

    // Filtered to a few, then back: the game is found again.
    w.edit(ObjectNames::FilterEdit)->setText(QStringLiteral("Game 1999"));
    QCOMPARE(w.grid->model()->rowCount(), 11);
    w.edit(ObjectNames::FilterEdit)->clear();
    QCOMPARE(w.grid->currentIndex().row(), Games - 1);
}

// A reply of nothing but record marks gives the capped list, and the status
// line says that games were dropped until a refresh brings a whole list.
void tst_GameListWindow::listOfOnlyRecordMarks()
{
    ListWindow w;
    w.setList(QByteArray("<BR>").repeated(2'000'000));
    QVERIFY(w.refresh());
    QCOMPARE(w.dialogs->failures, QStringList());
    QCOMPARE(w.grid->model()->rowCount(), int(GameListReply::MaxRows));
    QCOMPARE(w.pinged.size(), int(GameListReply::MaxRows));
    QLabel *status = w.control<QLabel>(ObjectNames::StatusLine);
    QCOMPARE(
        status->text(), QStringLiteral("Only the first 20000 of the lobby's games are shown."));

    w.setList(GameA + GameB);
    QVERIFY(w.refresh());
    QCOMPARE(w.grid->model()->rowCount(), 2);
    QCOMPARE(status->text(), QString());
}

// For a look by eye under a real display server:
// SKARNEL_SCREENSHOT=list.png xvfb-run tst_gamelistwindow -platform xcb screenshotOfAFilteredList
void tst_GameListWindow::screenshotOfAFilteredList()
{
    const QString path = qEnvironmentVariable("SKARNEL_SCREENSHOT");
    if (path.isEmpty())
        QSKIP("SKARNEL_SCREENSHOT names no file");
    QByteArray reply;
    const char *kinds[] = { "Friday night deathmatch", "Coop campaign, newbies welcome",
        "Friday clan war", "Capture the flag" };
    for (int i = 0; i < 40; ++i)
        reply += QStringLiteral("127.0.0.%1 %2 %3/8 %4 %5 %1<BR>")
                     .arg(i + 1)
                     .arg(100 + i)
                     .arg(i % 8)
                     .arg(i % 3 == 0 ? 1 : 0)
                     .arg(QLatin1String(kinds[i % 4]))
                     .toUtf8();
    ListWindow w;
    w.setList(reply);
    QVERIFY(w.refresh());
    QTest::keyClicks(w.edit(ObjectNames::FilterEdit), QStringLiteral("friday"));
    w.harness.clickTitle(F::GameId);
    w.harness.clickTitle(F::GameId);
    w.clickCell(1, F::Address); // a game with a password: the prompt shows
    QCOMPARE(w.grid->model()->rowCount(), 20);
    QCOMPARE(
        w.edit(ObjectNames::JoinPasswordEdit)->placeholderText(), QStringLiteral("Give password!"));
    QVERIFY(w.window->grab().save(path));
}

QTEST_MAIN(tst_GameListWindow)
#include "tst_gamelistwindow.moc"
