// Favourite hosts in the game list's proxy: their games above the others in
// either direction with the usual order within each group, never filtered,
// marked with a star; checked by QAbstractItemModelTester on every change.
#include <memory>

#include <QAbstractItemModelTester>
#include <QTest>

#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"

namespace {

using namespace std::chrono_literals;
const PingResult NoReply { PingResult::Status::NoReply, 0ms };
PingResult answered(std::chrono::milliseconds ms)
{
    return { PingResult::Status::Answered, ms };
}

// Source rows 0 to 4; the favourite host 10.0.0.2 has rows 1 and 3, one of
// them with a password and no reply to its ping.
struct Games
{
    GameListModel model;
    GameListSortFilterModel proxy;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Games()
    {
        proxy.setSortLocale(QLocale::c());
        proxy.setSourceModel(&model);
        model.setRows({
            { "10.0.0.1", answered(50ms), 3, "2", false, "b" },
            { "10.0.0.2", NoReply, 1, "1", true, "e" },
            { "10.0.0.3", answered(20ms), 2, "4", false, "c" },
            { "10.0.0.2", answered(30ms), 4, "3", false, "a" },
            { "10.0.0.4", answered(10ms), 5, "1", false, "d" },
        });
        tester = std::make_unique<QAbstractItemModelTester>(
            &proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setFavouriteHosts({ QStringLiteral("10.0.0.2") });
    }

    QString order() const
    {
        QStringList rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows.append(QString::number(proxy.mapToSource(proxy.index(row, 0)).row()));
        return rows.join(u' ');
    }
};

} // namespace

class TestFavouriteHosts : public QObject
{
    Q_OBJECT

private slots:
    void favouritesFirst_data();
    void favouritesFirst();
    void favouritesNeverFiltered();
    void starMarksFavourites();
    void removingTheLastFavouriteRestoresTheLobbysOrder();
};

void TestFavouriteHosts::favouritesFirst_data()
{
    QTest::addColumn<int>("column"); // -1: the lobby's order
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("rows");
    using C = GameListModel::Column;
    QTest::newRow("lobby's order") << -1 << Qt::AscendingOrder << "1 3 0 2 4";
    QTest::newRow("lobby's order, descending flag") << -1 << Qt::DescendingOrder << "1 3 0 2 4";
    QTest::newRow("id ascending") << int(C::GameId) << Qt::AscendingOrder << "1 3 2 0 4";
    QTest::newRow("id descending") << int(C::GameId) << Qt::DescendingOrder << "3 1 4 0 2";
    QTest::newRow("description ascending")
        << int(C::Description) << Qt::AscendingOrder << "3 1 0 2 4";
    QTest::newRow("description descending")
        << int(C::Description) << Qt::DescendingOrder << "1 3 4 2 0";
    // Textual: "Firewalled" after every number.
    QTest::newRow("ping ascending") << int(C::Ping) << Qt::AscendingOrder << "3 1 4 2 0";
    QTest::newRow("ping descending") << int(C::Ping) << Qt::DescendingOrder << "1 3 0 2 4";
    // Ties keep the lobby's order, reversed when descending.
    QTest::newRow("players ascending") << int(C::Players) << Qt::AscendingOrder << "1 3 4 0 2";
    QTest::newRow("players descending") << int(C::Players) << Qt::DescendingOrder << "3 1 2 0 4";
}

void TestFavouriteHosts::favouritesFirst()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, rows);
    Games games;
    games.proxy.sort(column, order);
    QCOMPARE(games.order(), rows);
    QCOMPARE(games.proxy.sortColumn(), column);
    QCOMPARE(games.proxy.sortDescending(), order == Qt::DescendingOrder);
    // A refresh keeps the grouping.
    games.model.setRows(std::vector<GameRow>(games.model.rows()));
    QCOMPARE(games.order(), rows);
}

void TestFavouriteHosts::favouritesNeverFiltered()
{
    Games games;
    games.proxy.setFilterText(QStringLiteral("nothing like it"));
    QCOMPARE(games.order(), QStringLiteral("1 3"));
    games.proxy.setFilterText(QString());
    games.proxy.setHidePassworded(true);
    games.proxy.setHideUnreachable(true);
    QCOMPARE(games.order(), QStringLiteral("1 3 0 2 4"));
    games.proxy.setFavouriteHosts({});
    QCOMPARE(games.order(), QStringLiteral("0 2 3 4"));
}

void TestFavouriteHosts::starMarksFavourites()
{
    Games games;
    const auto addressShown = [&](int row) { return games.proxy.index(row, 0).data().toString(); };
    QCOMPARE(addressShown(0), QStringLiteral("\u2605 10.0.0.2"));
    QCOMPARE(addressShown(2), QStringLiteral("10.0.0.1"));
    // The game itself keeps its address: it is joined and linked by it.
    QCOMPARE(games.proxy.game(0).address, QStringLiteral("10.0.0.2"));
    // A reader hears what the star shows, from every cell of the row.
    const auto told = [&](int row, int column) {
        return games.proxy.index(row, column).data(Qt::AccessibleTextRole).toString();
    };
    QVERIFY2(told(0, 3).startsWith(QStringLiteral("Favourite host, 10.0.0.2, ")),
        qPrintable(told(0, 3)));
    QVERIFY2(told(2, 0).startsWith(QStringLiteral("10.0.0.1, ")), qPrintable(told(2, 0)));
}

void TestFavouriteHosts::removingTheLastFavouriteRestoresTheLobbysOrder()
{
    Games games;
    games.proxy.sort(GameListModel::GameId, Qt::DescendingOrder);
    games.proxy.setFavouriteHosts({});
    QCOMPARE(games.order(), QStringLiteral("4 3 0 2 1"));
    games.proxy.sort(-1, Qt::DescendingOrder);
    games.proxy.setFavouriteHosts({ QStringLiteral("10.0.0.4") });
    QCOMPARE(games.order(), QStringLiteral("4 0 1 2 3"));
    games.proxy.setFavouriteHosts({});
    QCOMPARE(games.order(), QStringLiteral("0 1 2 3 4"));
    QCOMPARE(games.proxy.sortColumn(), -1);
}

QTEST_APPLESS_MAIN(TestFavouriteHosts)
#include "tst_favouritehosts.moc"
