/*
 * Keeps every registered game in memory and writes each change through a SqliteGameFile before
 * making it in memory, so a refused write leaves memory as it was. Public calls take m_mutex,
 * sweep lapsed games with expire(), and then check limits, ownership or budgets before writing.
 * Each game's rendered list line lives in m_records under m_listMutex, so list() can rebuild one
 * string without waiting for a write. When a write fails, written() logs the outage and returns
 * false. Keep-alives and withdrawals are then kept in m_unwrittenTouches and m_unwrittenRemovals,
 * and the next write that succeeds flushes them.
 */
#include "server/store/SqliteGameStore.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "server/net/CallerLevels.h"
#include "server/store/GameListText.h"
#include "server/text/GameToken.h"

SqliteGameStore::SqliteGameStore(const std::string &path, LobbyLimits limits, std::FILE *log)
    : m_limits(limits)
    , m_file(path)
    , m_outage(log, "database")
    , m_addressRate(limits.requestsPerSecond, limits.requestBurst)
    , m_networkRate(limits.networkRequestsPerSecond, limits.networkRequestBurst)
    , m_portCheckRate(limits.portChecksPerNetwork / 60.0, limits.portChecksPerNetwork)
{
    // m_nextExpiry stays 0 here, so the first request sweeps games that lapsed while the lobby was
    // down.
    for (GameRecord &game : m_file.loadAll()) {
        ++m_gamesPerOwner[game.owner];
        game.network = CallerLevels::networkOf(game.owner);
        ++m_gamesPerNetwork[game.network];
        game.site = CallerLevels::siteOf(game.owner);
        ++m_gamesPerSite[game.site];
        for (const std::string &player : game.joined)
            ++game.playersPerSite[CallerLevels::siteOf(player)];
        // The count is one more than the joined set, capped at MaxPlayers: three joined players
        // give 4.
        game.players = std::min<int>(MaxPlayers, 1 + int(game.joined.size()));
        renderRecord(game);
        m_games.emplace(game.id, std::move(game));
    }
    // Expiry goes on from the stored times: games that lapsed while the lobby
    // was down go at the first request.
}

Outcome SqliteGameStore::admit(
    const std::string &caller, const std::string &network, std::int64_t now)
{
    if (!m_addressRate.allow(caller, now))
        return Outcome::TooManyRequests;
    // A refused caller does not use up its neighbours' share.
    if (!m_networkRate.allow(network, now))
        return Outcome::TooManyRequests;
    return Outcome::Ok;
}

RegistrationResult SqliteGameStore::add(const NewGame &newGame, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    expire(now);
    // A limit of zero or less means no limit. With maxGamesPerAddress 2, an owner who already has
    // two games is refused.
    const auto reached = [](const auto &counts, const std::string &key, int limit) {
        if (limit <= 0)
            return false;
        const auto it = counts.find(key);
        return it != counts.end() && it->second >= limit;
    };
    if (m_limits.maxGames > 0 && m_games.size() >= std::size_t(m_limits.maxGames))
        return { Outcome::LobbyFull };
    if (reached(m_gamesPerOwner, newGame.owner, m_limits.maxGamesPerAddress))
        return { Outcome::TooManyFromAddress };
    if (reached(m_gamesPerNetwork, newGame.network, m_limits.maxGamesPerNetwork)
        || reached(m_gamesPerSite, newGame.site, m_limits.maxGamesPerSite()))
        return { Outcome::TooManyFromNetwork };

    GameRecord game;
    game.address = newGame.address;
    game.description = newGame.description;
    game.hasPassword = newGame.hasPassword;
    game.token = newGame.token;
    game.owner = newGame.owner;
    game.network = newGame.network;
    game.site = newGame.site;
    game.createdMs = now;
    game.lastSeenMs = now;
    // The counters and the memory copy change only after the insert succeeds, so a failed insert
    // leaves nothing to undo.
    if (!written([&] { game.id = m_file.insert(game); }))
        return { Outcome::NotStored };
    ++m_gamesPerOwner[newGame.owner];
    ++m_gamesPerNetwork[newGame.network];
    ++m_gamesPerSite[newGame.site];
    // An empty store can hold a stale m_nextExpiry, because expire() returns early and sets it to
    // the maximum once every game has lapsed. A new game can lapse no sooner than now plus expiry:
    // with now 1000 and expiry 60000, that is 61000.
    if (m_games.empty())
        m_nextExpiry = now + m_limits.expiry.count();
    RegistrationResult registration { Outcome::Ok, game.id, game.token };
    renderRecord(game);
    m_games.emplace(game.id, std::move(game));
    listChanged();
    return registration;
}

Outcome SqliteGameStore::refresh(std::int64_t id, std::string_view token, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    expire(now);
    Games::iterator game;
    if (const Outcome owned = findOwned(id, token, game); owned != Outcome::Ok)
        return owned;
    // The keep-alive budget is charged before the write, so a refused refresh never touches the
    // file.
    if (!chargeGame(game->second, now))
        return Outcome::TooManyRequests;
    // A keep-alive needs no room on disk: while the file cannot be written,
    // the time is kept here and written once it can be.
    if (!written([&] { m_file.touch(id, now); }))
        m_unwrittenTouches[id] = now;
    game->second.lastSeenMs = now;
    return Outcome::Ok;
}

PortCheckClaim SqliteGameStore::claimPortCheck(
    std::int64_t id, std::string_view token, const PortCheckAsk &ask, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    expire(now);
    Games::iterator found;
    if (const Outcome owned = findOwned(id, token, found); owned != Outcome::Ok)
        return { owned };
    GameRecord &game = found->second;
    if (!chargeGame(game, now))
        return { Outcome::TooManyRequests };
    // The network port-check budget is consulted last, so a claim refused for any earlier reason
    // does not spend the network's share.
    if (game.address != ask.caller)
        return { Outcome::InvalidAddress };
    if (game.checkedPort != 0 && game.checkedPort != ask.port)
        return { Outcome::AnotherPortChecked };
    if (game.portCheckedMs != 0 && now - game.portCheckedMs < m_limits.portCheckInterval.count())
        return { Outcome::CheckedRecently };
    if (m_limits.portChecksPerNetwork > 0 && !m_portCheckRate.allow(ask.network, now))
        return { Outcome::TooManyPortChecks };
    // The claimed port and its time are set in memory only; this call makes no file write.
    game.checkedPort = ask.port;
    game.portCheckedMs = now;
    return { Outcome::Ok, game.address };
}

Outcome SqliteGameStore::remove(std::int64_t id, std::string_view token, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    expire(now);
    Games::iterator game;
    if (const Outcome owned = findOwned(id, token, game); owned != Outcome::Ok)
        return owned;
    // Nor does a withdrawal: the game goes now, from the file once it can.
    if (!written([&] { m_file.remove({ id }); }))
        m_unwrittenRemovals.insert(id);
    // The game leaves memory whether or not the file took the removal.
    erase(game);
    return Outcome::Ok;
}

Outcome SqliteGameStore::join(std::int64_t id, const std::string &caller, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    const auto it = liveGame(id, now);
    if (it == m_games.end())
        return Outcome::GameNotFound;
    GameRecord &game = it->second;
    const std::string player = CallerLevels::playerOf(caller);
    const std::string site = CallerLevels::siteOf(caller);
    const int perSite = m_limits.maxPlayersPerSite();
    // The count stops at MaxPlayers, and at a site's share; so does the set
    // of players behind it.
    if (game.joined.contains(player) || game.players >= MaxPlayers
        || (perSite > 0 && game.playersPerSite[site] >= perSite))
        return Outcome::Ok;
    // The file gets the count as it will be after the join; memory changes only once that write
    // succeeds.
    if (!written([&] { m_file.addPlayer(id, player, game.players + 1); }))
        return Outcome::NotStored;
    game.joined.insert(player);
    ++game.playersPerSite[site];
    ++game.players;
    renderRecord(game);
    listChanged();
    return Outcome::Ok;
}

Outcome SqliteGameStore::leave(std::int64_t id, const std::string &caller, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    const auto it = liveGame(id, now);
    if (it == m_games.end())
        return Outcome::GameNotFound;
    GameRecord &game = it->second;
    const std::string player = CallerLevels::playerOf(caller);
    // A caller who is not in the game answers Ok, so leaving twice is harmless.
    if (!game.joined.contains(player))
        return Outcome::Ok;
    if (!written([&] { m_file.removePlayer(id, player, game.players - 1); }))
        return Outcome::NotStored;
    game.joined.erase(player);
    --game.playersPerSite[CallerLevels::siteOf(caller)];
    --game.players;
    renderRecord(game);
    listChanged();
    return Outcome::Ok;
}

GameList SqliteGameStore::list(std::int64_t now)
{
    {
        // Lapsed games go first; a write under way does that itself, and
        // the list need not wait for its file.
        const std::unique_lock lock(m_mutex, std::try_to_lock);
        if (lock)
            expire(now);
    }
    const std::lock_guard listLock(m_listMutex);
    // Lock order is m_mutex before m_listMutex, as in renderRecord and erase; m_mutex is released
    // above, so this call never holds both.
    if (!m_listCurrent || !m_list) {
        // Each record is kept rendered: the list is one exact allocation and
        // copies, however many games changed.
        std::size_t size = 0;
        for (const auto &[id, record] : m_records)
            size += record.size();
        std::string list;
        list.reserve(size);
        for (const auto &[id, record] : m_records)
            list += record;
        // Callers keep the old shared string while a newer one is built, so a reply never sees a
        // list being changed.
        m_list = std::make_shared<const std::string>(std::move(list));
        m_listCurrent = true;
    }
    return { Outcome::Ok, m_list };
}

Listing SqliteGameStore::listing(std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    expire(now);
    // The vector is rebuilt only after listChanged() drops it; refreshes leave it as it is,
    // because it does not show lastSeenMs.
    if (!m_listing) {
        auto games = std::make_shared<std::vector<ListedGame>>();
        games->reserve(m_games.size());
        for (const auto &[id, game] : m_games)
            games->push_back({ id, game.address, game.players, game.hasPassword, game.description,
                game.createdMs, game.owner });
        m_listing = std::move(games);
    }
    // m_expired counts every game that has lapsed since start.
    return { Outcome::Ok, m_listing, m_expired };
}

Unlisting SqliteGameStore::unlist(std::int64_t id, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    const auto game = liveGame(id, now);
    if (game == m_games.end())
        return { Outcome::GameNotFound };
    if (!written([&] { m_file.remove({ id }); }))
        return { Outcome::NotStored };
    Unlisting unlisted { Outcome::Ok, game->second.owner };
    erase(game);
    return unlisted;
}

BatchUnlisting SqliteGameStore::unlist(const std::vector<std::int64_t> &ids, std::int64_t now)
{
    const std::lock_guard lock(m_mutex);
    expire(now);
    BatchUnlisting unlisted;
    for (const std::int64_t id : ids) {
        if (m_games.contains(id))
            unlisted.removed.push_back(id);
    }
    // Sorting and dropping duplicates gives the file each id once and returns the ids in order;
    // ids that are not live are left out.
    std::sort(unlisted.removed.begin(), unlisted.removed.end());
    unlisted.removed.erase(
        std::unique(unlisted.removed.begin(), unlisted.removed.end()), unlisted.removed.end());
    // When the write fails, nothing is erased and the reply lists no ids.
    if (!written([&] { m_file.remove(unlisted.removed); }))
        return { Outcome::NotStored, {} };
    for (const std::int64_t id : unlisted.removed)
        erase(m_games.find(id));
    return unlisted;
}

std::string SqliteGameStore::unhealthy()
{
    // An empty string means healthy.
    return m_outage.inOutage() ? "the database cannot be written" : std::string();
}

void SqliteGameStore::expire(std::int64_t now)
{
    if (m_games.empty() || now < m_nextExpiry)
        return;
    const std::int64_t expiry = m_limits.expiry.count();
    std::vector<std::int64_t> lapsed;
    std::int64_t nextExpiry = std::numeric_limits<std::int64_t>::max();
    for (const auto &[id, game] : m_games) {
        // A game lapses at exactly lastSeen plus expiry: with lastSeen 10000 and expiry 60000, it
        // goes at now 70000.
        if (now >= game.lastSeenMs + expiry)
            lapsed.push_back(id);
        else
            nextExpiry = std::min(nextExpiry, game.lastSeenMs + expiry);
    }
    // Lapsed games leave the list even when the file cannot be written: they
    // are lapsed there too, and go at the next start or sweep.
    if (!lapsed.empty())
        written([&] { m_file.remove(lapsed); });
    for (const std::int64_t id : lapsed)
        erase(m_games.find(id));
    m_expired += lapsed.size();
    // When every game lapsed, this stays at the maximum until add() sets it again.
    m_nextExpiry = nextExpiry;
}

void SqliteGameStore::erase(Games::iterator it)
{
    const auto release = [](auto &counts, const std::string &key) {
        const auto count = counts.find(key);
        // Entries that drop to zero are removed, so the maps hold only owners, networks and sites
        // that still have games.
        if (count != counts.end() && --count->second <= 0)
            counts.erase(count);
    };
    release(m_gamesPerOwner, it->second.owner);
    release(m_gamesPerNetwork, it->second.network);
    release(m_gamesPerSite, it->second.site);
    // A pending keep-alive for a game that has gone is dropped, so writeUnwritten never touches
    // its row.
    m_unwrittenTouches.erase(it->first);
    {
        const std::lock_guard lock(m_listMutex);
        m_records.erase(it->first);
        m_listCurrent = false;
    }
    // The record is erased last because the lines above still read its owner, network and site
    // through it.
    m_games.erase(it);
    listChanged();
}

SqliteGameStore::Games::iterator SqliteGameStore::liveGame(std::int64_t id, std::int64_t now)
{
    expire(now);
    return m_games.find(id);
}

Outcome SqliteGameStore::findOwned(std::int64_t id, std::string_view token, Games::iterator &found)
{
    found = m_games.find(id);
    if (found == m_games.end())
        return Outcome::GameNotFound;
    // The comparison takes the same time wherever the tokens differ.
    if (!LobbyText::tokensEqual(found->second.token, token))
        return Outcome::WrongToken;
    return Outcome::Ok;
}

bool SqliteGameStore::chargeGame(GameRecord &game, std::int64_t now)
{
    // The generic cell rate algorithm, as RedisScripts' Admit.
    const std::int64_t interval = m_limits.keepAliveInterval.count();
    // The game's next due time moves one interval past the later of its due time and now. With
    // interval 1000, burst 3 and requests at 5000, the due times become 6000, 7000 and 8000. The
    // fourth would be 9000, which is 4000 ahead of now and more than 3000, so it is refused. An
    // interval of 0 always allows the request.
    const std::int64_t due = std::max(game.keepAliveDueMs, now) + interval;
    if (interval > 0 && due - now > std::int64_t(m_limits.keepAliveBurst) * interval)
        return false;
    game.keepAliveDueMs = due;
    return true;
}

template <typename Write> bool SqliteGameStore::written(Write &&write)
{
    try {
        write();
    } catch (const StoreError &e) {
        m_outage.failed(e.what());
        return false;
    }
    // Flushing comes only after a success, because a success shows the file takes writes again.
    m_outage.succeeded();
    writeUnwritten();
    return true;
}

void SqliteGameStore::writeUnwritten()
{
    if (m_unwrittenTouches.empty() && m_unwrittenRemovals.empty())
        return;
    try {
        // Each touch is erased as soon as it is written, so a failure part way keeps only the ones
        // still pending.
        for (auto touch = m_unwrittenTouches.begin(); touch != m_unwrittenTouches.end();) {
            m_file.touch(touch->first, touch->second);
            touch = m_unwrittenTouches.erase(touch);
        }
        if (!m_unwrittenRemovals.empty()) {
            // The removals go in one call and are cleared only when it succeeds, so a failure
            // keeps all of them for the next try.
            m_file.remove({ m_unwrittenRemovals.begin(), m_unwrittenRemovals.end() });
            m_unwrittenRemovals.clear();
        }
    } catch (const StoreError &e) {
        m_outage.failed(e.what());
    }
}

void SqliteGameStore::renderRecord(const GameRecord &game)
{
    // The line is built outside the list lock, which is held only for the swap.
    std::string record;
    appendListRecord(
        record, game.address, game.id, game.players, game.hasPassword, game.description);
    const std::lock_guard lock(m_listMutex);
    m_records[game.id] = std::move(record);
    m_listCurrent = false;
}

void SqliteGameStore::listChanged()
{
    // The operator's listing is rebuilt on the next listing() call.
    m_listing.reset();
}
