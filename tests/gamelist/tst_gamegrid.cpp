/*
 * Widget tests for GameGrid, fed by a GameListModel that wraps a GameListTable. init builds a
 * fresh grid and model before every test and shows the grid at 900 x 400 until it is exposed.
 * Because the model's parent is the grid, cleanup's delete removes both. Changes to the data go
 * through m_model->change with a lambda on the table. The tests check column widths, title clicks
 * against header drags, cell clicks and the current row, keyboard moves, and Ctrl+Delete with an
 * injected question.
 */
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "GameGrid.h"
#include "GameListModel.h"

namespace {

using F = GameListTable::Field;

void fillRows(GameListTable &table, int count)
{
    table.close();
    table.open();
    for (int i = 0; i < count; ++i) {
        table.append();
        table.setFieldText(F::IP, QStringLiteral("10.0.0.%1").arg(i));
        table.setFieldText(F::Game_ID, QString::number(i + 1));
        table.post();
    }
}

// Builds each mouse event by hand so the moves of a drag can carry the held left button. sendEvent
// delivers it at once, so the header has handled it before the next call.
void sendMouse(
    QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(
        type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class tst_GameGrid final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnWidths();
    void titleClicks();
    void titleDragIsNoClick_data();
    void titleDragIsNoClick();
    void cellClicks_data();
    void cellClicks();
    void keyboardMovesWithoutClick();
    void deleteWithConfirmation_data();
    void deleteWithConfirmation();

private:
    // Viewport coordinates of the cell's centre, for clicks on m_grid->viewport().
    QPoint cellCenter(int row, F column) const
    {
        return m_grid->visualRect(m_model->index(row, column)).center();
    }
    // sectionViewportPosition takes the logical column, so the point follows a section that has
    // moved; y is half the header's height.
    QPoint titleCenter(F column) const
    {
        QHeaderView *header = m_grid->horizontalHeader();
        return { header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2 };
    }

    GameListModel *m_model = nullptr;
    GameGrid *m_grid = nullptr;
};

void tst_GameGrid::init()
{
    m_grid = new GameGrid;
    m_model = new GameListModel(m_grid);
    m_grid->setGameListModel(m_model);
    m_grid->resize(900, 400);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
}

void tst_GameGrid::cleanup()
{
    delete m_grid;
    m_grid = nullptr;
    m_model = nullptr;
}

void tst_GameGrid::columnWidths()
{
    // Widths of a closed table, in field order. Once the table is opened, only Players and
    // Password are expected to change, while IP stays at 106.
    const QList<int> closed { 106, 54, 63, 64, 64, 394 };
    for (int column = 0; column < GameListTable::FieldCount; ++column)
        QCOMPARE(m_grid->columnWidth(column), closed.at(column));
    QCOMPARE(m_grid->rowHeight(0), 17);
    QCOMPARE(m_grid->horizontalHeader()->height(), 17);

    m_model->change([](GameListTable &t) { t.open(); });
    const QFontMetrics metrics = m_grid->fontMetrics();
    for (F column : { F::Players, F::Password }) {
        // Each width is the larger of 20 zero digits plus 4 and the column title plus 4. If a zero
        // is 7 px wide, the digits give 144.
        const int digits = metrics.horizontalAdvance(QLatin1Char('0')) * 20 + 4;
        const int title = m_grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                              GameListTable::fieldName(column))
            + 4;
        QCOMPARE(m_grid->columnWidth(column), std::max(digits, title));
    }
    QCOMPARE(m_grid->columnWidth(F::IP), 106);

    // A width the user dragged survives the next refresh.
    m_grid->horizontalHeader()->resizeSection(F::Players, 150);
    m_model->change([](GameListTable &t) { fillRows(t, 2); });
    QCOMPARE(m_grid->columnWidth(F::Players), 150);
}

void tst_GameGrid::titleClicks()
{
    QSignalSpy titles(m_grid, &GameGrid::titleClicked);
    QSignalSpy cells(m_grid, &GameGrid::cellClicked);
    QWidget *header = m_grid->horizontalHeader()->viewport();

    // Clicks on titles are reported while the table is still closed, too.
    QTest::mouseClick(header, Qt::LeftButton, {}, titleCenter(F::PING));
    QTest::mouseClick(header, Qt::LeftButton, {}, titleCenter(F::Description));
    // A right click on a title is not reported, so only the two left clicks count.
    QTest::mouseClick(header, Qt::RightButton, {}, titleCenter(F::IP));
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0).first().toString(), QStringLiteral("PING"));
    QCOMPARE(titles.at(1).first().toString(), QStringLiteral("Description"));
    QCOMPARE(cells.size(), 0);
    // Title clicks select no column; at most the current cell is selected.
    QVERIFY(m_grid->selectionModel()->selectedIndexes().size() <= 1);
}

void tst_GameGrid::titleDragIsNoClick_data()
{
    QTest::addColumn<bool>("onBorder");
    QTest::addColumn<QString>("clicked");

    QTest::newRow("resize by the border") << true << QString();
    // A drag from the title's centre moves the IP section and still reports one click, for the
    // title where the press began.
    QTest::newRow("move to another place") << false << QStringLiteral("IP");
}

void tst_GameGrid::titleDragIsNoClick()
{
    QFETCH(bool, onBorder);
    QFETCH(QString, clicked);

    QHeaderView *header = m_grid->horizontalHeader();
    QWidget *target = header->viewport();
    QSignalSpy titles(m_grid, &GameGrid::titleClicked);

    const int y = header->height() / 2;
    // A press one pixel inside the right edge of the first section grabs its border, which resizes
    // instead of moving.
    const QPoint start = onBorder ? QPoint(header->sectionSize(F::IP) - 1, y) : titleCenter(F::IP);
    const QPoint end = titleCenter(F::Game_ID) + QPoint(10, 0);
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Four moves at quarter steps; step 2 lands halfway between start and end.
    for (int step = 1; step <= 4; ++step)
        sendMouse(target, QEvent::MouseMove, start + (end - start) * step / 4, Qt::NoButton,
            Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);

    if (onBorder) {
        // Wider than the closed width of 106 shows that the border drag resized the section.
        QVERIFY(header->sectionSize(F::IP) > 106);
        QCOMPARE(titles.size(), 0);
    } else {
        QVERIFY(header->visualIndex(F::IP) != 0);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toString(), clicked);
    }
}

void tst_GameGrid::cellClicks_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("currentRow");

    QTest::newRow("left on a cell") << 3 << "cell" << int(Qt::LeftButton) << 1 << 1;
    // Only a left click on a cell is reported and moves the current row. The other rows leave it
    // on row 2, where fillRows left it after the last append.
    QTest::newRow("right on a cell") << 3 << "cell" << int(Qt::RightButton) << 0 << 2;
    QTest::newRow("below the last row") << 3 << "below" << int(Qt::LeftButton) << 0 << 2;
    QTest::newRow("indicator column") << 3 << "indicator" << int(Qt::LeftButton) << 0 << 2;
    // With a closed table, a click on its empty row is still reported while the current row stays
    // -1.
    QTest::newRow("empty row of a closed table") << -1 << "cell" << int(Qt::LeftButton) << 1 << -1;
}

void tst_GameGrid::cellClicks()
{
    QFETCH(int, rows);
    QFETCH(QString, where);
    QFETCH(int, button);
    QFETCH(int, clicks);
    QFETCH(int, currentRow);

    if (rows >= 0)
        m_model->change([rows](GameListTable &t) { fillRows(t, rows); });
    QSignalSpy cells(m_grid, &GameGrid::cellClicked);

    // Aims at row 1 when rows exist, and otherwise at row 0.
    const int row = rows > 0 ? 1 : 0;
    QWidget *target = m_grid->viewport();
    QPoint pos = cellCenter(row, F::PING);
    if (where == QLatin1String("below")) {
        // Three row heights of 17 below the top of the last row; with three rows that is row 2's
        // top plus 51, which is past every row.
        pos.setY(m_grid->rowViewportPosition(std::max(rows, 1) - 1) + 17 * 3);
    } else if (where == QLatin1String("indicator")) {
        // The indicator column is the vertical header, clicked at the same height as the cell.
        target = m_grid->verticalHeader()->viewport();
        pos = QPoint(m_grid->verticalHeader()->width() / 2, pos.y());
    }
    QTest::mouseClick(target, Qt::MouseButton(button), {}, pos);
    QCOMPARE(cells.size(), clicks);
    QCOMPARE(m_model->table().currentRow(), currentRow);
}

void tst_GameGrid::keyboardMovesWithoutClick()
{
    m_model->change([](GameListTable &t) { fillRows(t, 3); });
    QCOMPARE(m_grid->currentIndex().row(), 2); // the last game read
    QTest::mouseClick(
        m_grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, titleCenter(F::IP));
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 1);
    QSignalSpy cells(m_grid, &GameGrid::cellClicked);
    // Two presses of Up move the current row from 2 to 0 and the row mark with it, without any
    // cellClicked.
    QTest::keyClick(m_grid, Qt::Key_Up);
    QTest::keyClick(m_grid, Qt::Key_Up);
    QCOMPARE(m_model->table().currentRow(), 0);
    QCOMPARE(m_model->headerData(0, Qt::Vertical).toString(),
        QString::fromUtf16(GameListModel::CurrentRowMark));
    QCOMPARE(cells.size(), 0);

    // A sort keeps the game and the grid follows it.
    m_model->change([](GameListTable &t) { t.sort(F::Game_ID, false, true); });
    QCOMPARE(m_grid->currentIndex().row(), 2);
}

void tst_GameGrid::deleteWithConfirmation_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("yes") << 3 << true << 1 << QStringList { "10.0.0.0", "10.0.0.2" };
    QTest::newRow("no") << 3 << false << 1 << QStringList { "10.0.0.0", "10.0.0.1", "10.0.0.2" };
    QTest::newRow("empty list") << 0 << true << 0 << QStringList();
}

void tst_GameGrid::deleteWithConfirmation()
{
    QFETCH(int, rows);
    QFETCH(bool, answer);
    QFETCH(int, asked);
    QFETCH(QStringList, remaining);

    m_model->change([rows](GameListTable &t) { fillRows(t, rows); });
    if (rows > 0)
        m_model->setCurrentRow(1);
    int questions = 0;
    // The injected question replaces the dialog and counts how often it is asked.
    m_grid->setDeleteQuestion([&](QWidget *, const QString &title, const QString &text) {
        ++questions;
        // QCOMPARE returns from its function on failure, so it runs inside this void lambda while
        // the outer lambda still returns a bool.
        [&] {
            QCOMPARE(title, QStringLiteral("Confirm"));
            QCOMPARE(text, QStringLiteral("Delete record?"));
        }();
        return answer;
    });
    QTest::keyClick(m_grid, Qt::Key_Delete); // without Ctrl: nothing
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
    // An empty list asks nothing, even with Ctrl held.
    QCOMPARE(questions, asked);

    QStringList left;
    // Collects the IPs of the rows that remain, in table order.
    for (int row = 0; row < m_model->table().rowCount(); ++row)
        left.append(m_model->table().text(row, F::IP));
    QCOMPARE(left, remaining);
}

QTEST_MAIN(tst_GameGrid)
#include "tst_gamegrid.moc"
