// Favourite hosts through the real window: the row's context menu keeps a
// host at the top, the settings keep it for the next start, and the same menu
// removes it.

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/GameGrid.h"
#include "app/SettingsStore.h"
#include "gamelist/GameListSortFilterModel.h"
#include "tests/support/WindowHarness.h"

namespace {

const QByteArray Games
    = "10.0.0.1 1 2 0 First<BR>10.0.0.2 2 1 1 Second<BR>10.0.0.3 3 4 0 Third<BR>";

QStringList shownAddresses(WindowHarness &harness)
{
    const auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
    QStringList addresses;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        addresses << grid->model()->index(row, GameListModel::Address).data().toString();
    return addresses;
}

// Opens the context menu of the shown row with the Menu key and triggers
// "Keep this host at the top"; false when the menu or its item is missing.
bool toggleKeepAtTop(WindowHarness &harness, int row, bool expectChecked)
{
    auto *grid = harness.control<GameGrid>(ObjectNames::GameGrid);
    grid->setFocus();
    grid->pickRow(row);
    QTest::keyClick(grid, Qt::Key_Menu);
    auto *menu = harness.window->findChild<QMenu *>("rowMenu");
    if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    auto *keep = menu->findChild<QAction *>("keepAtTopAction");
    if (!keep || keep->text() != QStringLiteral("Keep this host at the top") || !keep->isCheckable()
        || keep->isChecked() != expectChecked)
        return false;
    keep->trigger();
    menu->close();
    return true;
}

} // namespace

class TestFavouriteWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(SettingsStore::filePath()); }
    void keptAtTopAcrossStarts();
};

void TestFavouriteWindow::keptAtTopAcrossStarts()
{
    {
        WindowHarness harness({}, std::nullopt, std::make_unique<TablePinger>());
        harness.lobby.setRouteBody("send_list.php", Games);
        QVERIFY(harness.show());
        QVERIFY(harness.click(ObjectNames::RefreshButton));
        QCOMPARE(shownAddresses(harness), QStringList({ "10.0.0.1", "10.0.0.2", "10.0.0.3" }));

        QVERIFY(toggleKeepAtTop(harness, 2, false));
        QCOMPARE(
            shownAddresses(harness), QStringList({ "\u2605 10.0.0.3", "10.0.0.1", "10.0.0.2" }));
        QCOMPARE(SettingsStore().readFavouriteHosts(), QStringList("10.0.0.3"));

        // Both directions of a title click keep it first.
        harness.clickTitle(GameListModel::GameId);
        QCOMPARE(
            shownAddresses(harness), QStringList({ "\u2605 10.0.0.3", "10.0.0.1", "10.0.0.2" }));
        harness.clickTitle(GameListModel::GameId);
        QCOMPARE(
            shownAddresses(harness), QStringList({ "\u2605 10.0.0.3", "10.0.0.2", "10.0.0.1" }));

        // No filter hides it.
        QTest::keyClicks(harness.control<QLineEdit>(ObjectNames::FilterEdit), "Second");
        QCOMPARE(shownAddresses(harness), QStringList({ "\u2605 10.0.0.3", "10.0.0.2" }));
        QVERIFY(harness.window->close());
    }

    WindowHarness harness({}, std::nullopt, std::make_unique<TablePinger>());
    harness.lobby.setRouteBody("send_list.php", Games);
    QVERIFY(harness.show());
    QVERIFY(harness.click(ObjectNames::RefreshButton));
    QCOMPARE(shownAddresses(harness), QStringList({ "\u2605 10.0.0.3", "10.0.0.2" }));
    harness.control<QLineEdit>(ObjectNames::FilterEdit)->clear();
    QCOMPARE(shownAddresses(harness).first(), QStringLiteral("\u2605 10.0.0.3"));

    // The same menu removes it.
    QVERIFY(toggleKeepAtTop(harness, 0, true));
    QVERIFY(SettingsStore().readFavouriteHosts().isEmpty());
    QVERIFY(!shownAddresses(harness).join(' ').contains(u'\u2605'));
}

QTEST_MAIN(TestFavouriteWindow)
#include "tst_favouritewindow.moc"
