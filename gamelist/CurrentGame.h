#pragma once

#include <optional>

#include <QString>

class GameListSortFilterModel;

// The game the player has picked, remembered by its lobby id so that it can be
// found again after a refresh, a sort or a change of the filter. A game
// without an id is remembered by its address.
class CurrentGame final
{
public:
    // Remembers the game at a row of the proxy; a row outside it forgets.
    void remember(const GameListSortFilterModel &games, int proxyRow);
    void forget() { m_key.reset(); }
    bool isSet() const { return m_key.has_value(); }

    // Where the game stands in the proxy now; -1 when it is no longer listed
    // or the filter hides it. Among equal ids the one at the same address wins.
    int proxyRow(const GameListSortFilterModel &games) const;

private:
    struct Key
    {
        std::optional<qint32> gameId;
        QString address;
    };
    std::optional<Key> m_key;
};
