/*
 * Answers the operator endpoints and keeps the ban list in force. serve() first checks /metrics
 * and the unlist route against the addresses in the options, then hands each endpoint to a method
 * that builds an OperatorReply. The page and JSON come from the shared RenderedViews copies, while
 * health and metrics ask the registry at the moment of the request. reloadBans() reads and parses
 * the ban file, swaps the list in, then unlists the listed games whose owner or address is banned.
 * refusal() consults that list, plus the short holds that unlist() places on an owner, and every
 * log line goes through log().
 */
#include "server/operator/OperatorRoutes.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include <microhttpd.h>

#include "server/operator/BanFile.h"
#include "server/operator/GamePage.h"
#include "server/operator/GamesJson.h"
#include "server/registry/WireReply.h"
#include "server/text/GameText.h"
#include "server/text/LogText.h"

namespace {

// Bodies are shared, immutable strings, so a one-off text and a rendered view copy travel in the
// same field.
std::shared_ptr<const std::string> shared(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

OperatorReply plain(int status, std::string text)
{
    OperatorReply reply;
    reply.status = status;
    // Every plain reply ends in a newline, so "OK" goes out as three bytes.
    reply.body = shared(std::move(text) + '\n');
    return reply;
}

OperatorReply unavailable()
{
    OperatorReply reply
        = plain(MHD_HTTP_SERVICE_UNAVAILABLE, "The lobby is unavailable; try again later.");
    // Retry-After is in seconds: clients are told to try again in 5. health() builds its own 503
    // without this header.
    reply.headers.emplace_back("Retry-After", "5");
    return reply;
}

} // namespace

// A metricsFrom that does not parse falls back to a default-constructed TrustedProxies instead of
// failing construction. The unlist hold is kept as a plain count of milliseconds.
OperatorRoutes::OperatorRoutes(GameRegistry &registry, LobbyMetrics &metrics,
    const ServerOptions &options, std::FILE *log, WallClock clock)
    : m_registry(registry)
    , m_metrics(metrics)
    , m_banFile(options.banFile)
    , m_unlistHoldMs(std::chrono::milliseconds(options.unlistHold).count())
    , m_metricsFrom(TrustedProxies::parse(options.metricsFrom).value_or(TrustedProxies()))
    , m_log(log)
    , m_clock(std::move(clock))
    , m_views([this] { return m_registry.listing(); }, GamePage::render, GamesJson::render, m_clock)
{ }

// Only UnlistPath answers true, whatever endpoint it arrives on; serve() still requires the admin
// endpoint before unlisting.
bool OperatorRoutes::acceptsPost(std::string_view path) const
{
    return path == UnlistPath;
}

std::optional<OperatorReply> OperatorRoutes::serve(const OperatorRequest &request)
{
    const LobbyEndpoint endpoint = request.endpoint;
    const std::string_view method = request.method;
    // Unlisting needs both the admin endpoint and the exact path; any other admin path falls to
    // the switch's default and gets no reply.
    const bool unlisting = endpoint == LobbyEndpoint::Admin && request.path == UnlistPath;
    const bool internal = endpoint == LobbyEndpoint::Metrics || unlisting;
    // The address check comes before the method check, so a caller outside m_metricsFrom gets 403
    // even for a GET on the unlist path; each refusal is counted as not_metrics_address.
    if (internal && !m_metricsFrom.contains(request.caller)) {
        m_metrics.refused("not_metrics_address");
        return plain(MHD_HTTP_FORBIDDEN, "Forbidden.");
    }
    // Handled before the HEAD test, so a HEAD on the unlist path reaches unlist() and gets 405.
    if (unlisting)
        return unlist(request.arguments, method);
    // A HEAD request takes the copy there is; only a reader asks for a new one.
    const bool reading = method != MHD_HTTP_METHOD_HEAD;
    switch (endpoint) {
    case LobbyEndpoint::Page:
        return page(reading);
    case LobbyEndpoint::GamesJson:
        return gamesJson(reading);
    case LobbyEndpoint::Health:
        return health();
    case LobbyEndpoint::Metrics:
        return metricsText();
    default:
        return std::nullopt;
    }
}

OperatorReply OperatorRoutes::page(bool reading)
{
    const RenderedViews::Copy copy = m_views.current(RenderedViews::View::Page, reading);
    // An unavailable copy means the last render found no listing in the store; the reader gets 503
    // rather than an empty page.
    if (!copy.available)
        return unavailable();
    return { MHD_HTTP_OK, copy.body, "text/html; charset=utf-8",
        { { "Content-Security-Policy", GamePage::contentSecurityPolicy() },
            { "X-Content-Type-Options", "nosniff" }, { "Referrer-Policy", "no-referrer" },
            { "Cache-Control", "public, max-age=1" } } };
}

OperatorReply OperatorRoutes::gamesJson(bool reading)
{
    const RenderedViews::Copy copy = m_views.current(RenderedViews::View::Json, reading);
    if (!copy.available)
        return unavailable();
    // Any origin may fetch the JSON from a browser; the page instead carries a content security
    // policy and no such header.
    return { MHD_HTTP_OK, copy.body, "application/json",
        { { "Cache-Control", "public, max-age=1" }, { "X-Content-Type-Options", "nosniff" },
            { "Access-Control-Allow-Origin", "*" } } };
}

OperatorReply OperatorRoutes::health()
{
    // An empty string means healthy; any other text is the reason and becomes the 503 body.
    const std::string why = m_registry.unhealthy();
    OperatorReply reply
        = why.empty() ? plain(MHD_HTTP_OK, "OK") : plain(MHD_HTTP_SERVICE_UNAVAILABLE, why);
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

OperatorReply OperatorRoutes::metricsText()
{
    LobbyMetrics::Snapshot snapshot;
    // Asked as /healthz asks, since the listing may come from a node's cache.
    const Listing listing = m_registry.listing();
    // Games, players and expired stay at the Snapshot's defaults unless the store counts as up.
    snapshot.storeUp
        = listing.outcome == Outcome::Ok && listing.games && m_registry.unhealthy().empty();
    if (snapshot.storeUp) {
        snapshot.games = listing.games->size();
        // Players are summed across games: games with 3 and 4 players report 7.
        for (const ListedGame &game : *listing.games)
            snapshot.players += std::size_t(game.players);
        snapshot.expired = listing.expired;
    }
    // Bans are counted even while the store is down, since the list lives in this object.
    snapshot.bans = m_bans.size();
    return { MHD_HTTP_OK, shared(m_metrics.render(snapshot)),
        "text/plain; version=0.0.4; charset=utf-8", { { "Cache-Control", "no-store" } } };
}

OperatorReply OperatorRoutes::unlist(const RequestArguments &arguments, std::string_view method)
{
    // Checks run method (405 with Allow), then id (400), then the store. Only an Ok removal places
    // a hold, so a missing game or a store failure leaves the owner free to register.
    if (method != MHD_HTTP_METHOD_POST) {
        OperatorReply reply = plain(MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed.");
        reply.headers.emplace_back("Allow", "POST");
        return reply;
    }
    const auto id = LobbyText::parseGameId(arguments.argument("id"));
    if (!id)
        return plain(MHD_HTTP_BAD_REQUEST, "Give the game as ?id=<number>.");
    const std::int64_t now = m_clock();
    const Unlisting unlisted = m_registry.unlist(*id);
    if (unlisted.outcome == Outcome::GameNotFound)
        return plain(MHD_HTTP_NOT_FOUND, "Game not found.");
    if (unlisted.outcome != Outcome::Ok)
        return unavailable();
    // The hold runs from now for m_unlistHoldMs: with 60,000 ms, a request at 1,000,000 holds the
    // owner until 1,060,000, and the log says 60 s.
    m_bans.hold(unlisted.owner, now, now + m_unlistHoldMs);
    // The integer division drops any fraction, so a 1,500 ms hold is logged as 1 s.
    log("unlisted game " + std::to_string(*id) + " of " + unlisted.owner
        + "; it may not register for " + std::to_string(m_unlistHoldMs / 1000) + " s");
    return plain(MHD_HTTP_OK, "OK");
}

std::optional<std::string> OperatorRoutes::refusal(const std::string &caller, bool registering)
{
    // A ban refuses every call, with the ban list's own text; a hold refuses only registrations,
    // with the wire's Banned text, and lapses by the clock.
    if (auto banned = m_bans.refusal(caller))
        return banned;
    if (registering && m_bans.held(caller, m_clock()))
        return std::string(WireText::Banned);
    return std::nullopt;
}

bool OperatorRoutes::reloadBans(const std::stop_token &stop)
{
    // With no ban file configured there is nothing to read, and the reload counts as done.
    if (m_banFile.empty())
        return true;
    // Before the first read there are no bans to keep: the lobby does not start.
    const std::string keeping = m_bansRead ? "; the bans in force stay" : "; not started";
    std::string error;
    const std::optional<std::string> text = BanFile::read(m_banFile, error);
    // Read and parse failures both return before m_bans is touched, so the bans in force stay
    // exactly as they were.
    if (!text) {
        log("bans: cannot read " + m_banFile + ": " + error + keeping);
        return false;
    }
    // The stop token goes to the parse as well; no entries, for whatever reason, means the old
    // list stays.
    auto entries = BanList::parse(*text, error, stop);
    if (!entries) {
        log("bans: " + m_banFile + ": " + error + keeping);
        return false;
    }
    // Set before the swap, so any later failed reload logs that the bans in force stay.
    m_bansRead = true;
    const std::size_t count = entries->size();
    log(m_bans.replace(std::move(*entries)));
    // Runs after the swap, so listed games are judged against the new list.
    unlistBanned(stop);
    // Last, so that whoever sees this line finds the banned games gone.
    log("bans: " + m_banFile + ": " + std::to_string(count) + " in force");
    return true;
}

void OperatorRoutes::unlistBanned(const std::stop_token &stop)
{
    // With no bans nothing can match, so the listing is not even fetched.
    if (m_bans.size() == 0)
        return;
    const Listing listing = m_registry.listing();
    if (listing.outcome != Outcome::Ok || !listing.games) {
        log("bans: the store is unavailable; banned games stay listed until the next reload");
        return;
    }
    std::vector<std::int64_t> banned;
    std::unordered_map<std::int64_t, const ListedGame *> byId;
    for (const ListedGame &game : *listing.games) {
        // A game is banned when either its owner or its advertised address is on the list. byId
        // points into listing.games, which lives until this method returns.
        if (m_bans.refusal(game.owner) || m_bans.refusal(game.address)) {
            banned.push_back(game.id);
            byId.emplace(game.id, &game);
        }
    }
    // A stop after the scan skips the removal; the new bans themselves are already in force.
    if (banned.empty() || stop.stop_requested())
        return;
    // One batch call for all ids; only the ids the store reports as removed are logged, each with
    // its owner taken from byId.
    const BatchUnlisting unlisted = m_registry.unlist(banned);
    std::vector<std::string> lines;
    lines.reserve(unlisted.removed.size());
    for (const std::int64_t id : unlisted.removed)
        lines.push_back("bans: unlisted game " + std::to_string(id) + " of " + byId[id]->owner);
    log(lines);
    // A batch can remove some games and still report the store unavailable, so both kinds of line
    // may appear.
    if (unlisted.outcome != Outcome::Ok)
        log("bans: the store is unavailable; banned games stay listed until the next reload");
}

void OperatorRoutes::log(const std::string &line)
{
    log(std::vector<std::string> { line });
}

void OperatorRoutes::log(const std::vector<std::string> &lines)
{
    // Without a log stream, or with nothing to write, this does nothing.
    if (!m_log || lines.empty())
        return;
    // One timestamp for the whole batch, so the lines of one call share it.
    const std::string stamp = LobbyText::logTimestamp(m_clock());
    std::string text;
    for (const std::string &line : lines) {
        text += stamp;
        text += ' ';
        // Lines carry file text and addresses: never a control byte in the log.
        LobbyText::appendClean(text, line);
        text += '\n';
    }
    // One write for all: stdio locks the stream, so lines never interleave,
    // and a reload that adds 100,000 bans costs one write, not 100,000.
    std::fwrite(text.data(), 1, text.size(), m_log);
    std::fflush(m_log);
}
