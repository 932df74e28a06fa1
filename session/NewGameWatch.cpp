/*
 * Turns settled game lists into newGame signals. setOn() starts a timer whose ticks ask for
 * refreshes. follow() connects a refresh's listSettled, which compares each row's key with m_seen.
 * m_baseline makes the first list after switching on only fill m_seen.
 */
#include "session/NewGameWatch.h"

#include "gamelist/GameListReply.h"
#include "gamelist/GameListSortFilterModel.h"
#include "session/GameListRefresh.h"

namespace {

// Room for a whole list and one cut list of the most rows a list may hold.
constexpr qsizetype MaxSeen = 2 * qsizetype(GameListReply::MaxRows);

} // namespace

NewGameWatch::NewGameWatch(
    const GameListSortFilterModel &games, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_games(games)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &NewGameWatch::refreshWanted);
}

NewGameWatch::~NewGameWatch() = default;

void NewGameWatch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    // Switching either way forgets m_seen and restarts the baseline, so games from before a
    // switch-off are never reported on the next list.
    m_seen.clear();
    m_baseline = true;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

QString NewGameWatch::keyOf(const GameRow &game)
{
    // The lobby's id names a game; without one, its host and description do.
    if (game.gameId)
        return QString::number(*game.gameId) + u' ' + game.address;
    // The "- " prefix keeps keys of games without an id apart from numbered ones.
    return QStringLiteral("- ") + game.address + u' ' + game.description;
}

void NewGameWatch::follow(const GameListRefresh &refresh)
{
    connect(&refresh, &GameListRefresh::listSettled, this, &NewGameWatch::listSettled);
}

void NewGameWatch::listSettled(bool whole)
{
    if (!m_on)
        return;
    const GameListModel *model = m_games.gameListModel();
    if (!model)
        return;
    QSet<QString> listed;
    listed.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        const GameRow &game = model->row(row);
        const QString key = keyOf(game);
        listed.insert(key);
        // Every row goes into listed, but only rows the filter shows are reported, so a game
        // hidden when it first appears is not announced when the filter later shows it.
        if (!m_baseline && !m_seen.contains(key) && m_games.showsGame(row))
            emit newGame(game);
    }
    // A cut list adds its keys while the total stays within MaxSeen. Otherwise, and after any
    // whole list, m_seen becomes the current list alone.
    if (!whole && m_seen.size() + listed.size() <= MaxSeen)
        m_seen.unite(listed);
    else
        m_seen = std::move(listed);
    m_baseline = false;
}
