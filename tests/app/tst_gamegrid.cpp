// The game list grid on its own: title clicks, cell clicks, keys, double-click,
// deletion, and the current game kept through sorts, filters and refreshes.
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/GameGrid.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListSortFilterModel.h"
#include "tests/support/RecordingDialogs.h"

namespace {

using C = GameListModel::Column;

std::vector<GameRow> rows(int count)
{
    std::vector<GameRow> games;
    games.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        games.push_back({ QStringLiteral("10.0.0.%1").arg(i), {}, i + 1, {}, false, {} });
    return games;
}

// Builds the mouse event by hand and delivers it at once with sendEvent, for what
// QTest::mouseClick cannot send: moves with a button held, and a double-click press; the global
// position is derived from the target so hit tests agree.
void sendMouse(
    QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(
        type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Each test gets a fresh grid showing a GameListModel through a GameListSortFilterModel, so
// positions and rows are those of the sorted and filtered view, while the tests read the source
// model directly to see what was really removed.
class tst_GameGrid final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnWidths();
    void pingTextsFit();
    void titleClicks();
    void titleDragIsNoClick_data();
    void titleDragIsNoClick();
    void cellClicks_data();
    void cellClicks();
    void keysChooseAndJoin();
    void doubleClickJoins();
    void currentGameFollowed();
    void deleteWithConfirmation_data();
    void deleteWithConfirmation();
    void deleteAsksWithItsOwnBox_data();
    void deleteAsksWithItsOwnBox();

private:
    // The index is taken from the proxy, so row means the shown row after sorting and filtering,
    // not the source row.
    QPoint cellCenter(int row, C column) const
    {
        return m_grid->visualRect(m_games->index(row, column)).center();
    }
    // sectionViewportPosition follows moved and scrolled sections, so this still finds a column's
    // title after a drag has changed its visual place.
    QPoint titleCenter(C column) const
    {
        QHeaderView *header = m_grid->horizontalHeader();
        return { header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2 };
    }
    // Maps the current shown row back to its game through the proxy; empty when no index is
    // current, so a cleared selection compares unequal to any address.
    QString currentAddress() const
    {
        return m_grid->currentIndex().isValid()
            ? m_games->game(m_grid->currentIndex().row()).address
            : QString();
    }

    // The model and proxy are children of the grid and die with it in cleanup; init makes new ones
    // before every test.
    GameListModel *m_model = nullptr;
    GameListSortFilterModel *m_games = nullptr;
    GameGrid *m_grid = nullptr;
};

void tst_GameGrid::init()
{
    // The grid is created first so it can parent the model and proxy created next.
    m_grid = new GameGrid;
    m_model = new GameListModel(m_grid);
    m_games = new GameListSortFilterModel(m_grid);
    m_games->setSourceModel(m_model);
    m_grid->setGames(m_games);
    m_grid->resize(900, 400);
    m_grid->show();
    // Waiting for exposure gives the header and cells real geometry, which visualRect, titleCenter
    // and the click positions depend on.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
}

void tst_GameGrid::cleanup()
{
    delete m_grid;
    m_grid = nullptr;
}

void tst_GameGrid::columnWidths()
{
    const QFontMetrics metrics = m_grid->fontMetrics();
    // The width of twenty zero digits plus 4 pixels; columns 3 and 4 both expect it, so the check
    // follows the font in use instead of fixed pixels.
    const int digits = metrics.horizontalAdvance(QLatin1Char('0')) * 20 + 4;
    const QList<int> widths { 106, 54, 63, digits, digits, 394 };
    for (int column = 0; column < GameListModel::ColumnCount; ++column) {
        // PING may grow past its design width to fit its texts (see pingTextsFit).
        if (column == C::Ping)
            QVERIFY(m_grid->columnWidth(column) >= widths.at(column));
        else
            QCOMPARE(m_grid->columnWidth(column), std::max(widths.at(column), 1));
    }
    QCOMPARE(m_grid->horizontalHeader()->height(), 17);

    // A width the user dragged survives the next refresh.
    m_grid->horizontalHeader()->resizeSection(C::Players, 150);
    m_model->setRows(rows(2));
    // The refresh also proves the rows are 17 pixels high, matching the header height checked
    // above.
    QCOMPARE(m_grid->rowHeight(0), 17);
    QCOMPARE(m_grid->columnWidth(C::Players), 150);
}

// "Firewalled" and "No ping" are read, not guessed from "Firewa…", whatever
// the font: the column is as wide as the view itself says they need.
void tst_GameGrid::pingTextsFit()
{
    std::vector<GameRow> games = rows(3);
    // The three ping states that produce the longest texts; row 0 is read back below to confirm it
    // shows the full word.
    games[0].ping = { PingResult::Status::NoReply, {} };
    games[1].ping = { PingResult::Status::Unavailable, {} };
    games[2].ping = { PingResult::Status::Answered, std::chrono::milliseconds(1234) };
    m_model->setRows(games);
    QCOMPARE(m_games->index(0, C::Ping).data().toString(), QStringLiteral("Firewalled"));
    // The cast reaches the public virtual sizeHintForColumn of QAbstractItemView, which still
    // dispatches to the table's own measure of the widest cell in the column.
    const int needed = static_cast<QAbstractItemView *>(m_grid)->sizeHintForColumn(C::Ping);
    QVERIFY2(m_grid->columnWidth(C::Ping) >= needed,
        qPrintable(QStringLiteral("%1 < %2").arg(m_grid->columnWidth(C::Ping)).arg(needed)));
    // 54 is the PING column's design width from columnWidths, which the fit may only raise.
    QVERIFY(m_grid->columnWidth(C::Ping) >= 54);
}

void tst_GameGrid::titleClicks()
{
    QSignalSpy titles(m_grid, &GameGrid::titleClicked);
    QSignalSpy chosen(m_grid, &GameGrid::rowChosen);
    QWidget *header = m_grid->horizontalHeader()->viewport();

    QTest::mouseClick(header, Qt::LeftButton, {}, titleCenter(C::Ping));
    QTest::mouseClick(header, Qt::LeftButton, {}, titleCenter(C::Description));
    QTest::mouseClick(header, Qt::RightButton, {}, titleCenter(C::Address));
    // The right click on Address emits nothing: only the two left clicks count, each reporting the
    // logical column under the pointer.
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0).first().toInt(), int(C::Ping));
    QCOMPARE(titles.at(1).first().toInt(), int(C::Description));
    QCOMPARE(chosen.size(), 0);
    // Title clicks select no column; at most the current cell is selected.
    QVERIFY(m_grid->selectionModel()->selectedIndexes().size() <= 1);
}

void tst_GameGrid::titleDragIsNoClick_data()
{
    QTest::addColumn<bool>("onBorder");

    QTest::newRow("resize by the border") << true;
    QTest::newRow("move to another place") << false;
}

void tst_GameGrid::titleDragIsNoClick()
{
    QFETCH(bool, onBorder);

    QHeaderView *header = m_grid->horizontalHeader();
    QWidget *target = header->viewport();
    QSignalSpy titles(m_grid, &GameGrid::titleClicked);

    const int y = header->height() / 2;
    // On the border the press lands on the last pixel of Address, which is visually first and so
    // starts at 0, making the drag a resize; otherwise it lands mid-title and drags the section.
    const QPoint start
        = onBorder ? QPoint(header->sectionSize(C::Address) - 1, y) : titleCenter(C::Address);
    const QPoint end = titleCenter(C::GameId) + QPoint(10, 0);
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Four moves at quarters of the way, e.g. step 2 is halfway between start and end, so the
    // header sees a real drag past its start distance before the release.
    for (int step = 1; step <= 4; ++step)
        sendMouse(target, QEvent::MouseMove, start + (end - start) * step / 4, Qt::NoButton,
            Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);

    if (onBorder) {
        // Grown past its design width of 106, proving the drag resized it.
        QVERIFY(header->sectionSize(C::Address) > 106);
        QCOMPARE(titles.size(), 0);
    } else {
        // A moved column counts as a click on the title under the pointer.
        QVERIFY(header->visualIndex(C::Address) != 0);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toInt(), int(C::Address));
    }
}

void tst_GameGrid::cellClicks_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("chosenRow"); // -1: none

    QTest::newRow("left on a cell") << "cell" << int(Qt::LeftButton) << 1;
    QTest::newRow("right on a cell") << "cell" << int(Qt::RightButton) << -1;
    QTest::newRow("below the last row") << "below" << int(Qt::LeftButton) << -1;
    QTest::newRow("indicator column") << "indicator" << int(Qt::LeftButton) << -1;
}

void tst_GameGrid::cellClicks()
{
    QFETCH(QString, where);
    QFETCH(int, button);
    QFETCH(int, chosenRow);

    m_model->setRows(rows(3));
    QSignalSpy chosen(m_grid, &GameGrid::rowChosen);

    QWidget *target = m_grid->viewport();
    QPoint pos = cellCenter(1, C::Ping);
    if (where == QLatin1String("below")) {
        // Row 2 starts at rowViewportPosition(2); 51 pixels further is three 17-pixel rows down,
        // past the last row's bottom, into empty viewport.
        pos.setY(m_grid->rowViewportPosition(2) + 17 * 3);
    } else if (where == QLatin1String("indicator")) {
        // The vertical header's viewport is the indicator column; the click keeps row 1's height
        // so only the target widget differs.
        target = m_grid->verticalHeader()->viewport();
        pos = QPoint(m_grid->verticalHeader()->width() / 2, pos.y());
    }
    QTest::mouseClick(target, Qt::MouseButton(button), {}, pos);
    QCOMPARE(chosen.size(), chosenRow < 0 ? 0 : 1);
    if (chosenRow >= 0) {
        // The second value is true because a mouse click picked the row.
        QCOMPARE(chosen.first(), QVariantList({ chosenRow, true }));
        QCOMPARE(m_grid->currentGameRow(), chosenRow);
    } else {
        QCOMPARE(m_grid->currentGameRow(), -1);
    }
}

void tst_GameGrid::keysChooseAndJoin()
{
    m_model->setRows(rows(3));
    // Row 2 is picked before the spies exist, so that pick does not count.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(2, C::Players));
    QSignalSpy chosen(m_grid, &GameGrid::rowChosen);
    QSignalSpy join(m_grid, &GameGrid::joinRequested);

    // The arrows pick rows as clicks do, but say they were no clicks.
    QTest::keyClick(m_grid, Qt::Key_Up);
    QTest::keyClick(m_grid, Qt::Key_Up);
    QTest::keyClick(m_grid, Qt::Key_Up); // at the top: no move, no pick
    // Two moves from row 2 reach row 0; the third Up finds no row above and emits nothing, leaving
    // two picks.
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.last(), QVariantList({ 0, false }));
    QCOMPARE(m_grid->currentGameRow(), 0);
    QTest::keyClick(m_grid, Qt::Key_Right); // another column of the same row
    QCOMPARE(chosen.size(), 2);

    QTest::keyClick(m_grid, Qt::Key_Return);
    // Both the main Return key and the keypad Enter, which carries KeypadModifier, ask to join the
    // current row 0.
    QTest::keyClick(m_grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(join.size(), 2);
    QCOMPARE(join.first().first().toInt(), 0);
}

void tst_GameGrid::doubleClickJoins()
{
    m_model->setRows(rows(3));
    QSignalSpy chosen(m_grid, &GameGrid::rowChosen);
    QSignalSpy join(m_grid, &GameGrid::joinRequested);
    // As a desktop delivers it: a click, then a press that is a double-click.
    const QPoint pos = cellCenter(1, C::Address);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, pos);
    // A desktop sends press, release, double-click press, release; mouseClick supplies the first
    // pair, these two the rest.
    sendMouse(m_grid->viewport(), QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    sendMouse(m_grid->viewport(), QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(join.size(), 1);
    QCOMPARE(join.first().first().toInt(), 1);
    // The first click of the pair picked the row; the second one does not again.
    QCOMPARE(chosen.size(), 1);
}

void tst_GameGrid::currentGameFollowed()
{
    m_model->setRows(rows(5));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1, C::Players));
    QCOMPARE(currentAddress(), QStringLiteral("10.0.0.1"));

    m_games->sort(C::GameId, Qt::DescendingOrder);
    QCOMPARE(m_grid->currentIndex(), m_games->index(3, C::Players));
    m_games->setFilterText(QStringLiteral("10.0.0.3"));
    QVERIFY(!m_grid->currentIndex().isValid() || currentAddress() != QLatin1String("10.0.0.1"));
    m_games->setFilterText(QString());
    QCOMPARE(currentAddress(), QStringLiteral("10.0.0.1"));

    // A refresh that lists the game elsewhere keeps it current and in view.
    std::vector<GameRow> next = rows(300);
    std::reverse(next.begin(), next.end());
    m_model->setRows(std::move(next));
    QCOMPARE(currentAddress(), QStringLiteral("10.0.0.1"));
    QCOMPARE(m_grid->currentIndex().row(), 298);
    // The grid scrolled so row 298's cell lies inside the viewport.
    QVERIFY(
        m_grid->viewport()->rect().contains(m_grid->visualRect(m_grid->currentIndex()).center()));
    // The indicator column marks it.
    QCOMPARE(m_grid->currentGameRow(), 298);
}

void tst_GameGrid::deleteWithConfirmation_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("yes") << 3 << true << 1 << QStringList { "10.0.0.0", "10.0.0.2" };
    QTest::newRow("no") << 3 << false << 1 << QStringList { "10.0.0.0", "10.0.0.1", "10.0.0.2" };
    QTest::newRow("empty list") << 0 << true << 0 << QStringList();
}

void tst_GameGrid::deleteWithConfirmation()
{
    QFETCH(int, count);
    QFETCH(bool, answer);
    QFETCH(int, asked);
    QFETCH(QStringList, remaining);

    m_model->setRows(rows(count));
    // An empty list has no cell to click, so Ctrl+Delete there must ask nothing.
    if (count > 0)
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1, C::Players));
    // RecordingDialogs answers every question with confirmAnswer and records its title and text in
    // questions.
    RecordingDialogs dialogs;
    dialogs.confirmAnswer = answer;
    m_grid->setDialogs(&dialogs);
    // A plain Delete must neither ask nor delete; only the Ctrl+Delete below does.
    QTest::keyClick(m_grid, Qt::Key_Delete); // without Ctrl: nothing
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
    QStringList questions;
    // Each question adds its title and then its text, so one question is the pair Confirm and
    // Delete record?.
    for (int i = 0; i < asked; ++i)
        questions << QStringLiteral("Confirm") << QStringLiteral("Delete record?");
    QCOMPARE(dialogs.questions, questions);

    QStringList left;
    // Read from the source model, so what is left is in the order the rows were set.
    for (const GameRow &row : m_model->rows())
        left.append(row.address);
    QCOMPARE(left, remaining);
}

// Without the window's boxes the grid asks with a question box of its own:
// Yes is the default, Escape says no.
void tst_GameGrid::deleteAsksWithItsOwnBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("Enter: yes") << int(Qt::Key_Return) << QStringList { "10.0.0.0", "10.0.0.2" };
    QTest::newRow("Escape: no") << int(Qt::Key_Escape)
                                << QStringList { "10.0.0.0", "10.0.0.1", "10.0.0.2" };
}

void tst_GameGrid::deleteAsksWithItsOwnBox()
{
    QFETCH(int, key);
    QFETCH(QStringList, remaining);

    m_model->setRows(rows(3));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1, C::Players));
    QString asked;
    // The box runs its own modal loop and keyClick on the grid does not return until it closes, so
    // this timer, firing inside that loop every 10 ms, is what finds and answers it.
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped at the first box found, so exactly one key is sent.
        answer.stop();
        // Title and text joined by a bar, compared below in one string.
        asked = box->windowTitle() + QLatin1Char('|') + box->text();
        QTest::keyClick(box, Qt::Key(key));
    });
    answer.start();
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked, QStringLiteral("Confirm|Delete record?"));

    QStringList left;
    for (const GameRow &row : m_model->rows())
        left.append(row.address);
    QCOMPARE(left, remaining);
}

QTEST_MAIN(tst_GameGrid)
#include "tst_gamegrid.moc"
