#include "server/store/RedisGameStore.h"

#include <algorithm>
#include <cstdlib>

#include <hiredis/hiredis.h>

#include "server/net/CallerLevels.h"

namespace {

using namespace std::chrono_literals;

// How long a node in an outage answers at once before it tries Redis again.
constexpr auto RetryPeriod = 250ms;
// A node's list is never older than this, whatever other nodes changed.
constexpr std::int64_t ListMaxAgeMs = 1000;

std::string_view text(const redisReply *reply)
{
    return reply && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS)
        ? std::string_view(reply->str, reply->len)
        : std::string_view();
}

// The scripts answer 0 for Ok and small negative numbers for refusals.
Outcome ownedOutcome(const RedisReply &reply)
{
    if (!reply || reply->type != REDIS_REPLY_INTEGER)
        return Outcome::Unavailable;
    switch (reply->integer) {
    case 0:
        return Outcome::Ok;
    case -2:
        return Outcome::WrongToken;
    case -3:
        return Outcome::TooManyRequests;
    default:
        return Outcome::GameNotFound;
    }
}

} // namespace

RedisGameStore::RedisGameStore(const RedisAddress &address, LobbyLimits limits,
    std::chrono::milliseconds timeout, std::FILE *log)
    : m_address(address)
    , m_limits(limits)
    , m_timeout(timeout)
    , m_expiry(std::to_string(limits.expiry.count()))
    , m_outage(log, "redis " + address.describe())
{
    std::string error;
    std::unique_ptr<RedisConnection> connection = RedisConnection::open(address, timeout, error);
    if (!connection)
        throw StoreError("cannot reach redis at " + address.describe() + ": " + error);
    for (int script = 0; script < RedisScripts::ScriptCount; ++script) {
        const RedisReply reply = connection->command(
            { "SCRIPT", "LOAD", RedisScripts::source(RedisScripts::Script(script)) });
        if (!reply || reply->type != REDIS_REPLY_STRING)
            throw StoreError("redis at " + address.describe() + " refused the lobby's scripts: "
                + (reply ? std::string(text(reply.get())) : connection->error()));
        m_shas[script] = std::string(text(reply.get()));
    }
    measureClock(*connection);
    giveBack(std::move(connection));
}

Outcome RedisGameStore::admit(
    const std::string &caller, const std::string &network, std::int64_t now)
{
    if (m_limits.requestsPerSecond <= 0 && m_limits.networkRequestsPerSecond <= 0)
        return Outcome::Ok;
    const std::string addressKey = "skarnel:rate:a:" + caller;
    const std::string networkKey = "skarnel:rate:n:" + network;
    const std::string nowText = std::to_string(now);
    const std::string rate = std::to_string(m_limits.requestsPerSecond);
    const std::string burst = std::to_string(std::max(1.0, m_limits.requestBurst));
    const std::string networkRate = std::to_string(m_limits.networkRequestsPerSecond);
    const std::string networkBurst = std::to_string(std::max(1.0, m_limits.networkRequestBurst));
    const RedisReply reply = run(RedisScripts::Admit, { addressKey, networkKey },
        { nowText, rate, burst, networkRate, networkBurst });
    // Without Redis the rate is unknown: let the request on, so that what
    // needs no store (the caller's address, the version) is still served;
    // what needs it is refused with Unavailable all the same.
    if (!reply || reply->type != REDIS_REPLY_INTEGER)
        return Outcome::Ok;
    return reply->integer == 0 ? Outcome::Ok : Outcome::TooManyRequests;
}

RegistrationResult RedisGameStore::add(const NewGame &game, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string maxGames = std::to_string(m_limits.maxGames);
    const std::string perAddress = std::to_string(m_limits.maxGamesPerAddress);
    const std::string perNetwork = std::to_string(m_limits.maxGamesPerNetwork);
    const std::string perSite = std::to_string(m_limits.maxGamesPerSite());
    // Half the time-out on Redis's clock, so that an error in the measured
    // offset of up to that much still leaves the script's deadline before
    // the moment this node gives up.
    const auto sent = std::chrono::steady_clock::now();
    const std::string deadline = std::to_string(redisClockAt(sent + m_timeout / 2));
    const RedisReply reply = run(RedisScripts::Add, {},
        { nowText, m_expiry, maxGames, perAddress, perNetwork, game.owner, game.network,
            game.address, game.description, game.hasPassword ? "1" : "0", game.token, game.site,
            perSite, deadline });
    changed();
    if (!reply || reply->type != REDIS_REPLY_INTEGER) {
        // A Redis that hangs may still run the registration once it wakes:
        // the caller is told it failed, so it must never stand.
        voidLater(game.token);
        return { Outcome::Unavailable };
    }
    switch (reply->integer) {
    case -1:
        return { Outcome::LobbyFull };
    case -2:
        return { Outcome::TooManyFromAddress };
    case -3:
        return { Outcome::TooManyFromNetwork };
    case -5:
        // Too late by Redis's clock, yet answered in time by this node's: the
        // offset is off (a clock was set); measure it again.
        if (std::chrono::steady_clock::now() - sent < m_timeout / 2)
            m_clockMeasuredAt = std::chrono::steady_clock::time_point::min();
        return { Outcome::Unavailable };
    default:
        if (reply->integer > 0)
            return { Outcome::Ok, reply->integer, game.token };
        // Any other code (-4: the token was voided) registered nothing that
        // may stand: the caller is told it failed and retries with a new token.
        voidLater(game.token);
        return { Outcome::Unavailable };
    }
}

Outcome RedisGameStore::refresh(std::int64_t id, std::string_view token, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string idText = std::to_string(id);
    const std::string interval = std::to_string(m_limits.keepAliveInterval.count());
    const std::string burst = std::to_string(m_limits.keepAliveBurst);
    return ownedOutcome(
        run(RedisScripts::Refresh, {}, { nowText, m_expiry, idText, token, interval, burst }));
}

Outcome RedisGameStore::remove(std::int64_t id, std::string_view token, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string idText = std::to_string(id);
    const Outcome outcome
        = ownedOutcome(run(RedisScripts::Remove, {}, { nowText, m_expiry, idText, token }));
    changed();
    return outcome;
}

Outcome RedisGameStore::join(std::int64_t id, const std::string &caller, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string idText = std::to_string(id);
    const std::string most = std::to_string(MaxPlayers);
    const std::string player = CallerLevels::playerOf(caller);
    const std::string site = CallerLevels::siteOf(caller);
    const std::string perSite = std::to_string(m_limits.maxPlayersPerSite());
    const Outcome outcome = ownedOutcome(
        run(RedisScripts::Join, {}, { nowText, m_expiry, idText, player, most, site, perSite }));
    changed();
    return outcome;
}

Outcome RedisGameStore::leave(std::int64_t id, const std::string &caller, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string idText = std::to_string(id);
    const std::string player = CallerLevels::playerOf(caller);
    const std::string site = CallerLevels::siteOf(caller);
    const Outcome outcome
        = ownedOutcome(run(RedisScripts::Leave, {}, { nowText, m_expiry, idText, player, site }));
    changed();
    return outcome;
}

PortCheckClaim RedisGameStore::claimPortCheck(
    std::int64_t id, std::string_view token, const PortCheckAsk &ask, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string idText = std::to_string(id);
    const std::string interval = std::to_string(m_limits.keepAliveInterval.count());
    const std::string burst = std::to_string(m_limits.keepAliveBurst);
    const std::string port = std::to_string(ask.port);
    const std::string checkInterval = std::to_string(m_limits.portCheckInterval.count());
    const std::string perNetwork = std::to_string(m_limits.portChecksPerNetwork);
    const RedisReply reply = run(RedisScripts::ClaimPortCheck, {},
        { nowText, m_expiry, idText, token, interval, burst, ask.caller, port, checkInterval,
            ask.network, perNetwork });
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements < 1
        || reply->element[0]->type != REDIS_REPLY_INTEGER)
        return { Outcome::Unavailable };
    switch (reply->element[0]->integer) {
    case 0:
        if (reply->elements < 2)
            return { Outcome::Unavailable };
        return { Outcome::Ok, std::string(text(reply->element[1])) };
    case -2:
        return { Outcome::WrongToken };
    case -3:
        return { Outcome::TooManyRequests };
    case -4:
        return { Outcome::InvalidAddress };
    case -5:
        return { Outcome::AnotherPortChecked };
    case -6:
        return { Outcome::CheckedRecently };
    case -7:
        return { Outcome::TooManyPortChecks };
    default:
        return { Outcome::GameNotFound };
    }
}

GameList RedisGameStore::list(std::int64_t now)
{
    const std::lock_guard lock(m_listMutex);
    const std::uint64_t changes = m_changes.load();
    if (m_list && changes == m_listChanges && now >= m_listReadAt
        && now - m_listReadAt < ListMaxAgeMs)
        return { Outcome::Ok, m_list };

    // Read before the script runs: an outage meanwhile makes the next call read afresh.
    const std::uint64_t generation = m_generation.load();
    const bool held = m_list && !m_listVersion.empty() && generation == m_listGeneration;
    const std::string nowText = std::to_string(now);
    const RedisReply reply = run(RedisScripts::List, {},
        { nowText, m_expiry, held ? std::string_view(m_listVersion) : std::string_view() });
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements < 1)
        return { Outcome::Unavailable };
    const std::string_view version = text(reply->element[0]);
    if (held && version == m_listVersion) {
        m_listReadAt = now;
        m_listChanges = changes;
        return { Outcome::Ok, m_list };
    }
    if (reply->elements < 2)
        return { Outcome::Unavailable };
    // The version only with its body, or a later read would take the old body for it.
    m_list = std::make_shared<const std::string>(text(reply->element[1]));
    m_listVersion = std::string(version);
    m_listReadAt = now;
    m_listChanges = changes;
    m_listGeneration = generation;
    return { Outcome::Ok, m_list };
}

Listing RedisGameStore::listing(std::int64_t now)
{
    const std::lock_guard lock(m_listMutex);
    const std::uint64_t changes = m_changes.load();
    if (m_listing.games && changes == m_listingChanges && now >= m_listingReadAt
        && now - m_listingReadAt < ListMaxAgeMs)
        return m_listing;

    // As in list(): a version from before an outage may come back with other games behind it.
    const std::uint64_t generation = m_generation.load();
    const bool held
        = m_listing.games && !m_listingVersion.empty() && generation == m_listingGeneration;
    const std::string nowText = std::to_string(now);
    const RedisReply reply = run(RedisScripts::Listing, {},
        { nowText, m_expiry, held ? std::string_view(m_listingVersion) : std::string_view() });
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements < 1)
        return { Outcome::Unavailable };
    const std::string_view version = text(reply->element[0]);
    if (held && version == m_listingVersion) {
        m_listingReadAt = now;
        m_listingChanges = changes;
        return m_listing;
    }
    if (reply->elements < 2)
        return { Outcome::Unavailable };

    constexpr std::size_t Fields = 7;
    const auto number = [](const redisReply *field) {
        return std::strtoll(std::string(text(field)).c_str(), nullptr, 10);
    };
    auto games = std::make_shared<std::vector<ListedGame>>();
    games->reserve((reply->elements - 2) / Fields);
    for (std::size_t at = 2; at + Fields <= reply->elements; at += Fields) {
        redisReply *const *field = reply->element + at;
        games->push_back({ number(field[0]), std::string(text(field[1])), int(number(field[6])),
            text(field[2]) == "1", std::string(text(field[3])), number(field[4]),
            std::string(text(field[5])) });
    }
    m_listing = { Outcome::Ok, std::move(games), std::uint64_t(number(reply->element[1])) };
    m_listingVersion = std::string(version);
    m_listingReadAt = now;
    m_listingChanges = changes;
    m_listingGeneration = generation;
    return m_listing;
}

Unlisting RedisGameStore::unlist(std::int64_t id, std::int64_t now)
{
    const std::string nowText = std::to_string(now);
    const std::string idText = std::to_string(id);
    const RedisReply reply = run(RedisScripts::Unlist, {}, { nowText, m_expiry, idText });
    changed();
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 1)
        return { Outcome::Unavailable };
    const std::string_view owner = text(reply->element[0]);
    if (owner.empty())
        return { Outcome::GameNotFound };
    return { Outcome::Ok, std::string(owner) };
}

BatchUnlisting RedisGameStore::unlist(const std::vector<std::int64_t> &ids, std::int64_t now)
{
    // In slices, so that no one script holds Redis for long.
    constexpr std::size_t Slice = 1000;
    const std::string nowText = std::to_string(now);
    BatchUnlisting unlisted;
    for (std::size_t first = 0; first < ids.size(); first += Slice) {
        std::vector<std::string> idTexts;
        for (std::size_t i = first; i < std::min(ids.size(), first + Slice); ++i)
            idTexts.push_back(std::to_string(ids[i]));
        std::vector<std::string_view> arguments { nowText, m_expiry };
        arguments.insert(arguments.end(), idTexts.begin(), idTexts.end());
        const RedisReply reply = run(RedisScripts::Unlist, {}, arguments);
        changed();
        if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != idTexts.size()) {
            unlisted.outcome = Outcome::Unavailable;
            return unlisted;
        }
        for (std::size_t i = 0; i < reply->elements; ++i) {
            if (!text(reply->element[i]).empty())
                unlisted.removed.push_back(ids[first + i]);
        }
    }
    return unlisted;
}

std::string RedisGameStore::unhealthy()
{
    std::unique_ptr<RedisConnection> connection = borrow();
    if (!connection)
        return "redis at " + m_address.describe() + " cannot be reached";
    const RedisReply reply = connection->command({ "PING" });
    if (!reply) {
        std::string why = "redis at " + m_address.describe() + ": " + connection->error();
        m_outage.failed(connection->error());
        return why;
    }
    giveBack(std::move(connection));
    if (reply->type == REDIS_REPLY_ERROR)
        return "redis at " + m_address.describe() + ": " + std::string(reply->str, reply->len);
    return {};
}

void RedisGameStore::voidLater(const std::string &token)
{
    const std::lock_guard lock(m_voidMutex);
    // Bounded: past this many, Redis has been gone far longer than any
    // hang a registration could outlive, and the oldest are given up.
    constexpr std::size_t MaxPending = 10000;
    if (m_voids.size() >= MaxPending)
        m_voids.erase(m_voids.begin());
    m_voids.push_back(token);
    m_voidsPending = true;
}

RedisReply RedisGameStore::run(RedisScripts::Script script,
    const std::vector<std::string_view> &keys, const std::vector<std::string_view> &arguments)
{
    // Registrations left unconfirmed go first, while the connection is known good.
    if (m_voidsPending.load() && script != RedisScripts::Void) {
        std::vector<std::string> tokens;
        {
            const std::lock_guard lock(m_voidMutex);
            tokens.swap(m_voids);
            m_voidsPending = false;
        }
        if (!tokens.empty()) {
            // Time 0: the script's sweep drops nothing; expiry is left to the others.
            std::vector<std::string_view> voidArguments { "0", m_expiry };
            voidArguments.insert(voidArguments.end(), tokens.begin(), tokens.end());
            if (!run(RedisScripts::Void, {}, voidArguments)) {
                for (const std::string &token : tokens)
                    voidLater(token);
                return nullptr;
            }
            changed();
        }
    }
    std::unique_ptr<RedisConnection> connection = borrow();
    if (!connection)
        return nullptr;
    const std::string keyCount = std::to_string(keys.size());
    std::vector<std::string_view> command { "EVALSHA", m_shas[script], keyCount };
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), arguments.begin(), arguments.end());
    RedisReply reply = connection->command(command);
    // A restarted Redis has forgotten the scripts; EVAL teaches it again.
    if (reply && reply->type == REDIS_REPLY_ERROR
        && std::string_view(reply->str, reply->len).starts_with("NOSCRIPT")) {
        command[0] = "EVAL";
        command[1] = RedisScripts::source(script);
        reply = connection->command(command);
    }
    if (!reply) {
        m_outage.failed(connection->error());
        // A broken connection means Redis went away: the idle ones are as
        // dead, and the next request should connect afresh.
        ++m_generation;
        const std::lock_guard lock(m_poolMutex);
        m_idle.clear();
        // A Redis that hangs would hold every request for a whole time-out:
        // answer at once for a while, as after a failed connect. One that
        // closed the connection (restarted) may be back already.
        if (connection->timedOut())
            m_retryAfter = std::chrono::steady_clock::now() + RetryPeriod;
        return nullptr;
    }
    if (reply->type == REDIS_REPLY_ERROR) {
        // Redis answers but will not write (out of memory, a failing disk, a replica).
        m_outage.failed(std::string(reply->str, reply->len));
        giveBack(std::move(connection));
        return nullptr;
    }
    m_outage.succeeded();
    giveBack(std::move(connection));
    return reply;
}

std::int64_t RedisGameStore::redisClockAt(std::chrono::steady_clock::time_point when) const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(when.time_since_epoch()).count() + m_redisClockAhead.load();
}

void RedisGameStore::measureClock(RedisConnection &connection)
{
    using namespace std::chrono;
    const auto asked = steady_clock::now();
    const RedisReply reply = connection.command({ "TIME" });
    const auto answered = steady_clock::now();
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2)
        return;
    const std::int64_t redisMs
        = std::strtoll(std::string(text(reply->element[0])).c_str(), nullptr, 10) * 1000
        + std::strtoll(std::string(text(reply->element[1])).c_str(), nullptr, 10) / 1000;
    const auto middle = asked + (answered - asked) / 2;
    m_redisClockAhead = redisMs - duration_cast<milliseconds>(middle.time_since_epoch()).count();
    m_clockMeasuredAt = answered;
}

std::unique_ptr<RedisConnection> RedisGameStore::borrow()
{
    // Redis's clock may be set or drift: its offset from ours is measured
    // on every new connection and once a minute.
    constexpr auto ClockCheckPeriod = std::chrono::minutes(1);
    {
        std::unique_ptr<RedisConnection> connection;
        {
            const std::lock_guard lock(m_poolMutex);
            if (m_idle.empty() && std::chrono::steady_clock::now() < m_retryAfter)
                return nullptr;
            if (!m_idle.empty()) {
                connection = std::move(m_idle.back());
                m_idle.pop_back();
            }
        }
        if (connection) {
            if (std::chrono::steady_clock::now() - m_clockMeasuredAt.load() > ClockCheckPeriod)
                measureClock(*connection);
            return connection;
        }
    }
    std::string error;
    std::unique_ptr<RedisConnection> connection
        = RedisConnection::open(m_address, m_timeout, error);
    if (!connection) {
        {
            const std::lock_guard lock(m_poolMutex);
            m_retryAfter = std::chrono::steady_clock::now() + RetryPeriod;
        }
        m_outage.failed("cannot connect: " + error);
    } else {
        measureClock(*connection);
    }
    return connection;
}

void RedisGameStore::giveBack(std::unique_ptr<RedisConnection> connection)
{
    if (connection->broken())
        return;
    const std::lock_guard lock(m_poolMutex);
    m_idle.push_back(std::move(connection));
}

void RedisGameStore::changed()
{
    ++m_changes;
}
