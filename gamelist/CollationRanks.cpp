/*
 * Turns one column's collation order into a dense rank per row. rank collates every text once,
 * compare then answers from the ranks alone, and rowsChanged and rowsRemoved keep the rank vector
 * indexed like the rows in between. A row without a rank makes compare return nullopt.
 */
#include "gamelist/CollationRanks.h"

#include <algorithm>
#include <numeric>

void CollationRanks::rank(const std::vector<GameRow> &rows, int column, const QCollator &collator)
{
    // Clearing first means that a refused column, out of range or the id column, leaves no row
    // ranked and column() at -1.
    clear();
    if (column < 0 || column >= GameListModel::ColumnCount || column == GameListModel::GameId)
        return;
    std::vector<QString> texts;
    texts.reserve(rows.size());
    for (const GameRow &row : rows)
        texts.push_back(GameListModel::cellText(row, GameListModel::Column(column)));
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(texts[std::size_t(a)], texts[std::size_t(b)]) < 0;
    });
    m_ranks.assign(rows.size(), Unranked);
    int rank = 0;
    // The rank rises only where neighbours in sorted order collate differently: texts "b", "a",
    // "b" sort to rows 1, 0, 2 and get ranks 1, 0, 1.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0
            && collator.compare(texts[std::size_t(order[i - 1])], texts[std::size_t(order[i])])
                != 0)
            ++rank;
        m_ranks[std::size_t(order[i])] = rank;
    }
    m_column = column;
}

void CollationRanks::clear()
{
    m_ranks.clear();
    m_column = -1;
}

std::optional<int> CollationRanks::compare(int leftRow, int rightRow) const
{
    const auto rankOf = [this](int row) {
        return std::size_t(row) < m_ranks.size() ? m_ranks[std::size_t(row)] : Unranked;
    };
    const int left = rankOf(leftRow);
    const int right = rankOf(rightRow);
    if (left == Unranked || right == Unranked)
        return std::nullopt;
    return left < right ? -1 : (left > right ? 1 : 0);
}

void CollationRanks::rowsChanged(int first, int last, int firstColumn, int lastColumn)
{
    if (m_column < firstColumn || m_column > lastColumn)
        return;
    for (int row = std::max(first, 0); row <= last && std::size_t(row) < m_ranks.size(); ++row)
        m_ranks[std::size_t(row)] = Unranked;
}

void CollationRanks::rowsRemoved(int first, int last)
{
    if (first < 0 || std::size_t(first) >= m_ranks.size())
        return;
    const auto end = std::min(std::size_t(last) + 1, m_ranks.size());
    // Erasing rather than unranking moves later ranks up along with the rows that follow them.
    m_ranks.erase(m_ranks.begin() + first, m_ranks.begin() + qsizetype(end));
}
