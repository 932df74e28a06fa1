// The game list's row model and its sort/filter proxy, each checked by
// QAbstractItemModelTester on every change.
#include <memory>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "gamelist/CurrentGame.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"

Q_DECLARE_METATYPE(GameListModel::Column)

namespace {

using C = GameListModel::Column;
using namespace std::chrono_literals;

PingResult answered(std::chrono::milliseconds ms)
{
    return { PingResult::Status::Answered, ms };
}
const PingResult NoReply { PingResult::Status::NoReply, 0ms };
const PingResult Unavailable { PingResult::Status::Unavailable, 0ms };
const PingResult NotMeasured {};

// Rows are named by their place in the lobby's order (the source row). Their
// columns sort into different orders, with ties in every text column.
std::vector<GameRow> sampleRows()
{
    return {
        { "10.0.0.2", answered(25ms), 7, "b", false, "Alpha game" },
        { "10.0.0.1", answered(100ms), std::nullopt, "B", true, "alpha game with a lot" },
        { "10.0.0.2", NoReply, -3, "a", false, "Alpha game" },
        { "9.0.0.1", answered(25ms), 7, "A", false, "alpha game with a long name" },
        { "10.0.0.1", answered(3ms), std::nullopt, "b", false, "Beta" },
        { "10.0.0.3", Unavailable, 12, "a", true, "Alpha game and more words" },
        { "10.0.0.10", NotMeasured, 0, "", false, "" },
    };
}

// A model, its proxy and a tester on each; the proxy collates as the C locale
// unless a test says otherwise.
struct Games
{
    GameListModel model;
    GameListSortFilterModel proxy;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;

    explicit Games(std::vector<GameRow> rows = sampleRows())
    {
        proxy.setSortLocale(QLocale::c());
        proxy.setSourceModel(&model);
        model.setRows(std::move(rows));
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        modelTester = std::make_unique<QAbstractItemModelTester>(&model, Mode::QtTest);
        proxyTester = std::make_unique<QAbstractItemModelTester>(&proxy, Mode::QtTest);
    }

    // The source rows in the proxy's order, e.g. "1 4 6 0".
    QString order() const
    {
        QStringList rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows.append(QString::number(proxy.mapToSource(proxy.index(row, 0)).row()));
        return rows.join(QLatin1Char(' '));
    }
};

QString reversed(const QString &order)
{
    QStringList rows = order.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::reverse(rows.begin(), rows.end());
    return rows.join(QLatin1Char(' '));
}

} // namespace

class tst_GameListModels final : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void headersAndRoles();
    void pingChangesOneCell();
    void removeRows();

    void sort_data();
    void sort();
    void titleClicksShareOneDirection();
    void sortSurvivesRefreshAndPings();

    void filter_data();
    void filter();
    void filterSurvivesRefreshAndFollowsPings();
    void filterAndSortTogether();

    void currentGame();
    void currentGameWithoutId();
};

void tst_GameListModels::cells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("answered, id, no password")
        << 0 << QStringList { "10.0.0.2", "25", "7", "b", "No", "Alpha game" };
    QTest::newRow("no id, password, long description cut")
        << 1 << QStringList { "10.0.0.1", "100", "", "B", "Yes", "alpha game with a lo" };
    QTest::newRow("no reply") << 2
                              << QStringList { "10.0.0.2", "Firewalled", "-3", "a", "No",
                                     "Alpha game" };
    QTest::newRow("cannot ping") << 5
                                 << QStringList { "10.0.0.3", "No ping", "12", "a", "Yes",
                                        "Alpha game and more " };
    QTest::newRow("not measured yet") << 6 << QStringList { "10.0.0.10", "", "0", "", "No", "" };
}

void tst_GameListModels::cells()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);

    Games games;
    QStringList shown;
    for (int column = 0; column < GameListModel::ColumnCount; ++column)
        shown.append(games.model.index(row, column).data().toString());
    QCOMPARE(shown, cells);
}

void tst_GameListModels::headersAndRoles()
{
    Games games;
    QCOMPARE(games.model.rowCount(), 7);
    QCOMPARE(games.model.columnCount(), 6);
    const QStringList titles { "IP", "PING", "Game_ID", "Players", "Password", "Description" };
    for (int column = 0; column < GameListModel::ColumnCount; ++column) {
        QCOMPARE(games.proxy.headerData(column, Qt::Horizontal).toString(), titles.at(column));
        const auto alignment
            = games.model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask,
            column == C::GameId ? Qt::AlignRight : Qt::AlignLeft);
    }
    // The whole description as the tooltip of its cell, and only there.
    QCOMPARE(games.model.index(3, C::Description).data(Qt::ToolTipRole).toString(),
        QStringLiteral("alpha game with a long name"));
    QVERIFY(!games.model.index(3, C::Players).data(Qt::ToolTipRole).isValid());
    QVERIFY(!games.model.index(6, C::Description).data(Qt::ToolTipRole).isValid());
    QCOMPARE(games.model.flags(games.model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);

    games.model.setRows({});
    QCOMPARE(games.model.rowCount(), 0);
    QCOMPARE(games.proxy.rowCount(), 0);
}

void tst_GameListModels::pingChangesOneCell()
{
    Games games;
    QSignalSpy reset(&games.model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&games.model, &QAbstractItemModel::dataChanged);

    games.model.setPings({ { 6, answered(42ms) } });
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), games.model.index(6, C::Ping));
    QCOMPARE(changed.first().at(1).toModelIndex(), games.model.index(6, C::Ping));
    QCOMPARE(games.model.index(6, C::Ping).data().toString(), QStringLiteral("42"));

    // The same result again, or a row that is gone, changes nothing.
    games.model.setPings({ { 6, answered(42ms) } });
    games.model.setPings({ { 7, NoReply } });
    games.model.setPings({ { -1, NoReply } });
    QCOMPARE(changed.size(), 1);

    // A burst of results is one change over the rows it touched.
    changed.clear();
    games.model.setPings(
        { { 4, NoReply }, { 1, Unavailable }, { 6, answered(42ms) }, { 9, NoReply } });
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), games.model.index(1, C::Ping));
    QCOMPARE(changed.first().at(1).toModelIndex(), games.model.index(4, C::Ping));
    QCOMPARE(games.model.index(1, C::Ping).data().toString(), QStringLiteral("No ping"));
    QCOMPARE(games.model.index(4, C::Ping).data().toString(), QStringLiteral("Firewalled"));
    games.model.setPings({ { 6, answered(42ms) } });
    QCOMPARE(changed.size(), 1);
    QCOMPARE(reset.size(), 0);
}

void tst_GameListModels::removeRows()
{
    Games games;
    games.proxy.sort(C::Address, Qt::AscendingOrder);
    QVERIFY(games.proxy.removeRow(0)); // the first 10.0.0.1: source row 1
    QCOMPARE(games.model.rowCount(), 6);
    QCOMPARE(games.order(), QStringLiteral("3 5 0 1 4 2")); // the rows after it moved up
    // A row the filter brings back is sorted in by what its row holds now.
    games.proxy.setHidePassworded(true);
    QCOMPARE(games.order(), QStringLiteral("3 5 0 1 2"));
    games.proxy.setHidePassworded(false);
    QCOMPARE(games.order(), QStringLiteral("3 5 0 1 4 2"));

    QVERIFY(!games.model.removeRows(5, 2));
    QVERIFY(!games.model.removeRows(-1, 1));
}

void tst_GameListModels::sort_data()
{
    QTest::addColumn<GameListModel::Column>("column");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("ascending");

    // Ties stand in the lobby's order ascending and in its reverse descending.
    QTest::newRow("IP, textual") << C::Address << "C"
                                 << "1 4 6 0 2 5 3";
    QTest::newRow("PING, textual, words after numbers") << C::Ping << "C"
                                                        << "6 1 0 3 4 2 5";
    QTest::newRow("Game_ID, numeric, no id first") << C::GameId << "C"
                                                   << "1 4 2 6 0 3 5";
    QTest::newRow("Players, case-sensitive") << C::Players << "C"
                                             << "6 3 1 2 5 0 4";
    QTest::newRow("Password") << C::Password << "C"
                              << "0 2 3 4 6 1 5";
    // Rows 1 and 3 differ only past the cell's 20 characters: a tie.
    QTest::newRow("Description, as the cell shows it") << C::Description << "C"
                                                       << "6 0 2 5 4 1 3";
    QTest::newRow("Players, English collation") << C::Players << "en_US"
                                                << "6 2 5 3 0 4 1";
    QTest::newRow("Description, English collation") << C::Description << "en_US"
                                                    << "6 0 2 5 1 3 4";
}

void tst_GameListModels::sort()
{
    QFETCH(GameListModel::Column, column);
    QFETCH(QString, locale);
    QFETCH(QString, ascending);

    Games games;
    games.proxy.setSortLocale(QLocale(locale));
    games.proxy.sort(column, Qt::AscendingOrder);
    QCOMPARE(games.order(), ascending);
    games.proxy.sort(column, Qt::DescendingOrder);
    QCOMPARE(games.order(), reversed(ascending));
    // Each sort starts from the lobby's order, not from the last sort.
    games.proxy.sort(column, Qt::AscendingOrder);
    QCOMPARE(games.order(), ascending);
}

void tst_GameListModels::titleClicksShareOneDirection()
{
    Games games;
    QCOMPARE(games.order(), QStringLiteral("0 1 2 3 4 5 6")); // unsorted: the lobby's order
    QVERIFY(games.proxy.sortDescending());

    games.proxy.sortByTitleClick(C::GameId);
    QCOMPARE(games.proxy.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(games.order(), QStringLiteral("1 4 2 6 0 3 5"));
    // Another column continues the alternation: descending.
    games.proxy.sortByTitleClick(C::Password);
    QCOMPARE(games.proxy.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(games.order(), reversed(QStringLiteral("0 2 3 4 6 1 5")));
    games.proxy.sortByTitleClick(C::Password);
    QCOMPARE(games.order(), QStringLiteral("0 2 3 4 6 1 5"));
    QCOMPARE(games.proxy.sortColumn(), int(C::Password));

    // A restored sort sets the direction the next click reverses.
    games.proxy.sort(C::Address, Qt::DescendingOrder);
    QVERIFY(games.proxy.sortDescending());
    games.proxy.sortByTitleClick(C::Address);
    QCOMPARE(games.order(), QStringLiteral("1 4 6 0 2 5 3"));
}

void tst_GameListModels::sortSurvivesRefreshAndPings()
{
    Games games;
    games.proxy.sort(C::Ping, Qt::DescendingOrder);
    games.model.setRows({
        { "a", NotMeasured, 1, "", false, "" },
        { "b", NotMeasured, 2, "", false, "" },
        { "c", NotMeasured, 3, "", false, "" },
    });
    QCOMPARE(games.order(), QStringLiteral("2 1 0"));

    // Results move their rows as they come in.
    games.model.setPings({ { 0, answered(30ms) } });
    QCOMPARE(games.order(), QStringLiteral("0 2 1"));
    games.model.setPings({ { 2, NoReply } });
    QCOMPARE(games.order(), QStringLiteral("2 0 1"));
    games.model.setPings({ { 1, answered(100ms) } });
    QCOMPARE(games.order(), QStringLiteral("2 0 1"));
    games.model.setPings({ { 1, answered(4ms) } });
    QCOMPARE(games.order(), QStringLiteral("2 1 0"));
    // Together, as a burst of echoes comes in.
    games.model.setPings({ { 0, answered(5ms) }, { 2, answered(300ms) } });
    QCOMPARE(games.order(), QStringLiteral("0 1 2"));
    QCOMPARE(games.proxy.index(1, C::Ping).data().toString(), QStringLiteral("4"));
}

void tst_GameListModels::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hidePassworded");
    QTest::addColumn<bool>("hideUnreachable");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing hidden") << "" << false << false << "0 1 2 3 4 5 6";
    QTest::newRow("description, any case") << "ALPHA" << false << false << "0 1 2 3 5";
    QTest::newRow("description past the cell's cut") << "long name" << false << false << "3";
    QTest::newRow("address") << "10.0.0.1" << false << false << "1 4 6";
    QTest::newRow("players are not searched") << "B" << false << false << "4";
    QTest::newRow("no match") << "zzz" << false << false << "";
    QTest::newRow("password") << "" << true << false << "0 2 3 4 6";
    QTest::newRow("unreachable, not the unpingable or unmeasured")
        << "" << false << true << "0 1 3 4 5 6";
    QTest::newRow("both boxes") << "" << true << true << "0 3 4 6";
    QTest::newRow("text and both boxes") << "alpha" << true << true << "0 3";
}

void tst_GameListModels::filter()
{
    QFETCH(QString, text);
    QFETCH(bool, hidePassworded);
    QFETCH(bool, hideUnreachable);
    QFETCH(QString, shown);

    Games games;
    games.proxy.setFilterText(text);
    games.proxy.setHidePassworded(hidePassworded);
    games.proxy.setHideUnreachable(hideUnreachable);
    QCOMPARE(games.order(), shown);

    // Undone step by step, every row comes back.
    games.proxy.setFilterText({});
    games.proxy.setHidePassworded(false);
    games.proxy.setHideUnreachable(false);
    QCOMPARE(games.order(), QStringLiteral("0 1 2 3 4 5 6"));
}

void tst_GameListModels::filterSurvivesRefreshAndFollowsPings()
{
    Games games;
    games.proxy.setFilterText(QStringLiteral("alpha"));
    games.proxy.setHideUnreachable(true);
    QCOMPARE(games.order(), QStringLiteral("0 1 3 5"));

    std::vector<GameRow> next = sampleRows();
    next.erase(next.begin()); // the first game closed
    games.model.setRows(std::move(next));
    QCOMPARE(games.order(), QStringLiteral("0 2 4"));

    // A host that stops answering leaves the list; an answer brings it back.
    games.model.setPings({ { 0, NoReply } });
    QCOMPARE(games.order(), QStringLiteral("2 4"));
    games.model.setPings({ { 0, answered(12ms) } });
    QCOMPARE(games.order(), QStringLiteral("0 2 4"));
}

void tst_GameListModels::filterAndSortTogether()
{
    Games games;
    games.proxy.sort(C::GameId, Qt::DescendingOrder);
    games.proxy.setHidePassworded(true);
    QCOMPARE(games.order(), QStringLiteral("3 0 6 2 4"));
    games.proxy.setFilterText(QStringLiteral("alpha"));
    QCOMPARE(games.order(), QStringLiteral("3 0 2"));
    games.proxy.setFilterText(QString());
    QCOMPARE(games.order(), QStringLiteral("3 0 6 2 4"));
}

void tst_GameListModels::currentGame()
{
    Games games;
    CurrentGame current;
    QCOMPARE(current.proxyRow(games.proxy), -1);

    current.remember(games.proxy, 5); // id 12
    QVERIFY(current.isSet());
    QCOMPARE(current.proxyRow(games.proxy), 5);

    games.proxy.sort(C::GameId, Qt::AscendingOrder);
    QCOMPARE(current.proxyRow(games.proxy), 6);
    games.proxy.sort(C::GameId, Qt::DescendingOrder);
    QCOMPARE(current.proxyRow(games.proxy), 0);

    games.proxy.setHidePassworded(true);
    QCOMPARE(current.proxyRow(games.proxy), -1);
    games.proxy.setHidePassworded(false);
    QCOMPARE(current.proxyRow(games.proxy), 0);

    // A refresh that moves the game in the lobby's order; the sort is kept.
    std::vector<GameRow> next = sampleRows();
    std::rotate(next.begin(), next.begin() + 5, next.end());
    games.model.setRows(std::move(next));
    QCOMPARE(games.proxy.game(current.proxyRow(games.proxy)).description,
        QStringLiteral("Alpha game and more words"));

    // Two rows with id 7: the one at the remembered address is found, also
    // where the other one stands first.
    for (int row = 0; row < games.proxy.rowCount(); ++row) {
        if (games.proxy.game(row).address == QLatin1String("9.0.0.1"))
            current.remember(games.proxy, row);
    }
    games.proxy.sort(C::Address, Qt::AscendingOrder);
    QCOMPARE(games.proxy.game(current.proxyRow(games.proxy)).address, QStringLiteral("9.0.0.1"));

    // Gone from the lobby: nothing is current, and the memory stays.
    games.model.setRows({ { "x", NotMeasured, 99, "", false, "" } });
    QCOMPARE(current.proxyRow(games.proxy), -1);
    QVERIFY(current.isSet());
    current.remember(games.proxy, 3);
    QVERIFY(!current.isSet());
}

void tst_GameListModels::currentGameWithoutId()
{
    Games games;
    CurrentGame current;
    current.remember(games.proxy, 4); // 10.0.0.1 without an id
    games.proxy.sort(C::Ping, Qt::AscendingOrder);
    // Row 1 shares address and no id; the first in the proxy's order wins.
    QCOMPARE(games.order().split(QLatin1Char(' ')).at(current.proxyRow(games.proxy)),
        QStringLiteral("1"));

    // A game without an id is not taken for one with an id at its address.
    games.model.setRows({ { "10.0.0.1", NotMeasured, 5, "", false, "" } });
    QCOMPARE(current.proxyRow(games.proxy), -1);
}

QTEST_GUILESS_MAIN(tst_GameListModels)
#include "tst_gamelistmodels.moc"
