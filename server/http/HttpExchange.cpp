/*
 * Ties one library request to the lobby's shared services. The constructor reads the raw target
 * before any decoding, and headArrived and setRequest then fill in the caller and the decoded
 * request. arrive asks the connection table whether the connection is still open. Each reply path
 * writes one access-log line and queues its answer through HttpWire, and large bodies extend the
 * table's deadline first. A port check suspends the connection until the probe's callback stores
 * the result and resumes it; finish then counts the request and marks the table entry idle.
 */
#include "server/http/HttpExchange.h"

#include <cstring>

#include <microhttpd.h>

#include "server/http/AccessLog.h"
#include "server/http/ConnectionTable.h"
#include "server/http/HttpWire.h"
#include "server/http/RefusalLog.h"
#include "server/registry/GameRegistry.h"
#include "server/service/LobbyMetrics.h"
#include "server/text/LogText.h"

namespace {

// The table's entry is stored as the connection's socket context; null when the library returns no
// info for it.
ConnectionTable::Connection *tableEntry(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info
        = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionTable::Connection *>(info->socket_context) : nullptr;
}

} // namespace

HttpExchange::HttpExchange(
    ExchangeServices &services, MHD_Connection *connection, std::string_view target)
    : m_services(services)
    , m_connection(connection)
    , m_started(std::chrono::steady_clock::now())
{
    // Split at the first '?', so a '?' later in the query stays part of the query; without one,
    // substr(0, npos) keeps the whole target as the path.
    const std::size_t question = target.find('?');
    if (question != std::string_view::npos) {
        const std::string_view query = target.substr(question + 1);
        m_queryLength = query.size();
        if (const auto id = HttpWire::rawQueryValue(query, "game_id"))
            m_rawGameId = std::string(*id);
    }
    const std::string_view path = target.substr(0, question);
    m_targetEndpoint = lobbyEndpointOf(path);
    // Searched in the raw path because the decoded one the library hands over ends at the NUL;
    // only this exact spelling is detected.
    m_nulInPath = path.find("%00") != std::string_view::npos;
}

void HttpExchange::headArrived(std::string caller, bool forwarded)
{
    m_headSeen = true;
    m_caller = std::move(caller);
    m_forwarded = forwarded;
}

void HttpExchange::setRequest(const char *method, const char *path, bool closeAfter)
{
    m_method = method;
    m_path = path;
    m_endpoint = lobbyEndpointOf(path);
    m_closeAfter = closeAfter;
}

bool HttpExchange::arrive()
{
    ConnectionTable::Connection *entry = tableEntry(m_connection);
    // A connection with no table entry is never turned away.
    m_turnedAway = entry && !m_services.connections.requestArrived(entry);
    return !m_turnedAway;
}

void HttpExchange::answered()
{
    if (ConnectionTable::Connection *entry = tableEntry(m_connection))
        m_services.connections.answered(entry);
}

std::string HttpExchange::argument(const char *key) const
{
    return HttpWire::argument(m_connection, key);
}

std::string HttpExchange::gameId() const
{
    // Only an id sent with no escapes survives: a raw "4%32" decodes to "42", the two differ, and
    // the result is empty.
    const std::string decoded = argument("game_id");
    return m_rawGameId && *m_rawGameId == decoded ? decoded : std::string();
}

int HttpExchange::reply(const WireReply &answer)
{
    // Logged before queueing, so the line carries the status even if queueing fails.
    writeLog(answer.status, answer.body.size());
    return HttpWire::queueText(m_connection, answer.status, answer.body, true, m_closeAfter);
}

int HttpExchange::replyList(std::shared_ptr<const std::string> body)
{
    writeLog(MHD_HTTP_OK, body->size());
    // Done before queueing so the deadline already covers the send time: 100000 bytes at a
    // minSendRate of 10000 bytes per second adds 10 s to requestTimeout.
    allowSending(body->size());
    return HttpWire::queueShared(m_connection, std::move(body), m_closeAfter);
}

int HttpExchange::reply(const OperatorReply &answer)
{
    writeLog(answer.status, answer.body->size());
    allowSending(answer.body->size());
    return HttpWire::queueWithHeaders(
        m_connection, answer.status, answer.body, answer.contentType, answer.headers, m_closeAfter);
}

int HttpExchange::replyNotFound()
{
    writeLog(MHD_HTTP_NOT_FOUND, 0);
    // Sent with an empty body.
    return HttpWire::queueText(m_connection, MHD_HTTP_NOT_FOUND, {}, false, m_closeAfter);
}

int HttpExchange::replyForbidden()
{
    OperatorReply forbidden;
    forbidden.status = MHD_HTTP_FORBIDDEN;
    forbidden.body = std::make_shared<const std::string>("Forbidden.\n");
    writeLog(forbidden.status, forbidden.body->size());
    return HttpWire::queueWithHeaders(m_connection, forbidden.status, forbidden.body,
        forbidden.contentType, forbidden.headers, m_closeAfter);
}

int HttpExchange::refuse(int status, const std::string &body, const std::string &reason)
{
    // Writes no access-log line; the refusal log and the metrics record it instead.
    m_services.refusals.refused(m_caller, reason);
    m_services.metrics.refused(reason);
    return HttpWire::queueText(m_connection, status, body, true, m_closeAfter);
}

std::optional<int> HttpExchange::admit(ReplyStyle style)
{
    const Outcome admitted = m_services.registry.admit(m_caller);
    if (admitted == Outcome::Ok)
        return std::nullopt;
    const WireReply refusal = wireReply(admitted, style);
    // A store that is down is logged once per outage by the store, not as the caller's fault.
    if (admitted == Outcome::Unavailable)
        return reply(refusal);
    return refuse(refusal, admitted == Outcome::TooManyRequests ? "too many requests" : "refused");
}

std::optional<int> HttpExchange::refuseBanned(bool registering)
{
    const auto banned = m_services.operatorDesk.refusal(m_caller, registering);
    if (!banned)
        return std::nullopt;
    m_services.metrics.refused("banned");
    // The ban's refusal text is sent with status 200.
    return reply(WireReply { MHD_HTTP_OK, *banned });
}

void HttpExchange::awaitPortCheck(PortProbe &probe, PortProbe::Ticket ticket,
    const IpAddress &address, std::uint16_t port, std::chrono::milliseconds bound)
{
    m_awaitsCheck = true;
    m_checkTarget = address.text() + ':' + std::to_string(port) + "/tcp";
    if (ConnectionTable::Connection *entry = tableEntry(m_connection))
        m_services.connections.awaiting(entry, bound);
    m_services.metrics.portCheckStarted();
    // Suspended first: the probe may end the check before this returns.
    MHD_suspend_connection(m_connection);
    probe.check(std::move(ticket), address, port, [this](PortReach reach) {
        // Counted here, so that a check whose reply never goes counts too.
        m_services.metrics.portChecked(reach);
        m_reach = reach;
        // The atomics are set before the resume, so the event thread that runs the request again
        // sees the ended check and its result.
        m_checkEnded = true;
        MHD_resume_connection(m_connection);
    });
}

int HttpExchange::replyPortCheck()
{
    const PortReach reach = m_reach.load();
    std::string line = LobbyText::logTimestamp(systemWallClock());
    line += ' ';
    line += m_caller;
    line += " port-check ";
    // Game id and target are capped at 24 and 64 bytes, cut with "..." when longer; an id that
    // failed the raw check logs as empty.
    LobbyText::appendClean(line, gameId(), LobbyText::CleanText::Field, 24);
    line += ' ';
    LobbyText::appendClean(line, m_checkTarget, LobbyText::CleanText::Field, 64);
    line += reach == PortReach::Reachable ? " reachable\n"
        : reach == PortReach::Unreachable ? " unreachable\n"
                                          : " not-checked\n";
    m_services.log.write(line);
    return reply(wireReply(reach));
}

void HttpExchange::finish()
{
    // A turned-away request reached no handler, so it is left out of the request metrics.
    if (!m_turnedAway) {
        const MHD_ConnectionInfo *status
            = MHD_get_connection_info(m_connection, MHD_CONNECTION_INFO_HTTP_STATUS);
        // Requests that ended without a reply (timed out, cut off) count as status 0.
        m_services.metrics.requestDone(m_targetEndpoint, status ? int(status->http_status) : 0,
            std::chrono::steady_clock::now() - m_started);
    }
    // Runs even for a turned-away request; the table then resets the entry to idle with a fresh
    // requestTimeout.
    if (ConnectionTable::Connection *entry = tableEntry(m_connection))
        m_services.connections.replied(entry);
}

void HttpExchange::allowSending(std::size_t bytes)
{
    if (ConnectionTable::Connection *entry = tableEntry(m_connection))
        m_services.connections.replying(entry, bytes);
}

void HttpExchange::writeLog(int status, std::size_t length)
{
    std::string line = LobbyText::logTimestamp(systemWallClock());
    line += ' ';
    line += m_caller;
    line += ' ';
    // Escaped as a Field, so a space or '"' in the method cannot split the space-separated log
    // line.
    LobbyText::appendClean(line, m_method, LobbyText::CleanText::Field);
    line += ' ';
    line += HttpWire::loggedTarget(m_connection, m_path);
    line += ' ';
    line += std::to_string(status);
    line += ' ';
    line += std::to_string(length);
    line += '\n';
    m_services.log.write(line);
}
