/*
 * Keeps the picked game's id and address from a proxy row, and finds the game again by scanning
 * the proxy's rows in order.
 */
#include "gamelist/CurrentGame.h"

#include "gamelist/GameListSortFilterModel.h"

void CurrentGame::remember(const GameListSortFilterModel &games, int proxyRow)
{
    if (proxyRow < 0 || proxyRow >= games.rowCount()) {
        forget();
        return;
    }
    const GameRow &game = games.game(proxyRow);
    m_key = Key { game.gameId, game.address };
}

int CurrentGame::proxyRow(const GameListSortFilterModel &games) const
{
    if (!m_key)
        return -1;
    int sameId = -1;
    for (int row = 0; row < games.rowCount(); ++row) {
        const GameRow &game = games.game(row);
        if (game.gameId != m_key->gameId)
            continue;
        if (game.address == m_key->address)
            return row;
        // With no id, only the address can match. With an id, the first row bearing it stands in
        // when no row has the same address.
        if (sameId < 0 && m_key->gameId)
            sameId = row;
    }
    return sameId;
}
