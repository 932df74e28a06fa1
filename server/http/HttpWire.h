#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MHD_Connection;
struct MHD_Response;

// The small steps of one HTTP exchange on libmicrohttpd: reading the request's
// values byte for byte, and queueing the lobby's replies.
namespace HttpWire {

// Query values decode as form values always have here: "%HH" is a byte and
// "+" a space. For the library's unescape hook; returns the new length.
std::size_t unescape(void *, MHD_Connection *, char *text);

// The value of one query key, every byte of it (NUL included); empty when absent.
std::string argument(MHD_Connection *connection, const char *key);

// The first value of `key`, spelt exactly so, in a query as received (no
// decoding of either); nothing when absent.
std::optional<std::string_view> rawQueryValue(std::string_view query, std::string_view key);

// The peer's address as text, IPv4-mapped IPv6 written as IPv4.
std::string peerAddress(MHD_Connection *connection);

// Every X-Forwarded-For value, joined as one list, in the order received;
// nothing when the request has none.
std::optional<std::string> forwardedFor(MHD_Connection *connection);

// How the request's head frames what follows it.
enum class Framing
{
    NoBody,
    // A length above 0 or a transfer coding, or a body framed ambiguously
    // (several lengths, or a length and a coding).
    Body,
    // A header line that no two readers would read alike: a name with white
    // space before its colon, or a header folded onto the next line.
    Malformed,
};
Framing framing(MHD_Connection *connection);

// Queue a reply; closeAfter closes the connection once it is sent.
int queueText(MHD_Connection *connection, int status, const std::string &body, bool withType,
    bool closeAfter);
// A response over a shared body, which lives until the response is sent;
// nullptr when the library cannot make one.
MHD_Response *sharedResponse(std::shared_ptr<const std::string> body);
// The list goes out from the registry's shared copy, which lives until sent.
int queueShared(
    MHD_Connection *connection, std::shared_ptr<const std::string> body, bool closeAfter);

// A shared body with its own content type and headers.
int queueWithHeaders(MHD_Connection *connection, int status,
    std::shared_ptr<const std::string> body, const char *contentType,
    const std::vector<std::pair<const char *, std::string>> &headers, bool closeAfter);

// The path and query as the server understood them, escaped and each cut to
// a fixed length for the log, so that no request can write more than a few
// hundred bytes there, with the ownership token masked so that a log never
// lets anyone take over a game.
std::string loggedTarget(MHD_Connection *connection, const char *path);

} // namespace HttpWire
