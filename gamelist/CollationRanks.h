#pragma once

#include <optional>
#include <vector>

#include <QCollator>

#include "gamelist/GameListModel.h"

// One text column's collation order as a number per row, so that a sort
// collates each row once instead of at every comparison. Rows with equal
// texts get equal ranks. A row whose text changed loses its rank until the
// column is ranked again; comparisons involving it must collate its text.
class CollationRanks final
{
public:
    // Ranks every row of a text column; other columns are left unranked.
    void rank(const std::vector<GameRow> &rows, int column, const QCollator &collator);
    void clear();

    int column() const { return m_column; }
    // The order of two rows of the ranked column: negative, zero or
    // positive; nullopt when either of them has no rank.
    std::optional<int> compare(int leftRow, int rightRow) const;

    // Keeps the ranks in step with the rows.
    void rowsChanged(int first, int last, int firstColumn, int lastColumn);
    void rowsRemoved(int first, int last);

private:
    static constexpr int Unranked = -1;
    std::vector<int> m_ranks;
    int m_column = -1;
};
