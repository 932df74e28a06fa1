#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/service/LobbyEndpoint.h"

class LobbyMetrics;

// One reply of the operator's routes, with its own headers.
struct OperatorReply
{
    int status = 200;
    std::shared_ptr<const std::string> body;
    const char *contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<const char *, std::string>> headers;
};

// A request's query values, every byte of each, as the front decoded them.
class RequestArguments
{
public:
    virtual ~RequestArguments() = default;
    // Empty when absent.
    virtual std::string argument(const char *key) const = 0;
};

// One request for the operator's routes, as the front read it.
struct OperatorRequest
{
    LobbyEndpoint endpoint = LobbyEndpoint::Other;
    std::string_view path;
    std::string_view method;
    const std::string &caller;
    const RequestArguments &arguments;
};

// What the front asks of the operator's side: the page, the JSON list,
// health, metrics and the admin route beside the client protocol, the bans,
// and the counters. The front knows it only by this, so that neither stands
// on the other. Safe from any thread.
class OperatorDesk
{
public:
    virtual ~OperatorDesk() = default;

    virtual LobbyMetrics &metrics() = 0;
    // The only paths a POST reaches serve() by: the front refuses every other.
    virtual bool acceptsPost(std::string_view path) const = 0;
    // The reply for a path of these routes; nothing for any other path.
    virtual std::optional<OperatorReply> serve(const OperatorRequest &request) = 0;
    // "NOT_OK …" when the caller may not do this; a registration also meets
    // the holds of unlisted games' owners.
    virtual std::optional<std::string> refusal(const std::string &caller, bool registering) = 0;
};
