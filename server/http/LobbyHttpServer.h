#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/UniqueFd.h"
#include "server/http/AccessLog.h"
#include "server/http/ConnectionTable.h"
#include "server/http/HttpExchange.h"
#include "server/http/RefusalLog.h"
#include "server/net/PortProbe.h"
#include "server/net/TrustedProxies.h"
#include "server/registry/WireReply.h"
#include "server/service/ServerOptions.h"

struct MHD_Connection;
struct MHD_Daemon;
class GameRegistry;
class LobbyMetrics;
class OperatorDesk;

// The lobby's HTTP face: the endpoints under /skarnel/, the limits on
// connections and callers, and one log line per request. Event-driven: a few
// threads hold every connection, so slow or idle callers cost a socket and a
// little memory, never a worker. Bind first, then run() blocks until stop().
class LobbyHttpServer final
{
public:
    // operatorDesk serves the page, the JSON list, health, metrics and
    // bans beside the client protocol, and counts every request.
    LobbyHttpServer(GameRegistry &registry, OperatorDesk &operatorDesk,
        const ServerOptions &options, std::FILE *log);
    ~LobbyHttpServer();
    LobbyHttpServer(const LobbyHttpServer &) = delete;
    LobbyHttpServer &operator=(const LobbyHttpServer &) = delete;

    // Returns the bound port (an ephemeral one for port 0), or -1.
    int bind(const std::string &address, int port);
    // Serves until stop(); false when serving could not start.
    bool run();
    // Safe from any thread, also before run().
    void stop();
    bool isRunning() const;

    // Called by the HTTP library's threads; not for other use.
    int onRequest(MHD_Connection *connection, const char *path, const char *method,
        const char *version, std::size_t *uploadSize, void **context);
    void *onRequestLine(MHD_Connection *connection, const char *target);
    void onRequestDone(MHD_Connection *connection, void *context);
    void onConnection(MHD_Connection *connection, void **socketContext, bool opened);
    void onLibraryMessage(const std::string &message);

private:
    // How an endpoint's requests are charged to the caller's rates.
    enum class Admission
    {
        ByCaller, // before the endpoint runs, as any request
        ByOwner, // by the endpoint itself: a game's owner is charged to the game
    };
    using Handler = int (LobbyHttpServer::*)(HttpExchange &);
    struct Route
    {
        Handler handler = nullptr;
        Admission admission = Admission::ByCaller;
    };
    // The dispatch table: every endpoint's route.
    static const Route &routeOf(LobbyEndpoint endpoint);

    int answer(HttpExchange &exchange);
    int answerIp(HttpExchange &exchange);
    int answerVersion(HttpExchange &exchange);
    int answerList(HttpExchange &exchange);
    int answerAddGame(HttpExchange &exchange);
    int answerCheckGame(HttpExchange &exchange);
    int answerStopPlaying(HttpExchange &exchange);
    int answerRefreshGame(HttpExchange &exchange);
    int answerRemoveHost(HttpExchange &exchange);
    // A check of the caller's game's port from here: the request is
    // suspended while the probe connects, so that no event thread waits.
    int answerCheckPort(HttpExchange &exchange);
    int answerOperator(HttpExchange &exchange);
    // A keep-alive or withdraw: with the game's token it is charged to the
    // game, so that neighbours using up the network's requests cannot make
    // an honest host's game lapse; without it, to the caller as any request.
    int answerOwner(HttpExchange &exchange, bool refresh);
    // A registry's answer, its refusals counted.
    int answerOutcome(HttpExchange &exchange, Outcome outcome, const WireReply &answered);

    GameRegistry &m_registry;
    OperatorDesk &m_operator;
    LobbyMetrics &m_metrics;
    const ServerOptions m_options;
    const TrustedProxies m_proxies;
    AccessLog m_accessLog;
    RefusalLog m_refusals;
    ConnectionTable m_connections;
    ExchangeServices m_services;
    // Stopped before the daemon, so that every suspended request is resumed.
    PortProbe m_portProbe;

    UniqueFd m_listenFd; // the daemon owns it once it runs
    MHD_Daemon *m_daemon = nullptr;
    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_stopRequested = false;
    bool m_running = false;
};
