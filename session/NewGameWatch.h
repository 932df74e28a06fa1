#pragma once

#include <chrono>

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "gamelist/GameRow.h"

class GameListRefresh;
class GameListSortFilterModel;

// Watches the game list for games that appear while the player looks
// elsewhere. While on, it asks for a refresh at every interval and, once each
// refresh has settled (pings in, so the filter judges what the player would
// see), reports every game not in the list before that the current filter lets
// through, once. The first list after switching on only sets what counts as
// seen; a game that merely changed (players, ping) is no new game.
class NewGameWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewGameWatch)

public:
    static constexpr std::chrono::milliseconds DefaultInterval { 60000 };

    explicit NewGameWatch(const GameListSortFilterModel &games,
        std::chrono::milliseconds interval = DefaultInterval, QObject *parent = nullptr);
    ~NewGameWatch() override;

    bool isOn() const { return m_on; }
    // Switching on starts the interval and forgets what was seen.
    void setOn(bool on);

    // What identifies a game from one list to the next.
    static QString keyOf(const GameRow &game);

    // Checks each list that refresh reads once it has settled.
    void follow(const GameListRefresh &refresh);

signals:
    // Time for a refresh (only while on).
    void refreshWanted();
    void newGame(const GameRow &game);

private:
    // A list cut short only adds to what was seen, so the games past its cut
    // are not news when a whole list shows them again.
    void listSettled(bool whole);

    const GameListSortFilterModel &m_games;
    QTimer m_timer;
    bool m_on = false;
    bool m_baseline = true;
    // The games of the last whole list and of the cut ones since, bounded
    // so that a lobby sending only cut lists cannot make it grow without end.
    QSet<QString> m_seen;
};
