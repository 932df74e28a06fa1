#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The in-memory table behind the game list grid. It behaves like a small
// data set: closed until first opened, one pending row while a row is being
// filled, a current row, and a stable sort on one field. Failures are thrown
// as Failure with the texts the user sees in the error box.
class GameListTable final
{
public:
    enum Field : int
    {
        IP,
        PING,
        Game_ID,
        Players,
        Password,
        Description
    };
    static constexpr int FieldCount = 6;
    // Every text field keeps at most this many characters; longer texts are cut.
    static constexpr int MaxTextLength = 20;

    static QString tableName() { return QStringLiteral("JvMemoryData1"); }
    static QString fieldName(Field field);
    // Field names match without regard to case, as data set look-ups do.
    static std::optional<Field> findField(QStringView name);

    // Integer conversion of a Game_ID text: empty gives no value, anything
    // that is not a 32-bit integer throws Failure.
    static std::optional<qint32> toGameId(const QString &text);

    // Drops every row, the pending row and the order.
    void close();
    // An empty table with the six fields; a no-op while already open.
    void open();
    bool isOpen() const { return m_open; }

    // Starts a pending row after all stored rows and makes it current. A row
    // still pending is stored first.
    void append();
    // Sets a field of the pending row.
    void setFieldText(const QString &field, const QString &text);
    void setFieldText(Field field, const QString &text);
    // A field of the current row; empty for an open table without rows.
    QString fieldText(const QString &field) const;
    QString fieldText(Field field) const;
    // Stores the pending row after all stored rows; it stays current.
    // Does nothing when no row is pending.
    void post();
    // Drops the pending row, if any.
    void cancel();

    // Stable sort on one field. Rows with equal values keep their storing
    // order, and a descending sort is the exact reverse of the ascending one.
    // The current row stays on the same game. A pending row is stored first.
    void sort(const QString &field, bool caseInsensitive, bool descending);
    void sort(Field field, bool caseInsensitive, bool descending);

    // Stored rows plus the pending one, which is always the last row.
    int rowCount() const { return int(m_rows.size()) + (m_pending ? 1 : 0); }
    bool hasPendingRow() const { return m_pending.has_value(); }
    // A cell as it is shown: Game_ID as plain decimal, empty without a value.
    // No look-up failure here; row must lie in [0, rowCount()).
    QString text(int row, Field field) const;
    // Sets a text field of any row, stored or pending, with the usual cut.
    void setText(int row, Field field, const QString &text);

    // -1 when the table has no rows.
    int currentRow() const { return m_current; }
    // Moving off a pending row stores it first, as leaving an edited record does.
    void setCurrentRow(int row);
    // Removes the current row (or drops the pending one); the row after it
    // becomes current, or the new last row when it was the last.
    void deleteCurrentRow();

private:
    struct Row
    {
        std::array<QString, FieldCount> texts; // the Game_ID slot stays unused
        std::optional<qint32> gameId;
        std::uint64_t storeOrder; // set when the row is stored
    };

    Field requireField(QStringView name) const;
    void requireOpen() const;
    Row &rowAt(int row);
    const Row &rowAt(int row) const;
    static void assign(Row &row, Field field, const QString &text);

    std::vector<Row> m_rows;
    std::optional<Row> m_pending;
    int m_current = -1;
    std::uint64_t m_nextOrder = 0;
    bool m_open = false;
};
