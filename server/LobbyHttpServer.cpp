/*
 * Serves the registry over HTTP with cpp-httplib. Each /skarnel/ endpoint is a GET handler wrapped
 * by body or status. The wrapper first calls admit, which checks the query length and then the
 * registry's per-caller admission, and runs the handler only if both pass. Handlers read query
 * parameters, pass them with the caller's address to the registry, and turn the outcome into a
 * reply. An exception becomes a 500 plus one error line, and every finished request becomes one
 * access line, both written under m_logMutex. The constructor only configures the server; bind
 * must succeed before run serves.
 */
#include "LobbyHttpServer.h"

#include "LobbyText.h"
#include "registry/GameRegistry.h"

#include <ctime>
#include <exception>

#include <httplib.h>

namespace {

// Every reply, refusals included, goes out as text/html.
constexpr char ContentType[] = "text/html";
constexpr std::size_t MaxLoggedQuery = 300;

// A plain body is always sent with status 200.
void reply(httplib::Response &response, const std::string &body)
{
    response.status = 200;
    response.set_content(body, ContentType);
}

void reply(httplib::Response &response, const LobbyReply &lobbyReply)
{
    response.status = lobbyReply.status;
    response.set_content(lobbyReply.body, ContentType);
}

// A missing parameter reads as an empty string, and the registry then judges it like any other bad
// value.
std::string param(const httplib::Request &request, const char *key)
{
    return request.get_param_value(key);
}

// Log text stays on one line and shows no raw bytes of the caller's.
void appendEscaped(std::string &out, const std::string &text)
{
    // Each byte at or below space, from DEL upward, '%' and '"' becomes %XX in uppercase hex, so a
    // newline logs as "%0A". Escaping '%' itself keeps a literal "%41" in a query distinct from an
    // escaped 'A'.
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '%' || c == '"') {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0f];
        } else {
            out += c;
        }
    }
}

// The query as the server understood it, with the ownership token masked, so
// a log never lets anyone take over a game.
std::string loggedTarget(const httplib::Request &request)
{
    // Built from the parsed path and params rather than the raw target. Because params is a
    // multimap, keys come out sorted instead of in request order.
    std::string out;
    appendEscaped(out, request.path);
    char separator = '?';
    for (const auto &[key, value] : request.params) {
        out += separator;
        separator = '&';
        appendEscaped(out, key);
        out += '=';
        // md5sum is the ownership token that refresh_game and remove_host check.
        if (key == "md5sum")
            out += "***";
        else
            appendEscaped(out, value);
        // The length is checked only after each whole parameter. A 290-character target followed
        // by a 40-character parameter is cut to 300 characters plus "...", and the remaining
        // parameters are dropped.
        if (out.size() > MaxLoggedQuery) {
            out.resize(MaxLoggedQuery);
            out += "...";
            break;
        }
    }
    return out;
}

} // namespace

LobbyHttpServer::LobbyHttpServer(
    GameRegistry &registry, const LobbySettings &settings, std::FILE *log)
    : m_registry(registry)
    , m_settings(settings)
    , m_log(log)
    , m_server(std::make_unique<httplib::Server>())
{
    httplib::Server &server = *m_server;
    // Zero or negative settings still give one worker.
    const auto threads = std::size_t(std::max(1, settings.threads));
    // The library calls this factory for its pool, so requests run on up to `threads` workers at
    // once. That is why the log needs m_logMutex.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Headers and body leave in separate writes; without this, Nagle's
    // algorithm holds the body back until the peer's delayed ACK.
    server.set_tcp_nodelay(true);
    // Each connection serves at most 100 requests, and request bodies are capped at 4096 bytes.
    server.set_keep_alive_max_count(100);
    server.set_payload_max_length(4096);

    // The handler returns a registry result, which lobbyReply turns into a LobbyReply; a refused
    // request gets the Body style of refusal.
    const auto body = [this](auto handler) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            if (admit(request, response, ReplyStyle::Body))
                reply(response, handler(request));
        };
    };
    // The handler writes the response itself; a refused request gets the Status style of refusal.
    const auto status = [this](auto handler) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            if (admit(request, response, ReplyStyle::Status))
                handler(request, response);
        };
    };

    server.Get(
        "/skarnel/ip.php", status([](const httplib::Request &request, httplib::Response &response) {
            // The caller sees its own address, with an IPv4-mapped prefix removed.
            reply(response, LobbyText::callerAddress(request.remote_addr));
        }));
    server.Get("/skarnel/version.php",
        status([this](const httplib::Request &, httplib::Response &response) {
            reply(response, m_settings.versionTitle);
        }));
    server.Get("/skarnel/send_list.php",
        status([this](const httplib::Request &, httplib::Response &response) {
            const GameList gameList = m_registry.gameList();
            if (gameList.outcome != Outcome::Ok) {
                reply(response, lobbyReply(gameList.outcome, ReplyStyle::Status));
                return;
            }
            const std::shared_ptr<const std::string> list = gameList.body;
            response.status = 200;
            // The library never finishes a provider of length zero.
            if (list->empty()) {
                reply(response, std::string());
                return;
            }
            // Served straight from the shared list, which stays alive until sent.
            response.set_content_provider(list->size(), ContentType,
                [list](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    return sink.write(list->data() + offset, length);
                });
        }));
    // The caller's real address is passed next to the ip_addr it claims, so the registry can
    // compare or limit by it.
    server.Get("/skarnel/add_game.php", body([this](const httplib::Request &request) {
        return lobbyReply(m_registry.addGame(LobbyText::callerAddress(request.remote_addr),
            param(request, "ip_addr"), param(request, "desc"), param(request, "pass")));
    }));
    server.Get("/skarnel/refresh_game.php", body([this](const httplib::Request &request) {
        return lobbyReply(
            m_registry.refreshGame(param(request, "game_id"), param(request, "md5sum")));
    }));
    server.Get("/skarnel/remove_host.php", body([this](const httplib::Request &request) {
        return lobbyReply(
            m_registry.removeHost(param(request, "game_id"), param(request, "md5sum")));
    }));
    server.Get("/skarnel/check_game.php", body([this](const httplib::Request &request) {
        return lobbyReply(m_registry.checkGame(
            LobbyText::callerAddress(request.remote_addr), param(request, "game_id")));
    }));
    server.Get("/skarnel/stop_playing.php", body([this](const httplib::Request &request) {
        return lobbyReply(m_registry.stopPlaying(
            LobbyText::callerAddress(request.remote_addr), param(request, "game_id")));
    }));

    // Only the log receives the exception text; the client always gets the same 500 body. A
    // non-std exception is logged as "unknown error".
    server.set_exception_handler(
        [this](const httplib::Request &, httplib::Response &response, std::exception_ptr error) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                what = e.what();
            } catch (...) { }
            {
                const std::lock_guard lock(m_logMutex);
                std::fprintf(m_log, "error: %s\n", what.c_str());
            }
            response.status = 500;
            response.set_content("Internal error", ContentType);
        });
    // Runs after every response, including admission refusals and 500s.
    server.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        writeLog(request, response);
    });
}

LobbyHttpServer::~LobbyHttpServer() = default;

// Port 0 lets the system pick a free port, and bind_to_any_port returns it. A fixed port is
// returned as given on success, -1 on failure.
int LobbyHttpServer::bind(const std::string &address, int port)
{
    if (port == 0)
        return m_server->bind_to_any_port(address);
    return m_server->bind_to_port(address, port) ? port : -1;
}

bool LobbyHttpServer::run()
{
    // Blocks on the calling thread until stop() or a failure.
    return m_server->listen_after_bind();
}

void LobbyHttpServer::stop()
{
    m_server->stop();
}

bool LobbyHttpServer::isRunning() const
{
    return m_server->is_running();
}

bool LobbyHttpServer::admit(
    const httplib::Request &request, httplib::Response &response, ReplyStyle style)
{
    // Measured on the raw target, so percent-escapes count at full length. In
    // "/skarnel/check_game.php?game_id=12" the query "game_id=12" is 10 characters. A
    // maxQueryLength of 0 turns the check off.
    const std::size_t queryStart = request.target.find('?');
    const std::size_t queryLength
        = queryStart == std::string::npos ? 0 : request.target.size() - queryStart - 1;
    if (m_settings.maxQueryLength > 0 && queryLength > m_settings.maxQueryLength) {
        reply(response, lobbyReply(Outcome::RequestTooLong, style));
        return false;
    }
    // The length check runs first, so an overlong request never reaches the registry's admission.
    const Outcome admitted = m_registry.admit(LobbyText::callerAddress(request.remote_addr));
    if (admitted != Outcome::Ok) {
        reply(response, lobbyReply(admitted, style));
        return false;
    }
    return true;
}

void LobbyHttpServer::writeLog(const httplib::Request &request, const httplib::Response &response)
{
    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    // gmtime_r writes into the local utc instead of shared static storage, which matters because
    // several workers log at once.
    gmtime_r(&now, &utc);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);

    // Line layout: "<UTC time> <caller> <method> <target> <status> <bytes>".
    std::string line = when;
    line += ' ';
    line += LobbyText::callerAddress(request.remote_addr);
    line += ' ';
    appendEscaped(line, request.method);
    line += ' ';
    line += loggedTarget(request);
    line += ' ';
    line += std::to_string(response.status);
    line += ' ';
    // For send_list the body stays empty and the size comes from the content provider's length.
    line += std::to_string(
        response.content_length_ ? response.content_length_ : response.body.size());
    line += '\n';

    const std::lock_guard lock(m_logMutex);
    // One fwrite per line under the lock keeps lines from different workers from interleaving.
    // Nothing is flushed here.
    std::fwrite(line.data(), 1, line.size(), m_log);
}
