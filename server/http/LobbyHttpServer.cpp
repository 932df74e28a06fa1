#include "server/http/LobbyHttpServer.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "server/http/HttpExchange.h"
#include "server/operator/OperatorRoutes.h"
#include "server/registry/GameRegistry.h"
#include "server/text/LogText.h"

using namespace HttpExchange;

namespace {

MHD_Result onRequestThunk(void *cls, MHD_Connection *connection, const char *path,
    const char *method, const char *version, const char *, std::size_t *uploadSize, void **context)
{
    return MHD_Result(static_cast<LobbyHttpServer *>(cls)->onRequest(
        connection, path, method, version, uploadSize, context));
}

} // namespace

struct LobbyHttpServer::Request
{
    std::size_t queryLength = 0;
    bool headersSeen = false;
    // The path spelt a NUL, which the library cuts the path at.
    bool nulInPath = false;
    // On a connection the table let go: never run, never counted as answered.
    bool turnedAway = false;
    TrustedProxies::Caller caller;
    LobbyEndpoint endpoint = LobbyEndpoint::Other;
    std::chrono::steady_clock::time_point started;
    // The game id as sent, before any decoding; only this spelling is an id.
    std::optional<std::string> rawGameId;
    std::string gameId(MHD_Connection *connection) const
    {
        const std::string decoded = argument(connection, "game_id");
        return rawGameId && *rawGameId == decoded ? decoded : std::string();
    }
};

namespace {

ConnectionTable::Limits connectionLimits(const ServerOptions &options)
{
    ConnectionTable::Limits limits;
    limits.total = options.maxConnections;
    limits.perAddress = options.maxConnectionsPerAddress;
    limits.perNetwork = options.maxConnectionsPerNetwork;
    limits.perSite = 2 * options.maxConnectionsPerNetwork;
    limits.requestTimeout = options.requestTimeout;
    limits.minSendRate = options.minSendRate;
    limits.stallGrace = std::clamp(options.requestTimeout / 5, std::chrono::milliseconds(100),
        std::chrono::milliseconds(1000));
    return limits;
}

} // namespace

LobbyHttpServer::LobbyHttpServer(GameRegistry &registry, OperatorRoutes &operatorRoutes,
    const ServerOptions &options, std::FILE *log)
    : m_registry(registry)
    , m_options(options)
    , m_proxies(TrustedProxies::parse(options.trustedProxies).value_or(TrustedProxies()))
    , m_log(log)
    , m_refusals(log, systemWallClock)
    , m_connections(connectionLimits(options))
    , m_operator(operatorRoutes)
{ }

LobbyHttpServer::~LobbyHttpServer()
{
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
}

int LobbyHttpServer::bind(const std::string &address, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> results(found, freeaddrinfo);

    UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return -1;
    const int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A connection is handed over only once its first bytes arrive (or the
    // request time has passed): one opened and left silent costs the kernel a
    // little memory, never a place in the connection table, so callers who
    // open connections by the thousand and reopen each one closed cannot keep
    // the server busy with them.
    const int deferSeconds
        = int(std::max<std::int64_t>(1, (m_options.requestTimeout.count() + 999) / 1000));
    setsockopt(fd.get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    sockaddr_storage bound {};
    socklen_t boundLength = sizeof bound;
    if (::bind(fd.get(), found->ai_addr, found->ai_addrlen) != 0
        || ::listen(fd.get(), SOMAXCONN) != 0
        || getsockname(fd.get(), reinterpret_cast<sockaddr *>(&bound), &boundLength) != 0)
        return -1;
    m_listenFd = std::move(fd);
    return bound.ss_family == AF_INET6
        ? ntohs(reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port)
        : ntohs(reinterpret_cast<const sockaddr_in &>(bound).sin_port);
}

bool LobbyHttpServer::run()
{
    if (!m_listenFd || m_daemon)
        return false;
    // The table closes idle connections to make room for newcomers, so the
    // library must take a few more than the table holds, or it would stop
    // accepting before the table could choose whom to close.
    const int libraryLimit = m_options.maxConnections + m_options.maxConnections / 4 + 16;
    // Every connection is a descriptor: make room for the cap, as far as the
    // hard limit allows.
    rlimit files {};
    const auto wanted = rlim_t(libraryLimit) + 64;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const unsigned threads = unsigned(std::max(1, m_options.threads));
    const auto timeout = unsigned(m_options.requestTimeout.count() + 999) / 1000;

    std::vector<MHD_OptionItem> libraryOptions {
        // First, or the library's first messages go to its own logger.
        { MHD_OPTION_EXTERNAL_LOGGER,
            intptr_t(+[](void *cls, const char *format, va_list arguments) {
                char text[256] = {};
                std::vsnprintf(text, sizeof text, format, arguments);
                static_cast<LobbyHttpServer *>(cls)->onLibraryMessage(text);
            }),
            this },
        { MHD_OPTION_LISTEN_SOCKET, m_listenFd.get(), nullptr },
        // The caps per caller and network are the table's (ConnectionTable).
        { MHD_OPTION_CONNECTION_LIMIT, libraryLimit, nullptr },
        // Counts silence only; ConnectionTable bounds the whole exchange.
        { MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(std::max(1u, timeout)), nullptr },
        // The request line and headers must fit, and so nothing grows past it.
        { MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(m_options.maxRequestSize), nullptr },
        { MHD_OPTION_CONNECTION_MEMORY_INCREMENT, 1024, nullptr },
        { MHD_OPTION_UNESCAPE_CALLBACK, intptr_t(&unescape), nullptr },
        { MHD_OPTION_URI_LOG_CALLBACK,
            intptr_t(+[](void *cls, const char *target, MHD_Connection *) {
                return static_cast<LobbyHttpServer *>(cls)->onRequestLine(target);
            }),
            this },
        { MHD_OPTION_NOTIFY_COMPLETED,
            intptr_t(+[](void *cls, MHD_Connection *connection, void **context,
                          MHD_RequestTerminationCode) {
                static_cast<LobbyHttpServer *>(cls)->onRequestDone(connection, *context);
                *context = nullptr;
            }),
            this },
        { MHD_OPTION_NOTIFY_CONNECTION,
            intptr_t(+[](void *cls, MHD_Connection *connection, void **socketContext,
                          MHD_ConnectionNotificationCode code) {
                static_cast<LobbyHttpServer *>(cls)->onConnection(
                    connection, socketContext, code == MHD_CONNECTION_NOTIFY_STARTED);
            }),
            this },
    };
    if (threads > 1)
        libraryOptions.push_back({ MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr });
    libraryOptions.push_back({ MHD_OPTION_END, 0, nullptr });

    {
        const std::lock_guard lock(m_stateMutex);
        if (m_stopRequested)
            return true;
    }
    m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO
            | MHD_USE_SUPPRESS_DATE_NO_CLOCK | MHD_USE_ERROR_LOG,
        0, nullptr, nullptr, onRequestThunk, this, MHD_OPTION_ARRAY, libraryOptions.data(),
        MHD_OPTION_END);
    if (!m_daemon)
        return false;
    // The daemon closes the socket when it stops.
    (void)m_listenFd.release();

    std::unique_lock lock(m_stateMutex);
    m_running = true;
    m_stateChanged.notify_all();
    m_stateChanged.wait(lock, [this] { return m_stopRequested; });
    m_running = false;
    lock.unlock();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    return true;
}

void LobbyHttpServer::stop()
{
    const std::lock_guard lock(m_stateMutex);
    m_stopRequested = true;
    m_stateChanged.notify_all();
}

bool LobbyHttpServer::isRunning() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_running;
}

void *LobbyHttpServer::onRequestLine(const char *target)
{
    auto *request = new Request;
    if (const char *query = std::strchr(target, '?')) {
        request->queryLength = std::strlen(query + 1);
        if (const auto id = rawQueryValue(query + 1, "game_id"))
            request->rawGameId = std::string(*id);
    }
    const std::string_view raw(target);
    const std::string_view path = raw.substr(0, raw.find('?'));
    request->endpoint = lobbyEndpointOf(path);
    request->nulInPath = path.find("%00") != path.npos;
    request->started = std::chrono::steady_clock::now();
    return request;
}

ConnectionTable::Connection *LobbyHttpServer::tableEntry(MHD_Connection *connection) const
{
    const MHD_ConnectionInfo *info
        = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionTable::Connection *>(info->socket_context) : nullptr;
}

void LobbyHttpServer::allowSending(MHD_Connection *connection, std::size_t bytes)
{
    if (ConnectionTable::Connection *entry = tableEntry(connection))
        m_connections.replying(entry, bytes);
}

void LobbyHttpServer::onRequestDone(MHD_Connection *connection, void *context)
{
    const std::unique_ptr<Request> request(static_cast<Request *>(context));
    if (request && !request->turnedAway) {
        const MHD_ConnectionInfo *status
            = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
        // Requests that ended without a reply (timed out, cut off) count as status 0.
        m_operator.metrics().requestDone(request->endpoint, status ? int(status->http_status) : 0,
            std::chrono::steady_clock::now() - request->started);
    }
    if (ConnectionTable::Connection *entry = tableEntry(connection))
        m_connections.replied(entry);
}

void LobbyHttpServer::onConnection(MHD_Connection *connection, void **socketContext, bool opened)
{
    if (opened) {
        m_operator.metrics().connectionOpened();
        const MHD_ConnectionInfo *info
            = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        // Behind a proxy the callers are the proxy's to count.
        const std::string peer = peerAddress(connection);
        *socketContext = info ? m_connections.opened(
                             info->connect_fd, m_proxies.contains(peer) ? std::string() : peer)
                              : nullptr;
    } else {
        m_operator.metrics().connectionClosed();
        if (*socketContext) {
            m_connections.closed(static_cast<ConnectionTable::Connection *>(*socketContext));
            *socketContext = nullptr;
        }
    }
}

void LobbyHttpServer::onLibraryMessage(const std::string &message)
{
    m_refusals.libraryMessage(message);
}

int LobbyHttpServer::onRequest(MHD_Connection *connection, const char *path, const char *method,
    const char *version, std::size_t *uploadSize, void **context)
{
    auto *request = static_cast<Request *>(*context);
    if (!request) // no request line seen; cannot happen, but never trust it
        return MHD_NO;
    const bool closeAfter = std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0;
    if (!request->headersSeen) {
        request->headersSeen = true;
        const std::string peer = peerAddress(connection);
        // With deferred accept the request was queued before the table turned
        // the connection away: its caller saw a reset, so nothing may run.
        ConnectionTable::Connection *entry = tableEntry(connection);
        if (entry && !m_connections.requestArrived(entry)) {
            request->turnedAway = true;
            m_refusals.refused(peer, "too many connections");
            m_operator.metrics().refused("too_many_connections");
            return MHD_NO;
        }
        const bool viaProxy = !m_proxies.isEmpty() && m_proxies.contains(peer);
        const auto caller = viaProxy ? m_proxies.caller(peer, forwardedFor(connection))
                                     : TrustedProxies::Caller { peer, false };
        request->caller = caller.value_or(TrustedProxies::Caller { peer, true });
        // A body on a request without one, or one framed two ways, would be
        // read as the next request by whoever reads it differently: refuse
        // it, and close. So is a head that a proxy may read otherwise.
        const char *refusal = nullptr;
        switch (framing(connection)) {
        case Framing::NoBody:
            break;
        case Framing::Body:
            refusal = "request with a body";
            break;
        case Framing::Malformed:
            refusal = "malformed header line";
            break;
        }
        if (!refusal && !caller)
            refusal = "X-Forwarded-For without an address";
        if (!refusal && request->nulInPath)
            refusal = "NUL in the path";
        if (refusal)
            return refuse(connection, request->caller.address, MHD_HTTP_BAD_REQUEST, "Bad request",
                refusal, true);
        // Answering on the first call would close the connection.
        return MHD_YES;
    }
    if (*uploadSize != 0) { // only after a refusal above; the data is dropped
        *uploadSize = 0;
        return MHD_YES;
    }
    const int queued = answer(connection, *request, path, method, closeAfter);
    if (ConnectionTable::Connection *entry = tableEntry(connection))
        m_connections.answered(entry);
    return queued;
}

int LobbyHttpServer::answer(MHD_Connection *connection, const Request &request, const char *path,
    const char *method, bool closeAfter)
{
    m_refusals.flushDue();
    const std::string &caller = request.caller.address;
    const bool operatorPost
        = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0 && OperatorRoutes::acceptsPost(path);
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0
        && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0 && !operatorPost)
        return refuse(connection, caller, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed",
            "method other than GET", closeAfter);

    // The path as decoded, so a client's escaped spelling finds its endpoint.
    const LobbyEndpoint endpoint = lobbyEndpointOf(path);
    if (!isClientEndpoint(endpoint)) {
        // Counted like any request, so a flood of missing pages cannot flood the log.
        if (const auto refused
            = admit(connection, caller, method, path, ReplyStyle::Status, closeAfter))
            return *refused;
        // A caller a proxy names is never this machine, whatever address it names.
        if ((endpoint == LobbyEndpoint::Metrics || endpoint == LobbyEndpoint::Admin)
            && request.caller.forwarded && isLoopback(caller)) {
            m_operator.metrics().refused("not_metrics_address");
            OperatorReply forbidden;
            forbidden.status = MHD_HTTP_FORBIDDEN;
            forbidden.body = std::make_shared<const std::string>("Forbidden.\n");
            writeLog(connection, caller, method, path, forbidden.status, forbidden.body->size());
            return queueOperatorReply(connection, forbidden, closeAfter);
        }
        if (const auto page = m_operator.serve(connection, endpoint, path, method, caller)) {
            writeLog(connection, caller, method, path, page->status, page->body->size());
            allowSending(connection, page->body->size());
            return queueOperatorReply(connection, *page, closeAfter);
        }
        writeLog(connection, caller, method, path, MHD_HTTP_NOT_FOUND, 0);
        return queueText(connection, MHD_HTTP_NOT_FOUND, {}, false, closeAfter);
    }
    const auto style = repliesWithStatus(endpoint) ? ReplyStyle::Status : ReplyStyle::Body;

    if (m_options.maxQueryLength > 0 && request.queryLength > m_options.maxQueryLength) {
        const WireReply tooLong = wireReply(Outcome::RequestTooLong, style);
        return refuse(
            connection, caller, tooLong.status, tooLong.body, "query too long", closeAfter);
    }
    if (endpoint == LobbyEndpoint::RefreshGame || endpoint == LobbyEndpoint::RemoveHost)
        return answerOwner(connection, request, caller, method, path,
            endpoint == LobbyEndpoint::RefreshGame, closeAfter);
    if (const auto refused = admit(connection, caller, method, path, style, closeAfter))
        return *refused;

    if (endpoint == LobbyEndpoint::List) {
        GameList list = m_registry.gameList();
        if (list.outcome != Outcome::Ok)
            return reply(connection, caller, method, path,
                wireReply(list.outcome, ReplyStyle::Status), closeAfter);
        writeLog(connection, caller, method, path, MHD_HTTP_OK, list.body->size());
        allowSending(connection, list.body->size());
        return queueShared(connection, std::move(list.body), closeAfter);
    }
    if (endpoint == LobbyEndpoint::Ip)
        return reply(connection, caller, method, path, { MHD_HTTP_OK, caller }, closeAfter);
    if (endpoint == LobbyEndpoint::Version)
        return reply(
            connection, caller, method, path, { MHD_HTTP_OK, m_options.versionTitle }, closeAfter);

    const bool registering = endpoint == LobbyEndpoint::AddGame;
    if (registering || endpoint == LobbyEndpoint::CheckGame) {
        if (const auto banned
            = refuseBanned(connection, caller, method, path, registering, closeAfter))
            return *banned;
    }

    const auto arg = [connection](const char *key) { return argument(connection, key); };
    WireReply answered;
    Outcome outcome = Outcome::Ok;
    if (registering) {
        const bool forwarded = m_proxies.contains(peerAddress(connection));
        const RegistrationResult registration
            = m_registry.addGame(caller, arg("ip_addr"), arg("desc"), arg("pass"), forwarded);
        outcome = registration.outcome;
        answered = wireReply(registration);
    } else {
        if (endpoint == LobbyEndpoint::CheckGame)
            outcome = m_registry.checkGame(caller, request.gameId(connection));
        else
            outcome = m_registry.stopPlaying(caller, request.gameId(connection));
        answered = wireReply(outcome);
    }
    if (outcome != Outcome::Ok)
        m_operator.metrics().refused(LobbyMetrics::reasonOf(outcome));
    return reply(connection, caller, method, path, answered, closeAfter);
}

int LobbyHttpServer::answerOwner(MHD_Connection *connection, const Request &request,
    const std::string &caller, const char *method, const char *path, bool refresh, bool closeAfter)
{
    if (refresh) {
        if (const auto banned = refuseBanned(connection, caller, method, path, false, closeAfter))
            return *banned;
    }
    const std::string id = request.gameId(connection);
    const std::string token = argument(connection, "md5sum");
    const Outcome outcome
        = refresh ? m_registry.refreshGame(id, token) : m_registry.removeHost(id, token);
    // Without the game's token nothing was changed: the caller pays as for any request.
    if (outcome == Outcome::GameNotFound || outcome == Outcome::WrongToken) {
        if (const auto refused
            = admit(connection, caller, method, path, ReplyStyle::Body, closeAfter))
            return *refused;
    }
    const WireReply answered = wireReply(outcome);
    if (outcome == Outcome::TooManyRequests)
        return refuse(connection, caller, answered.status, answered.body,
            "too many keep-alives for one game", closeAfter);
    if (outcome != Outcome::Ok)
        m_operator.metrics().refused(LobbyMetrics::reasonOf(outcome));
    return reply(connection, caller, method, path, answered, closeAfter);
}

std::optional<int> LobbyHttpServer::admit(MHD_Connection *connection, const std::string &caller,
    const char *method, const char *path, ReplyStyle style, bool closeAfter)
{
    const Outcome admitted = m_registry.admit(caller);
    if (admitted == Outcome::Ok)
        return std::nullopt;
    const WireReply refusal = wireReply(admitted, style);
    // A store that is down is logged once per outage by the store, not as the caller's fault.
    if (admitted == Outcome::Unavailable)
        return reply(connection, caller, method, path, refusal, closeAfter);
    return refuse(connection, caller, refusal.status, refusal.body,
        admitted == Outcome::TooManyRequests ? "too many requests" : "refused", closeAfter);
}

std::optional<int> LobbyHttpServer::refuseBanned(MHD_Connection *connection,
    const std::string &caller, const char *method, const char *path, bool registering,
    bool closeAfter)
{
    const auto banned = m_operator.refusal(caller, registering);
    if (!banned)
        return std::nullopt;
    m_operator.metrics().refused("banned");
    return reply(connection, caller, method, path, { MHD_HTTP_OK, *banned }, closeAfter);
}

int LobbyHttpServer::reply(MHD_Connection *connection, const std::string &caller,
    const char *method, const char *path, const WireReply &lobbyAnswer, bool closeAfter)
{
    writeLog(connection, caller, method, path, lobbyAnswer.status, lobbyAnswer.body.size());
    return queueText(connection, lobbyAnswer.status, lobbyAnswer.body, true, closeAfter);
}

int LobbyHttpServer::refuse(MHD_Connection *connection, const std::string &caller, int status,
    const std::string &body, const std::string &reason, bool closeAfter)
{
    m_refusals.refused(caller, reason);
    m_operator.metrics().refused(reason);
    return queueText(connection, status, body, true, closeAfter);
}

void LobbyHttpServer::writeLog(MHD_Connection *connection, const std::string &caller,
    const char *method, const char *path, int status, std::size_t length)
{
    std::string line = logTimestamp(systemWallClock());
    line += ' ';
    line += caller;
    line += ' ';
    LobbyText::appendClean(line, method, LobbyText::CleanText::Field);
    line += ' ';
    line += HttpExchange::loggedTarget(connection, path);
    line += ' ';
    line += std::to_string(status);
    line += ' ';
    line += std::to_string(length);
    line += '\n';

    const std::lock_guard lock(m_logMutex);
    std::fwrite(line.data(), 1, line.size(), m_log);
}
