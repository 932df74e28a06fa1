#include "server/http/LobbyHttpServer.h"

#include <array>
#include <cstdarg>
#include <cstring>
#include <memory>

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "server/http/HttpWire.h"
#include "server/net/IpAddress.h"
#include "server/registry/GameRegistry.h"
#include "server/service/LobbyMetrics.h"
#include "server/service/OperatorDesk.h"

using namespace HttpWire;

namespace {

MHD_Result onRequestThunk(void *cls, MHD_Connection *connection, const char *path,
    const char *method, const char *version, const char *, std::size_t *uploadSize, void **context)
{
    return MHD_Result(static_cast<LobbyHttpServer *>(cls)->onRequest(
        connection, path, method, version, uploadSize, context));
}

} // namespace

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

LobbyHttpServer::LobbyHttpServer(GameRegistry &registry, OperatorDesk &operatorDesk,
    const ServerOptions &options, std::FILE *log)
    : m_registry(registry)
    , m_operator(operatorDesk)
    , m_metrics(operatorDesk.metrics())
    , m_options(options)
    , m_proxies(TrustedProxies::parse(options.trustedProxies).value_or(TrustedProxies()))
    , m_accessLog(log)
    , m_refusals(log, systemWallClock)
    , m_connections(connectionLimits(options))
    , m_services { registry, operatorDesk, m_metrics, m_refusals, m_connections, m_accessLog }
    , m_portProbe(options.portCheckTimeout, std::size_t(std::max(1, options.maxPortChecks)))
{ }

LobbyHttpServer::~LobbyHttpServer()
{
    m_portProbe.stop();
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
            intptr_t(+[](void *cls, const char *target, MHD_Connection *connection) {
                return static_cast<LobbyHttpServer *>(cls)->onRequestLine(connection, target);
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
            | MHD_USE_SUPPRESS_DATE_NO_CLOCK | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME,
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
    // Checks under way end now, each resuming its request: the library
    // must not stop with a request suspended.
    m_portProbe.stop();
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

void *LobbyHttpServer::onRequestLine(MHD_Connection *connection, const char *target)
{
    return new HttpExchange(m_services, connection, target);
}

void LobbyHttpServer::onRequestDone(MHD_Connection *, void *context)
{
    const std::unique_ptr<HttpExchange> exchange(static_cast<HttpExchange *>(context));
    if (exchange)
        exchange->finish();
}

void LobbyHttpServer::onConnection(MHD_Connection *connection, void **socketContext, bool opened)
{
    if (opened) {
        m_metrics.connectionOpened();
        const MHD_ConnectionInfo *info
            = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        // Behind a proxy the callers are the proxy's to count.
        const std::string peer = peerAddress(connection);
        *socketContext = info ? m_connections.opened(
                             info->connect_fd, m_proxies.contains(peer) ? std::string() : peer)
                              : nullptr;
    } else {
        m_metrics.connectionClosed();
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
    auto *exchange = static_cast<HttpExchange *>(*context);
    if (!exchange) // no request line seen; cannot happen, but never trust it
        return MHD_NO;
    if (!exchange->hasHead()) {
        // The library gives the same request line on every call.
        exchange->setRequest(method, path, std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0);
        const std::string peer = peerAddress(connection);
        if (!exchange->arrive()) {
            m_refusals.refused(peer, "too many connections");
            m_metrics.refused("too_many_connections");
            return MHD_NO;
        }
        const bool viaProxy = !m_proxies.isEmpty() && m_proxies.contains(peer);
        const auto caller = viaProxy ? m_proxies.caller(peer, forwardedFor(connection))
                                     : TrustedProxies::Caller { peer, false };
        const TrustedProxies::Caller known = caller.value_or(TrustedProxies::Caller { peer, true });
        exchange->headArrived(known.address, known.forwarded);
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
        if (!refusal && exchange->hasNulInPath())
            refusal = "NUL in the path";
        if (refusal) {
            exchange->closeAfterReply();
            return exchange->refuse(MHD_HTTP_BAD_REQUEST, "Bad request", refusal);
        }
        // Answering on the first call would close the connection.
        return MHD_YES;
    }
    if (*uploadSize != 0) { // only after a refusal above; the data is dropped
        *uploadSize = 0;
        return MHD_YES;
    }
    if (exchange->awaitsPortCheck()) {
        // Called again once resumed, so the check has ended.
        if (!exchange->portCheckEnded())
            return MHD_YES;
        const int queued = exchange->replyPortCheck();
        exchange->answered();
        return queued;
    }
    const int queued = answer(*exchange);
    if (!exchange->awaitsPortCheck())
        exchange->answered();
    return queued;
}

const LobbyHttpServer::Route &LobbyHttpServer::routeOf(LobbyEndpoint endpoint)
{
    static const auto Routes = [] {
        std::array<Route, std::size_t(LobbyEndpoint::Count)> routes;
        // Everything else is the operator's, which serves it or answers 404.
        routes.fill({ &LobbyHttpServer::answerOperator, Admission::ByCaller });
        const auto set = [&routes](LobbyEndpoint at, Handler handler, Admission admission) {
            routes[std::size_t(at)] = { handler, admission };
        };
        set(LobbyEndpoint::Ip, &LobbyHttpServer::answerIp, Admission::ByCaller);
        set(LobbyEndpoint::Version, &LobbyHttpServer::answerVersion, Admission::ByCaller);
        set(LobbyEndpoint::List, &LobbyHttpServer::answerList, Admission::ByCaller);
        set(LobbyEndpoint::AddGame, &LobbyHttpServer::answerAddGame, Admission::ByCaller);
        set(LobbyEndpoint::CheckGame, &LobbyHttpServer::answerCheckGame, Admission::ByCaller);
        set(LobbyEndpoint::StopPlaying, &LobbyHttpServer::answerStopPlaying, Admission::ByCaller);
        set(LobbyEndpoint::RefreshGame, &LobbyHttpServer::answerRefreshGame, Admission::ByOwner);
        set(LobbyEndpoint::RemoveHost, &LobbyHttpServer::answerRemoveHost, Admission::ByOwner);
        set(LobbyEndpoint::CheckPort, &LobbyHttpServer::answerCheckPort, Admission::ByOwner);
        return routes;
    }();
    return Routes[std::size_t(endpoint)];
}

int LobbyHttpServer::answer(HttpExchange &exchange)
{
    m_refusals.flushDue();
    const std::string_view method = exchange.method();
    const bool operatorPost
        = method == MHD_HTTP_METHOD_POST && m_operator.acceptsPost(exchange.path());
    if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD && !operatorPost)
        return exchange.refuse(
            MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed", "method other than GET");

    const LobbyEndpoint endpoint = exchange.endpoint();
    const bool client = isClientEndpoint(endpoint);
    // The operator's paths and missing pages are counted like any request,
    // so that a flood of them cannot flood the log.
    const auto style
        = !client || repliesWithStatus(endpoint) ? ReplyStyle::Status : ReplyStyle::Body;
    if (client && m_options.maxQueryLength > 0 && exchange.queryLength() > m_options.maxQueryLength)
        return exchange.refuse(wireReply(Outcome::RequestTooLong, style), "query too long");
    const Route &route = routeOf(endpoint);
    if (route.admission == Admission::ByCaller) {
        if (const auto refused = exchange.admit(style))
            return *refused;
    }
    return (this->*route.handler)(exchange);
}

int LobbyHttpServer::answerIp(HttpExchange &exchange)
{
    return exchange.reply(WireReply { MHD_HTTP_OK, exchange.caller() });
}

int LobbyHttpServer::answerVersion(HttpExchange &exchange)
{
    return exchange.reply(WireReply { MHD_HTTP_OK, m_options.versionTitle });
}

int LobbyHttpServer::answerList(HttpExchange &exchange)
{
    GameList list = m_registry.gameList();
    if (list.outcome != Outcome::Ok)
        return exchange.reply(wireReply(list.outcome, ReplyStyle::Status));
    return exchange.replyList(std::move(list.body));
}

int LobbyHttpServer::answerAddGame(HttpExchange &exchange)
{
    if (const auto banned = exchange.refuseBanned(true))
        return *banned;
    const bool forwarded = m_proxies.contains(peerAddress(exchange.connection()));
    const RegistrationResult registration
        = m_registry.addGame(exchange.caller(), exchange.argument("ip_addr"),
            exchange.argument("desc"), exchange.argument("pass"), forwarded);
    return answerOutcome(exchange, registration.outcome, wireReply(registration));
}

int LobbyHttpServer::answerCheckGame(HttpExchange &exchange)
{
    if (const auto banned = exchange.refuseBanned(false))
        return *banned;
    const Outcome outcome = m_registry.checkGame(exchange.caller(), exchange.gameId());
    return answerOutcome(exchange, outcome, wireReply(outcome));
}

int LobbyHttpServer::answerStopPlaying(HttpExchange &exchange)
{
    const Outcome outcome = m_registry.stopPlaying(exchange.caller(), exchange.gameId());
    return answerOutcome(exchange, outcome, wireReply(outcome));
}

int LobbyHttpServer::answerRefreshGame(HttpExchange &exchange)
{
    if (const auto banned = exchange.refuseBanned(false))
        return *banned;
    return answerOwner(exchange, true);
}

int LobbyHttpServer::answerRemoveHost(HttpExchange &exchange)
{
    return answerOwner(exchange, false);
}

int LobbyHttpServer::answerOwner(HttpExchange &exchange, bool refresh)
{
    const std::string id = exchange.gameId();
    const std::string token = exchange.argument("md5sum");
    const Outcome outcome
        = refresh ? m_registry.refreshGame(id, token) : m_registry.removeHost(id, token);
    // Without the game's token nothing was changed: the caller pays as for any request.
    if (outcome == Outcome::GameNotFound || outcome == Outcome::WrongToken) {
        if (const auto refused = exchange.admit(ReplyStyle::Body))
            return *refused;
    }
    const WireReply answered = wireReply(outcome);
    if (outcome == Outcome::TooManyRequests)
        return exchange.refuse(answered, "too many keep-alives for one game");
    return answerOutcome(exchange, outcome, answered);
}

int LobbyHttpServer::answerCheckPort(HttpExchange &exchange)
{
    // Refused before the game's token is known good: the caller pays as for any request.
    const auto refuseCaller = [&](Outcome outcome) {
        if (const auto refused = exchange.admit(ReplyStyle::Body))
            return *refused;
        return answerOutcome(exchange, outcome, wireReply(outcome));
    };
    if (!m_options.portChecks)
        return refuseCaller(Outcome::PortChecksOff);
    if (const auto banned = exchange.refuseBanned(false))
        return *banned;
    const JudgedPortCheck judged = m_registry.judgePortCheck(exchange.caller(),
        exchange.argument("port"), exchange.argument("proto"), m_options.portCheckAnyAddress);
    if (judged.outcome != Outcome::Ok)
        return refuseCaller(judged.outcome);
    // A place among the checks in flight first, so that a lobby too busy to
    // check spends none of the game's checks.
    std::optional<PortProbe::Ticket> ticket = m_portProbe.reserve();
    if (!ticket)
        return refuseCaller(Outcome::PortChecksBusy);
    const PortCheckClaim claim = m_registry.claimPortCheck(
        exchange.caller(), exchange.gameId(), exchange.argument("md5sum"), judged.port);
    if (claim.outcome == Outcome::GameNotFound || claim.outcome == Outcome::WrongToken)
        return refuseCaller(claim.outcome);
    if (claim.outcome == Outcome::TooManyRequests)
        return exchange.refuse(wireReply(claim.outcome), "too many requests for one game");
    if (claim.outcome != Outcome::Ok)
        return answerOutcome(exchange, claim.outcome, wireReply(claim.outcome));
    // The address the game was registered under, which the claim found to
    // be the caller's, judged above.
    const auto target = IpAddress::parse(claim.address);
    if (!target)
        return answerOutcome(exchange, Outcome::Unavailable, wireReply(Outcome::Unavailable));
    exchange.awaitPortCheck(
        m_portProbe, std::move(*ticket), *target, judged.port, m_options.portCheckTimeout);
    return MHD_YES;
}

int LobbyHttpServer::answerOutcome(
    HttpExchange &exchange, Outcome outcome, const WireReply &answered)
{
    if (outcome != Outcome::Ok)
        m_metrics.refused(LobbyMetrics::reasonOf(outcome));
    return exchange.reply(answered);
}

int LobbyHttpServer::answerOperator(HttpExchange &exchange)
{
    const LobbyEndpoint endpoint = exchange.endpoint();
    // A caller a proxy names is never this machine, whatever address it names.
    if ((endpoint == LobbyEndpoint::Metrics || endpoint == LobbyEndpoint::Admin)
        && exchange.isForwarded() && isLoopback(exchange.caller())) {
        m_metrics.refused("not_metrics_address");
        return exchange.replyForbidden();
    }
    const OperatorRequest request { endpoint, exchange.path(), exchange.method(), exchange.caller(),
        exchange };
    if (const auto page = m_operator.serve(request))
        return exchange.reply(*page);
    return exchange.replyNotFound();
}
