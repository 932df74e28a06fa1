#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/UniqueFd.h"
#include "server/http/ConnectionTable.h"
#include "server/http/RefusalLog.h"
#include "server/net/IpAddress.h"
#include "server/net/TrustedProxies.h"
#include "server/registry/WireReply.h"
#include "server/service/ServerOptions.h"

struct MHD_Connection;
struct MHD_Daemon;
class GameRegistry;
class OperatorRoutes;

// The lobby's HTTP face: the endpoints under /skarnel/, the limits on
// connections and callers, and one log line per request. Event-driven: a few
// threads hold every connection, so slow or idle callers cost a socket and a
// little memory, never a worker. Bind first, then run() blocks until stop().
class LobbyHttpServer final
{
public:
    // operatorRoutes serves the page, the JSON list, health, metrics and
    // bans beside the client protocol, and counts every request.
    LobbyHttpServer(GameRegistry &registry, OperatorRoutes &operatorRoutes,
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
    struct Request;
    int onRequest(MHD_Connection *connection, const char *path, const char *method,
        const char *version, std::size_t *uploadSize, void **context);
    void *onRequestLine(const char *target);
    void onRequestDone(MHD_Connection *connection, void *context);
    void onConnection(MHD_Connection *connection, void **socketContext, bool opened);
    void onLibraryMessage(const std::string &message);

private:
    int answer(MHD_Connection *connection, const Request &request, const char *path,
        const char *method, bool closeAfter);
    // A refusal made here, not by the registry: logged once per caller and minute.
    int refuse(MHD_Connection *connection, const std::string &caller, int status,
        const std::string &body, const std::string &reason, bool closeAfter);
    // The caller's request rates; nullopt lets the request in, else its reply is queued.
    std::optional<int> admit(MHD_Connection *connection, const std::string &caller,
        const char *method, const char *path, ReplyStyle style, bool closeAfter);
    // The ban list's refusal, answered as the client protocol does and
    // counted; nullopt lets the request in.
    std::optional<int> refuseBanned(MHD_Connection *connection, const std::string &caller,
        const char *method, const char *path, bool registering, bool closeAfter);
    int reply(MHD_Connection *connection, const std::string &caller, const char *method,
        const char *path, const WireReply &lobbyAnswer, bool closeAfter);
    // A keep-alive or withdraw: with the game's token it is charged to the
    // game, so that neighbours using up the network's requests cannot make
    // an honest host's game lapse; without it, to the caller as any request.
    int answerOwner(MHD_Connection *connection, const Request &request, const std::string &caller,
        const char *method, const char *path, bool refresh, bool closeAfter);
    ConnectionTable::Connection *tableEntry(MHD_Connection *connection) const;
    // A reply of this size may take longer than the request time-out (a big
    // list or page at the least send rate), so that a steady reader gets it all.
    void allowSending(MHD_Connection *connection, std::size_t bytes);
    void writeLog(MHD_Connection *connection, const std::string &caller, const char *method,
        const char *path, int status, std::size_t length);

    GameRegistry &m_registry;
    const ServerOptions m_options;
    const TrustedProxies m_proxies;
    std::FILE *m_log;
    std::mutex m_logMutex;
    RefusalLog m_refusals;
    ConnectionTable m_connections;
    OperatorRoutes &m_operator;

    UniqueFd m_listenFd; // the daemon owns it once it runs
    MHD_Daemon *m_daemon = nullptr;
    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_stopRequested = false;
    bool m_running = false;
};
