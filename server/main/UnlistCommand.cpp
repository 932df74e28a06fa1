/*
 * Sends one HTTP POST to the admin unlist route of a lobby and turns the reply into the process's
 * exit code. The arguments after the subcommand are read once, into a single game id and optional
 * --listen and --port values held in a ServerOptions. Any other shape prints usage and exits 2.
 * The reply body goes to stdout with exit 0 on status 200, and to stderr with exit 1 otherwise; a
 * transfer that fails also exits 1.
 */
#include "server/main/UnlistCommand.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "server/service/ServerOptions.h"
#include "server/text/GameText.h"

namespace {

constexpr const char *Usage
    = "usage: skarnel-lobby unlist <game id> [--listen address] [--port port]\n";

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

// A whole decimal port number, 1 to 65535; atoi would take "8661x" for 8661.
bool readPort(std::string_view text, int &port)
{
    int value = 0;
    // "8661x" stops at the 'x', so end falls short and the text is refused; "0" and "70000" fail
    // the range test, and a number too large for int sets error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

// The address to reach a lobby listening on `listen`: a wildcard is reached on loopback.
std::string hostOf(const std::string &listen)
{
    // A wildcard bind has no address to dial, so the loopback of its family stands in; an empty
    // address counts as the IPv4 wildcard.
    if (listen == "0.0.0.0" || listen.empty())
        return "127.0.0.1";
    if (listen == "::")
        return "[::1]";
    // IPv6 literals need brackets in a URL so that their colons are not read as the port:
    // "2001:db8::1" becomes "[2001:db8::1]".
    return listen.find(':') == std::string::npos ? listen : "[" + listen + "]";
}

} // namespace

int runUnlistCommand(int argc, char **argv)
{
    ServerOptions options;
    std::string id;
    // Starts at 2 because argv[1] is the word "unlist" itself.
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(Usage, stdout);
            std::fputs("Takes the game off the list of the lobby listening there, which allows it "
                       "only from its --metrics-from addresses.\n",
                stdout);
            return 0;
        }
        if ((argument == "--listen" || argument == "--port") && i + 1 < argc) {
            if (argument == "--listen")
                options.listenAddress = argv[++i];
            else if (!readPort(argv[++i], options.port))
                return usage();
        } else if (id.empty() && !argument.starts_with('-')) {
            id = argument;
        } else {
            return usage();
        }
    }
    const auto gameId = LobbyText::parseGameId(id);
    // The range check also covers options.port when --port was not given, since readPort only vets
    // values from the command line.
    if (!gameId || options.port <= 0 || options.port > 65535)
        return usage();

    const std::string url = "http://" + hostOf(options.listenAddress) + ':'
        + std::to_string(options.port) + "/admin/unlist?id=" + std::to_string(*gameId);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(
        curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return 1;
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, "");
    // "*" turns off any proxy taken from the environment for every host, so the request goes
    // straight to the lobby.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION,
        +[](char *data, std::size_t size, std::size_t count, void *out) {
            auto *text = static_cast<std::string *>(out);
            // Keeps only roughly the first 4096 bytes of the reply, yet reports every byte as
            // taken, because a smaller return makes libcurl fail the transfer.
            if (text->size() < 4096)
                text->append(data, size * count);
            return size * count;
        });
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        std::fprintf(
            stderr, "cannot reach the lobby at %s: %s\n", url.c_str(), curl_easy_strerror(result));
        return 1;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    std::fprintf(status == 200 ? stdout : stderr, "%s", body.c_str());
    return status == 200 ? 0 : 1;
}
