/*
 * Counts requests, refusals, store calls and port checks, and writes them out as Prometheus text.
 * The counts made on every request (request counts, durations and open connections) and the store
 * durations go to the calling thread's shard, with no lock. Registrations, withdrawals,
 * unlistings, port checks and store errors are single atomics. Refusals go into a map guarded by a
 * mutex and capped in size. render adds the shards up at scrape time, so the figures are sums read
 * one by one, not a single frozen moment.
 */
#include "server/service/LobbyMetrics.h"

#include <algorithm>
#include <cstdio>

namespace {

// Indexed by the LobbyEndpoint value, so these 15 names must follow the enumeration's order up to
// Count.
constexpr std::array<std::string_view, std::size_t(LobbyMetrics::Endpoint::Count)> EndpointNames {
    "ip", "version", "send_list", "add_game", "refresh_game", "remove_host", "check_game",
    "stop_playing", "check_port", "page", "games_json", "healthz", "metrics", "admin", "other"
};

// More refusal reasons than this are folded into "other", so that no caller
// can grow the table.
constexpr std::size_t MaxReasons = 64;

void appendNumber(std::string &out, double value)
{
    char text[32];
    // Up to nine significant digits: 0.00025 prints as "0.00025" and 1.0 as "1".
    std::snprintf(text, sizeof text, "%.9g", value);
    out += text;
}

// Help texts are written as given, with no escaping, so they must hold no newline or backslash.
void header(std::string &out, const char *name, const char *type, const char *help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void sample(std::string &out, const char *name, std::uint64_t value)
{
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

} // namespace

std::string_view LobbyMetrics::reasonOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok:
        return "ok";
    case Outcome::InvalidAddress:
        return "invalid_address";
    case Outcome::InvalidPasswordFlag:
        return "invalid_password_flag";
    case Outcome::TooManyFromAddress:
        return "too_many_from_address";
    case Outcome::TooManyFromNetwork:
        return "too_many_from_network";
    case Outcome::LobbyFull:
        return "lobby_full";
    case Outcome::GameNotFound:
        return "game_not_found";
    case Outcome::WrongToken:
        return "wrong_token";
    case Outcome::TooManyRequests:
        return "too_many_requests";
    case Outcome::RequestTooLong:
        return "request_too_long";
    case Outcome::NotStored:
        return "not_stored";
    case Outcome::Unavailable:
        return "unavailable";
    case Outcome::PortChecksOff:
        return "port_checks_off";
    case Outcome::InvalidPort:
        return "invalid_port";
    case Outcome::NotTcp:
        return "not_tcp";
    case Outcome::AddressNotCheckable:
        return "address_not_checkable";
    case Outcome::AnotherPortChecked:
        return "another_port_checked";
    case Outcome::CheckedRecently:
        return "checked_recently";
    case Outcome::TooManyPortChecks:
        return "too_many_port_checks";
    case Outcome::PortChecksBusy:
        return "port_checks_busy";
    }
    // Reached only for a value outside the enumerators.
    return "other";
}

LobbyMetrics::Shard &LobbyMetrics::shard()
{
    static std::atomic<unsigned> threads { 0 };
    // Computed once for each thread, on its first call. The first eight threads get shards 0 to 7,
    // and the ninth shares shard 0 with the first. The counter is static, so it is shared by every
    // LobbyMetrics.
    thread_local const unsigned mine = threads.fetch_add(1) % Shards;
    return m_shards[mine];
}

void LobbyMetrics::requestDone(Endpoint endpoint, int status, std::chrono::nanoseconds took)
{
    // A status missing from Statuses gives Statuses.size(), which is 11, the extra "other" slot in
    // each row: 404 lands in slot 3, and 302 lands in slot 11.
    const auto slot = std::find(Statuses.begin(), Statuses.end(), status) - Statuses.begin();
    Shard &mine = shard();
    // endpoint must be below Count; Count itself would index past the table.
    mine.requests[std::size_t(endpoint)][std::size_t(slot)].fetch_add(1, std::memory_order_relaxed);
    mine.requestDuration.observe(took);
}

void LobbyMetrics::refused(std::string_view reason)
{
    std::string label;
    // Only the first 40 characters are used. Lowercase letters and digits are kept, capitals are
    // lowered and anything else becomes "_", so "Too many!" is counted as "too_many_".
    for (const char c : reason.substr(0, 40)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        label += plain ? c : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : '_';
    }
    const std::lock_guard lock(m_refusalsMutex);
    auto it = m_refusals.find(label);
    // Once 64 distinct labels exist, new ones count under "other", while known labels keep
    // counting. try_emplace adds "other" when it is absent, so the map can reach 65 entries.
    if (it == m_refusals.end() && m_refusals.size() >= MaxReasons)
        it = m_refusals.try_emplace("other", 0).first;
    else if (it == m_refusals.end())
        it = m_refusals.emplace(std::move(label), 0).first;
    ++it->second;
}

void LobbyMetrics::storeCall(std::chrono::nanoseconds took, bool failed)
{
    // Durations go to the thread's shard, and failures to a single atomic shared by all threads.
    shard().storeDuration.observe(took);
    if (failed)
        m_storeErrors.fetch_add(1, std::memory_order_relaxed);
}

void LobbyMetrics::Histogram::observe(std::chrono::nanoseconds took)
{
    const double seconds = std::chrono::duration<double>(took).count();
    // lower_bound finds the first bound at or above the value, so bucket i holds values up to
    // Bounds[i], as le means. For example, 0.0003 s goes to index 2 (0.0005), and anything over 1
    // s goes to index 12, the +Inf slot.
    const auto bucket = std::lower_bound(Bounds.begin(), Bounds.end(), seconds) - Bounds.begin();
    buckets[std::size_t(bucket)].fetch_add(1, std::memory_order_relaxed);
    // A negative duration adds nothing to the sum, yet it is still counted, in bucket 0.
    sumNs.fetch_add(
        std::uint64_t(std::max<std::int64_t>(0, took.count())), std::memory_order_relaxed);
}

void LobbyMetrics::renderHistogram(
    std::string &out, const char *name, Histogram Shard::*histogram) const
{
    // count is not reset between buckets, so each line shows the running total. That makes the
    // rendered buckets cumulative, and the +Inf total serves as _count. The sum and the buckets
    // are read at different moments, so concurrent observations can make them disagree slightly.
    std::uint64_t count = 0;
    std::uint64_t sumNs = 0;
    for (const Shard &shard : m_shards)
        sumNs += (shard.*histogram).sumNs.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i <= Bounds.size(); ++i) {
        for (const Shard &shard : m_shards)
            count += (shard.*histogram).buckets[i].load(std::memory_order_relaxed);
        out += name;
        out += "_bucket{le=\"";
        if (i < Bounds.size())
            appendNumber(out, Bounds[i]);
        else
            out += "+Inf";
        out += "\"} ";
        out += std::to_string(count);
        out += '\n';
    }
    out += name;
    out += "_sum ";
    appendNumber(out, double(sumNs) / 1e9);
    out += '\n';
    out += name;
    out += "_count ";
    out += std::to_string(count);
    out += '\n';
}

std::string LobbyMetrics::render(const Snapshot &now) const
{
    std::string out;
    out.reserve(8192);
    header(out, "skarnel_store_up", "gauge", "1 when the store answers, else 0.");
    sample(out, "skarnel_store_up", now.storeUp ? 1 : 0);
    // Game figures are written only while the store answers; the counters after them are written
    // in every case.
    if (now.storeUp) {
        header(out, "skarnel_games", "gauge", "Open games on the list.");
        sample(out, "skarnel_games", now.games);
        header(out, "skarnel_players", "gauge", "Players in the open games, hosts included.");
        sample(out, "skarnel_players", now.players);
        header(out, "skarnel_expiries_total", "counter",
            "Games dropped because their host stopped keeping them alive.");
        sample(out, "skarnel_expiries_total", now.expired);
    }
    header(out, "skarnel_bans", "gauge", "Entries of the ban file in force.");
    sample(out, "skarnel_bans", now.bans);
    header(out, "skarnel_registrations_total", "counter", "Games registered.");
    sample(out, "skarnel_registrations_total", m_registrations.load());
    header(out, "skarnel_withdrawals_total", "counter", "Games withdrawn by their host.");
    sample(out, "skarnel_withdrawals_total", m_withdrawals.load());
    header(out, "skarnel_unlisted_total", "counter", "Games removed by the operator or a ban.");
    sample(out, "skarnel_unlisted_total", m_unlisted.load());

    header(out, "skarnel_port_checks_total", "counter",
        "Checks of a game's port made from the lobby, by result.");
    // Written in index order 0 to 2 of m_portChecks, which portChecked fills by the PortReach
    // value.
    static constexpr std::array<const char *, 3> Results { "reachable", "unreachable",
        "not_checked" };
    for (std::size_t result = 0; result < Results.size(); ++result) {
        out += "skarnel_port_checks_total{result=\"";
        out += Results[result];
        out += "\"} ";
        out += std::to_string(m_portChecks[result].load());
        out += '\n';
    }
    header(out, "skarnel_port_checks_in_flight", "gauge", "Port checks under way now.");
    // A negative reading is shown as 0.
    out += "skarnel_port_checks_in_flight "
        + std::to_string(std::max<std::int64_t>(0, m_portChecksInFlight.load())) + '\n';

    header(out, "skarnel_refusals_total", "counter", "Requests refused, by reason.");
    {
        // The lock is held while the lines are written, so refused() waits for the whole section.
        const std::lock_guard lock(m_refusalsMutex);
        for (const auto &[reason, count] : m_refusals) {
            out += "skarnel_refusals_total{reason=\"";
            out += reason;
            out += "\"} ";
            out += std::to_string(count);
            out += '\n';
        }
    }

    header(out, "skarnel_requests_total", "counter", "Requests answered, by endpoint and status.");
    for (std::size_t endpoint = 0; endpoint < Endpoints; ++endpoint) {
        for (std::size_t slot = 0; slot <= Statuses.size(); ++slot) {
            std::uint64_t count = 0;
            for (const Shard &shard : m_shards)
                count += shard.requests[endpoint][slot].load(std::memory_order_relaxed);
            // Endpoint and status pairs never seen are left out, so a series appears only after
            // its first request.
            if (count == 0)
                continue;
            out += "skarnel_requests_total{endpoint=\"";
            out += EndpointNames[endpoint];
            out += "\",status=\"";
            out += slot < Statuses.size() ? std::to_string(Statuses[slot]) : "other";
            out += "\"} ";
            out += std::to_string(count);
            out += '\n';
        }
    }
    header(out, "skarnel_request_duration_seconds", "histogram",
        "Time from a request's first line to its reply's last byte.");
    renderHistogram(out, "skarnel_request_duration_seconds", &Shard::requestDuration);
    header(out, "skarnel_open_connections", "gauge", "Client connections open now.");
    std::int64_t open = 0;
    for (const Shard &shard : m_shards)
        open += shard.openConnections.load(std::memory_order_relaxed);
    // A connection may open on one thread and close on another. One shard can then stay above zero
    // and another below it, so only the sum means anything, and it is shown as no less than 0.
    out += "skarnel_open_connections " + std::to_string(std::max<std::int64_t>(0, open)) + '\n';
    header(out, "skarnel_store_errors_total", "counter",
        "Store calls that failed (unreachable, or a change not saved).");
    sample(out, "skarnel_store_errors_total", m_storeErrors.load());
    header(out, "skarnel_store_duration_seconds", "histogram", "Time of each store call.");
    renderHistogram(out, "skarnel_store_duration_seconds", &Shard::storeDuration);
    return out;
}
