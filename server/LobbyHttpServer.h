#pragma once

#include "LobbySettings.h"
#include "registry/LobbyReplies.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class GameRegistry;

// The lobby's HTTP face: the endpoints under /skarnel/, the limits on callers,
// and one log line per request. Bind first, then run() blocks until stop().
class LobbyHttpServer final
{
public:
    LobbyHttpServer(GameRegistry &registry, const LobbySettings &settings, std::FILE *log);
    ~LobbyHttpServer();
    LobbyHttpServer(const LobbyHttpServer &) = delete;
    LobbyHttpServer &operator=(const LobbyHttpServer &) = delete;

    // Returns the bound port (an ephemeral one for port 0), or -1.
    int bind(const std::string &address, int port);
    // Serves until stop(); false when serving could not start.
    bool run();
    // Safe from any thread; a no-op when not running.
    void stop();
    bool isRunning() const;

private:
    bool admit(const httplib::Request &request, httplib::Response &response, ReplyStyle style);
    void writeLog(const httplib::Request &request, const httplib::Response &response);

    GameRegistry &m_registry;
    const LobbySettings m_settings;
    std::FILE *m_log;
    std::mutex m_logMutex;
    std::unique_ptr<httplib::Server> m_server;
};
