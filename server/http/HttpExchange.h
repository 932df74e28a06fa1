#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct MHD_Connection;

// The small steps of one HTTP exchange on libmicrohttpd: reading the request's
// values byte for byte, and queueing the lobby's replies.
namespace HttpExchange {

// Log text stays on one line and shows no raw bytes of the caller's.
void appendEscaped(std::string &out, std::string_view text);

// Query values decode as form values always have here: "%HH" is a byte and
// "+" a space. For the library's unescape hook; returns the new length.
std::size_t unescape(void *, MHD_Connection *, char *text);

// The value of one query key, every byte of it (NUL included); empty when absent.
std::string argument(MHD_Connection *connection, const char *key);

// The peer's address as text, IPv4-mapped IPv6 written as IPv4.
std::string peerAddress(MHD_Connection *connection);

// Every X-Forwarded-For value, joined as one list, in the order received.
std::string forwardedFor(MHD_Connection *connection);

// Whether the request announces a body (a length above 0, or a transfer coding).
bool hasBody(MHD_Connection *connection);

// Queue a reply; closeAfter closes the connection once it is sent.
int queueText(MHD_Connection *connection, int status, const std::string &body, bool withType,
    bool closeAfter);
// The list goes out from the registry's shared copy, which lives until sent.
int queueShared(
    MHD_Connection *connection, std::shared_ptr<const std::string> body, bool closeAfter);

// The path and query as the server understood them, escaped and cut for the
// log, with the ownership token masked so that a log never lets anyone take
// over a game.
std::string loggedTarget(MHD_Connection *connection, const char *path);

} // namespace HttpExchange
