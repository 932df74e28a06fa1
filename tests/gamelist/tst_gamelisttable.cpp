/*
 * Tests GameListTable and the GameListModel that shows it, mostly through five stored rows whose
 * descriptions r0 to r4 record their storing order. Table errors are thrown as Failure, and
 * failureOf turns them into message strings so each test can compare the exact text. A row started
 * by append stays pending while its fields are set, until post, a sort or a move of the current
 * row stores it. A closed table fails every field lookup and every sort.
 */
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "Failure.h"
#include "GameListModel.h"
#include "GameListTable.h"

namespace {

using F = GameListTable::Field;

// One row's texts, one per table field, in the same order as the grid's columns.
struct RowSpec
{
    const char *ip, *ping, *id, *players, *password, *description;
};

// Descriptions r0..r4 name each row's storing order.
const RowSpec Rows[] = {
    { "10.0.0.2", "25", "7", "b", "No", "r0" },
    { "10.0.0.1", "100", "", "B", "Yes", "r1" },
    { "10.0.0.2", "Firewalled", "-3", "a", "No", "r2" },
    { "9.0.0.1", "25", "7", "A", "No", "r3" },
    { "10.0.0.1", "3", "", "b", "No", "r4" },
};

// Starts a new row and sets all six fields but does not post it, so the row is left pending for
// the caller to store or to test.
void appendRow(GameListTable &table, const RowSpec &r)
{
    table.append();
    table.setFieldText(F::IP, QString::fromLatin1(r.ip));
    table.setFieldText(F::PING, QString::fromLatin1(r.ping));
    table.setFieldText(F::Game_ID, QString::fromLatin1(r.id));
    table.setFieldText(F::Players, QString::fromLatin1(r.players));
    table.setFieldText(F::Password, QString::fromLatin1(r.password));
    table.setFieldText(F::Description, QString::fromLatin1(r.description));
}

// Closing and reopening drops every earlier row, so a refill starts again from the storing order
// r0 to r4. Each row is posted, which leaves the last one, r4 at row 4, current.
void fill(GameListTable &table)
{
    table.close();
    table.open();
    for (const RowSpec &r : Rows) {
        appendRow(table, r);
        table.post();
    }
}

// Lists the descriptions by row index, for example "r1 r4 r0 r2 r3" after an ascending sort by IP.
QString order(const GameListTable &table)
{
    QStringList tags;
    for (int row = 0; row < table.rowCount(); ++row)
        tags.append(table.text(row, F::Description));
    return tags.join(QLatin1Char(' '));
}

// Only Failure is caught; any other exception passes through. The fixed text marks a call that
// threw nothing.
QString failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class tst_GameListTable final : public QObject
{
    Q_OBJECT

private slots:
    void gameIdConversion_data();
    void gameIdConversion();
    void fieldLookUp();
    void textsAreCut();
    void sort_data();
    void sort();
    void sortKeepsCurrentGame();
    void sortEdges();
    void currentRowAndDelete();
    void modelRows();
    void modelHeadersAndAlignment();
    void modelResetsAfterFailedChange();
};

// Empty text is accepted and shown as empty. Decimal text must fit a signed 32-bit value, so
// 2147483648 fails. Hex text after $, 0x or x reads as a 32-bit pattern, so 0x80000000 becomes
// -2147483648. Leading zeros do not count, as "$0000000000ff" shows, but nine significant hex
// digits fail.
void tst_GameListTable::gameIdConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("leading zeros") << "0042" << true << "42";
    QTest::newRow("plus") << "+17" << true << "17";
    QTest::newRow("minus zero") << "-0" << true << "0";
    QTest::newRow("max") << "2147483647" << true << "2147483647";
    QTest::newRow("min") << "-2147483648" << true << "-2147483648";
    QTest::newRow("over max") << "2147483648" << false << "";
    QTest::newRow("huge") << "99999999999999999999999" << false << "";
    QTest::newRow("dollar hex") << "$7fffffff" << true << "2147483647";
    QTest::newRow("hex pattern") << "0x80000000" << true << "-2147483648";
    QTest::newRow("negated hex") << "-x10" << true << "-16";
    QTest::newRow("hex with zeros") << "$0000000000ff" << true << "255";
    QTest::newRow("nine hex digits") << "X123456789" << false << "";
    QTest::newRow("bad hex digit") << "$1G" << false << "";
    QTest::newRow("two signs") << "+-1" << false << "";
    QTest::newRow("space") << " 1" << false << "";
    QTest::newRow("trailing letter") << "12a" << false << "";
    QTest::newRow("minus alone") << "-" << false << "";
    QTest::newRow("dollar alone") << "$" << false << "";
}

// A rejected text throws a message that quotes it, and a valid one reads back in normalized
// decimal form.
void tst_GameListTable::gameIdConversion()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, shown);

    GameListTable table;
    table.open();
    table.append();
    const QString failure = failureOf([&] { table.setFieldText(QStringLiteral("Game_ID"), text); });
    if (!valid) {
        QCOMPARE(failure,
            QStringLiteral("'%1' is not a valid integer value for field 'Game_ID'").arg(text));
        return;
    }
    QCOMPARE(failure, QStringLiteral("(no failure)"));
    QCOMPARE(table.fieldText(QStringLiteral("Game_ID")), shown);
}

// Lookups by name and by enum, and sorts, all fail with the same "not found" message while the
// table is closed.
void tst_GameListTable::fieldLookUp()
{
    GameListTable table;
    QVERIFY(!table.isOpen());
    // A closed table has no fields, whatever is asked of it.
    QCOMPARE(failureOf([&] { table.fieldText(QStringLiteral("IP")); }),
        QStringLiteral("JvMemoryData1: Field 'IP' not found"));
    QCOMPARE(failureOf([&] { table.fieldText(F::Game_ID); }),
        QStringLiteral("JvMemoryData1: Field 'Game_ID' not found"));
    QCOMPARE(failureOf([&] { table.sort(QStringLiteral("PING"), false, false); }),
        QStringLiteral("JvMemoryData1: Field 'PING' not found"));

    table.open();
    QCOMPARE(failureOf([&] { table.fieldText(QStringLiteral("Nope")); }),
        QStringLiteral("JvMemoryData1: Field 'Nope' not found"));
    // An open table without rows reads every field as empty.
    for (int f = 0; f < GameListTable::FieldCount; ++f)
        QCOMPARE(table.fieldText(GameListTable::fieldName(F(f))), QString());
}

// Description keeps only its first 20 characters, while a 20-character IP is kept whole.
void tst_GameListTable::textsAreCut()
{
    GameListTable table;
    table.open();
    table.append();
    table.setFieldText(QStringLiteral("Description"), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    table.setFieldText(QStringLiteral("IP"), QStringLiteral("12345678901234567890"));
    table.post();
    QCOMPARE(
        table.fieldText(QStringLiteral("Description")), QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(table.fieldText(QStringLiteral("IP")), QStringLiteral("12345678901234567890"));
}

// PING compares as text: "100" < "25" < "3" < "Firewalled", giving r1, then r0 and r3 in storing
// order, then r4 and r2. Game_ID compares as numbers with empty values first: r1, r4, -3 (r2),
// then 7 for both r0 and r3. Case-sensitive Players in the C locale puts capitals first: A (r3), B
// (r1), a (r2), b (r0, r4).
void tst_GameListTable::sort_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("ascending");

    // Equal values keep the storing order; descending is checked as the reverse.
    QTest::newRow("IP") << "IP" << false << "r1 r4 r0 r2 r3";
    QTest::newRow("PING is textual") << "PING" << false << "r1 r0 r3 r4 r2";
    QTest::newRow("Game_ID numeric, no value first") << "Game_ID" << false << "r1 r4 r2 r0 r3";
    QTest::newRow("Password") << "Password" << false << "r0 r2 r3 r4 r1";
    QTest::newRow("Description") << "Description" << false << "r0 r1 r2 r3 r4";
    QTest::newRow("Players ignoring case") << "Players" << true << "r2 r3 r0 r1 r4";
    QTest::newRow("Players by case") << "Players" << false << "r3 r1 r2 r0 r4";
}

void tst_GameListTable::sort()
{
    QFETCH(QString, field);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, ascending);

    // The case-sensitive order is only checked in the C locale.
    if (field == QLatin1String("Players") && !caseInsensitive
        && QLocale::system().language() != QLocale::C)
        QSKIP("the case order of letters depends on the locale; expected values are for C");

    GameListTable table;
    fill(table);
    table.sort(field, caseInsensitive, false);
    QCOMPARE(order(table), ascending);

    // Descending is the exact reverse of ascending, so tied rows also come out in reverse storing
    // order.
    QStringList reversed = ascending.split(QLatin1Char(' '));
    std::reverse(reversed.begin(), reversed.end());
    // Refilling first makes the descending sort start from the storing order, not from the
    // ascending result.
    fill(table);
    table.sort(field, caseInsensitive, true);
    QCOMPARE(order(table), reversed.join(QLatin1Char(' ')));

    // Sorting a sorted table again starts from the storing order, not the last sort.
    table.sort(field, caseInsensitive, false);
    QCOMPARE(order(table), ascending);
}

// The current row follows the game r0 through both sorts rather than staying at index 0.
void tst_GameListTable::sortKeepsCurrentGame()
{
    GameListTable table;
    fill(table);
    table.setCurrentRow(0); // r0
    table.sort(F::Game_ID, false, true);
    QCOMPARE(table.fieldText(F::Description), QStringLiteral("r0"));
    table.sort(F::PING, false, false);
    QCOMPARE(table.fieldText(F::Description), QStringLiteral("r0"));
}

// Sorting an open table with no rows throws nothing and leaves no current row.
void tst_GameListTable::sortEdges()
{
    GameListTable table;
    table.open();
    table.sort(QStringLiteral("Game_ID"), false, true); // nothing to do, nothing said
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(table.currentRow(), -1);

    // A row left pending (a failed refresh) is stored by the sort and takes part.
    fill(table);
    appendRow(table, { "1.1.1.1", "", "", "", "", "late" });
    QVERIFY(table.hasPendingRow());
    table.sort(F::IP, false, false);
    QVERIFY(!table.hasPendingRow());
    QCOMPARE(order(table), QStringLiteral("late r1 r4 r0 r2 r3"));
    QCOMPARE(table.fieldText(F::Description), QStringLiteral("late"));
}

// After a delete, the row that moves into the deleted index becomes current, and after deleting
// the last row the new last row does. Here r2 follows r1, and r3 follows r4.
void tst_GameListTable::currentRowAndDelete()
{
    GameListTable table;
    fill(table);
    QCOMPARE(table.currentRow(), 4);
    table.setCurrentRow(1);
    table.deleteCurrentRow();
    QCOMPARE(order(table), QStringLiteral("r0 r2 r3 r4"));
    QCOMPARE(table.fieldText(F::Description), QStringLiteral("r2"));
    table.setCurrentRow(3);
    table.deleteCurrentRow();
    QCOMPARE(table.fieldText(F::Description), QStringLiteral("r3"));

    // Deleting the pending row drops it; moving off it stores it.
    appendRow(table, { "x", "", "", "", "", "pending" });
    table.deleteCurrentRow();
    QCOMPARE(order(table), QStringLiteral("r0 r2 r3"));
    // Moving the current row to 0 posts the pending row, which is then stored at the end.
    appendRow(table, { "x", "", "", "", "", "kept" });
    table.setCurrentRow(0);
    QVERIFY(!table.hasPendingRow());
    QCOMPARE(order(table), QStringLiteral("r0 r2 r3 kept"));

    // Once every row is deleted there is no current row, and fields read as empty.
    while (table.rowCount() > 0)
        table.deleteCurrentRow();
    QCOMPARE(table.currentRow(), -1);
    QCOMPARE(table.fieldText(F::IP), QString());
}

// The model shows one blank row while the table is closed or empty. Otherwise it shows one row per
// stored row plus any pending row.
void tst_GameListTable::modelRows()
{
    GameListModel model;
    // A grid always shows a row: closed, and open but empty.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), GameListTable::FieldCount);
    QCOMPARE(model.index(0, 0).data().toString(), QString());
    model.change([](GameListTable &t) { t.open(); });
    QCOMPARE(model.rowCount(), 1);

    model.change([](GameListTable &t) { fill(t); });
    QCOMPARE(model.rowCount(), 5);
    // An empty Game_ID is shown as an empty string.
    QCOMPARE(model.index(1, F::Game_ID).data().toString(), QString());
    QCOMPARE(model.index(2, F::Game_ID).data().toString(), QStringLiteral("-3"));

    // A pending row is shown as the last row.
    model.change([](GameListTable &t) {
        t.append();
        t.setFieldText(F::IP, QStringLiteral("pending"));
    });
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.index(5, F::IP).data().toString(), QStringLiteral("pending"));
    // Cells are read-only.
    QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
}

// Column titles are the field names, and only Game_ID is right-aligned.
void tst_GameListTable::modelHeadersAndAlignment()
{
    GameListModel model;
    model.change([](GameListTable &t) { fill(t); });
    const QStringList titles { "IP", "PING", "Game_ID", "Players", "Password", "Description" };
    for (int column = 0; column < GameListTable::FieldCount; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles.at(column));
        const auto alignment
            = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask,
            column == F::Game_ID ? Qt::AlignRight : Qt::AlignLeft);
    }

    // setCurrentRow emits currentRowChanged once with the new row. The vertical header then marks
    // only that row with text.
    QSignalSpy current(&model, &GameListModel::currentRowChanged);
    model.setCurrentRow(2);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first().first().toInt(), 2);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.headerData(row, Qt::Vertical).toString().isEmpty(), row != 2);
}

// change rethrows the Failure but still resets the model once. The view then shows the table as it
// was when the failure happened: the pending row with IP "a".
void tst_GameListTable::modelResetsAfterFailedChange()
{
    GameListModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QVERIFY_THROWS_EXCEPTION(Failure, model.change([](GameListTable &t) {
        t.open();
        t.append();
        t.setFieldText(F::IP, QStringLiteral("a"));
        t.setFieldText(F::Game_ID, QStringLiteral("bad"));
    }));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, F::IP).data().toString(), QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(tst_GameListTable)
#include "tst_gamelisttable.moc"
