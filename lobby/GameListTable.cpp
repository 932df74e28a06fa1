/*
 * Keeps the game list rows in a vector, with an optional pending row that always sits after them
 * as the last row. append starts a pending row, setFieldText fills it, and post moves it into the
 * stored rows stamped with a rising store order. Text fields are cut to MaxTextLength, while
 * Game_ID is parsed into an optional 32-bit integer that accepts decimal and several hex forms and
 * throws Failure otherwise. Sorting permutes row indices with store order as the tie-break, then
 * rebuilds the rows and keeps the current row on the same record.
 */
#include "GameListTable.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include "Failure.h"

namespace {

const std::array<QString, GameListTable::FieldCount> &fieldNames()
{
    // Listed in the enum's order, so a Field value indexes its own name; fieldName and findField
    // both rely on this.
    static const std::array<QString, GameListTable::FieldCount> names { QStringLiteral("IP"),
        QStringLiteral("PING"), QStringLiteral("Game_ID"), QStringLiteral("Players"),
        QStringLiteral("Password"), QStringLiteral("Description") };
    return names;
}

// Being noreturn lets requireField end on this call without a return statement.
[[noreturn]] void throwFieldNotFound(QStringView name)
{
    throw Failure(QStringLiteral("%1: Field '%2' not found")
                      .arg(GameListTable::tableName(), name.toString()));
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // Anything outside 0-9, a-f and A-F gives -1, which parseInteger takes as "not an integer".
    return -1;
}

// Parses the integer forms the table accepts; nullopt means "not an integer".
std::optional<qint32> parseInteger(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    // A hex prefix is "$", a lone "x" or "X", or "0x"/"0X", after an optional sign: "-$10" is
    // negative hex with digits "10". A lone "0" needs a following character to count as a prefix,
    // so it parses as decimal zero.
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-", "$" or "0x", is not an integer.
    if (i == s.size())
        return std::nullopt;

    if (hex) {
        // A 32-bit pattern: "$FFFFFFFF" is -1. Leading zeros are not significant.
        std::uint32_t value = 0;
        // Counting starts at the first non-zero digit, so "$000000001" passes with one significant
        // digit while nine significant digits would need more than 32 bits.
        int significant = 0;
        for (; i < s.size(); ++i) {
            const int d = hexDigit(s[i]);
            if (d < 0)
                return std::nullopt;
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | std::uint32_t(d);
        }
        // Negation wraps in unsigned arithmetic: "-$1" gives 0xFFFFFFFF, read as -1, and
        // "$80000000" reads as the lowest qint32.
        if (negative)
            value = 0u - value;
        return qint32(value);
    }

    // Accumulate the magnitude in 64 bits; the sign decides the upper bound.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
        // The check runs after every digit, so value stays at most 2^31 before the next step and
        // value*10+9 never leaves 64 bits; "2147483648" passes only with a leading '-'.
        if (value > limit)
            return std::nullopt;
    }
    return qint32(negative ? -value : value);
}

} // namespace

QString GameListTable::fieldName(Field field)
{
    // at() throws std::out_of_range for a value outside the six fields.
    return fieldNames().at(std::size_t(field));
}

std::optional<GameListTable::Field> GameListTable::findField(QStringView name)
{
    const auto &names = fieldNames();
    for (int i = 0; i < FieldCount; ++i) {
        if (name.compare(names[std::size_t(i)], Qt::CaseInsensitive) == 0)
            return Field(i);
    }
    return std::nullopt;
}

std::optional<qint32> GameListTable::toGameId(const QString &text)
{
    // An empty text gives no value rather than a failure, and such a row sorts before every row
    // with a value.
    if (text.isEmpty())
        return std::nullopt;
    if (const auto value = parseInteger(text))
        return value;
    throw Failure(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                      .arg(text, fieldName(Game_ID)));
}

void GameListTable::close()
{
    // m_nextOrder is not reset, so store orders keep rising across reloads; only their relative
    // order is used.
    m_rows.clear();
    m_pending.reset();
    m_current = -1;
    m_open = false;
}

void GameListTable::open()
{
    m_open = true;
}

void GameListTable::requireOpen() const
{
    if (!m_open)
        throw Failure(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                          .arg(tableName()));
}

GameListTable::Field GameListTable::requireField(QStringView name) const
{
    // A closed table has no fields at all, so every look-up fails.
    if (m_open) {
        if (const auto field = findField(name))
            return *field;
    }
    // Reached for a closed table or a name that matches no field.
    throwFieldNotFound(name);
}

void GameListTable::append()
{
    requireOpen();
    // Storing the old pending row first keeps at most one row pending; the new one's index equals
    // the stored count, which rowAt maps to the pending row.
    post();
    m_pending.emplace(Row {});
    m_current = int(m_rows.size());
}

void GameListTable::assign(Row &row, Field field, const QString &text)
{
    if (field == Game_ID)
        row.gameId = toGameId(text);
    else
        row.texts[std::size_t(field)] = text.left(MaxTextLength);
}

void GameListTable::setFieldText(const QString &field, const QString &text)
{
    setFieldText(requireField(field), text);
}

void GameListTable::setFieldText(Field field, const QString &text)
{
    // A closed table reports the field as not found, as the name look-up does, before the pending
    // check is reached.
    if (!m_open)
        throwFieldNotFound(fieldName(field));
    if (!m_pending)
        throw Failure(QStringLiteral("%1: Dataset not in edit or insert mode").arg(tableName()));
    assign(*m_pending, field, text);
}

QString GameListTable::fieldText(const QString &field) const
{
    return fieldText(requireField(field));
}

QString GameListTable::fieldText(Field field) const
{
    if (!m_open)
        throwFieldNotFound(fieldName(field));
    // m_current may point at the pending row; text() reaches it through rowAt.
    if (m_current < 0)
        return QString();
    return text(m_current, field);
}

void GameListTable::post()
{
    if (!m_pending)
        return;
    // Stamped only when stored; sort breaks ties by this stamp, so equal rows stay in storing
    // order.
    m_pending->storeOrder = m_nextOrder++;
    m_rows.push_back(std::move(*m_pending));
    m_pending.reset();
    m_current = int(m_rows.size()) - 1;
}

void GameListTable::cancel()
{
    if (!m_pending)
        return;
    m_pending.reset();
    // After a cancel the last stored row becomes current, or -1 when no row is stored.
    m_current = int(m_rows.size()) - 1;
}

void GameListTable::sort(const QString &field, bool caseInsensitive, bool descending)
{
    sort(requireField(field), caseInsensitive, descending);
}

void GameListTable::sort(Field field, bool caseInsensitive, bool descending)
{
    if (!m_open)
        throwFieldNotFound(fieldName(field));
    // Storing first means every index below lies in m_rows and the pending row is sorted along
    // with the rest.
    post();
    if (m_rows.empty())
        return;

    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The storing order breaks ties, which makes the order total: descending
    // is then simply the ascending order read backwards.
    const auto byStoreOrder = [this](int a, int b) {
        return m_rows[std::size_t(a)].storeOrder < m_rows[std::size_t(b)].storeOrder;
    };

    if (field == Game_ID) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const auto &x = m_rows[std::size_t(a)].gameId;
            const auto &y = m_rows[std::size_t(b)].gameId;
            // std::optional orders an empty value before any value.
            if (x != y)
                return x < y; // no value orders before every value
            return byStoreOrder(a, b);
        });
    } else {
        const std::size_t column = std::size_t(field);
        const QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C) {
            // The C locale's collator orders by code point but its sort keys
            // ignore the case flag, so fold the texts here instead.
            std::vector<QString> keys;
            keys.reserve(m_rows.size());
            for (const Row &row : m_rows)
                keys.push_back(
                    caseInsensitive ? row.texts[column].toCaseFolded() : row.texts[column]);
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = QString::compare(keys[std::size_t(a)], keys[std::size_t(b)]);
                if (c != 0)
                    return c < 0;
                return byStoreOrder(a, b);
            });
        } else {
            QCollator collator { locale };
            collator.setCaseSensitivity(caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            // Without numeric mode digits compare as text, so in most locales "10" sorts before
            // "9".
            collator.setNumericMode(false);
            // One key per row instead of a collation per comparison.
            std::vector<QCollatorSortKey> keys;
            keys.reserve(m_rows.size());
            for (const Row &row : m_rows)
                keys.push_back(collator.sortKey(row.texts[column]));
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
                if (c != 0)
                    return c < 0;
                return byStoreOrder(a, b);
            });
        }
    }
    if (descending)
        std::reverse(order.begin(), order.end());

    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    int current = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // m_current is an index into the old order; the position where that row lands becomes the
        // new current. -1 matches nothing and stays -1.
        if (order[i] == m_current)
            current = int(i);
        sorted.push_back(std::move(m_rows[std::size_t(order[i])]));
    }
    m_rows = std::move(sorted);
    m_current = current;
}

GameListTable::Row &GameListTable::rowAt(int row)
{
    // An index equal to the stored count means the pending row when there is one; any other index
    // goes through at(), which throws when out of range.
    if (row == int(m_rows.size()) && m_pending)
        return *m_pending;
    return m_rows.at(std::size_t(row));
}

const GameListTable::Row &GameListTable::rowAt(int row) const
{
    if (row == int(m_rows.size()) && m_pending)
        return *m_pending;
    return m_rows.at(std::size_t(row));
}

QString GameListTable::text(int row, Field field) const
{
    const Row &r = rowAt(row);
    if (field == Game_ID)
        return r.gameId ? QString::number(*r.gameId) : QString();
    return r.texts[std::size_t(field)];
}

void GameListTable::setText(int row, Field field, const QString &text)
{
    // Uses the same assign as setFieldText, so the cut and the Game_ID parse apply here too.
    assign(rowAt(row), field, text);
}

void GameListTable::setCurrentRow(int row)
{
    // rowCount includes the pending row, so moving onto it is allowed and does not store it.
    if (row < 0 || row >= rowCount() || row == m_current)
        return;
    // The pending row is the last one, so storing it moves no other row.
    post();
    m_current = row;
}

void GameListTable::deleteCurrentRow()
{
    if (m_current < 0)
        return;
    // A current pending row is only dropped, which leaves the last stored row current.
    if (m_pending && m_current == int(m_rows.size())) {
        cancel();
        return;
    }
    m_rows.erase(m_rows.begin() + m_current);
    // After the erase the same index holds the following row; min keeps a removed last row's index
    // in range, e.g. 3 rows with current 2 give 2 rows with current 1, and an emptied table gives
    // -1.
    m_current = std::min(m_current, int(m_rows.size()) - 1);
}
