/*
 * Wraps a libmicrohttpd connection for the lobby. It decodes query bytes in place through the
 * library's unescape hook, reads arguments, the peer address and X-Forwarded-For, and sorts a
 * request by how its headers frame a body. It queues replies either copied or over a shared body,
 * and builds a length-capped log line of the target with the md5sum value masked. framing leans on
 * isHeaderName, and every queue path gives up its own reference to the response once it is queued.
 */
#include "server/http/HttpWire.h"

#include <cctype>
#include <cstring>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include "server/net/IpAddress.h"
#include "server/text/LogText.h"

namespace HttpWire {

namespace {

// Sent by queue only when withType is set; queueShared always sets it.
constexpr char ContentType[] = "text/html";
// Escaped bytes, so at most a few hundred in all; the token is masked anyway.
constexpr std::size_t MaxLoggedPath = 200;
// Counts only the bytes after the path, measured from Query::start in loggedTarget.
constexpr std::size_t MaxLoggedQuery = 300;

} // namespace

// A result of -1 tells unescape to copy a '%' as it stands; a NUL gives -1 too, so the && in
// unescape never reads past the terminator.
static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes stay bytes, NUL included; the length says where it ends.
std::size_t unescape(void *, MHD_Connection *, char *text)
{
    // Decodes in place: each step writes one byte and consumes one or three, so out never
    // overtakes in. Example: "a%41+b" becomes "aA b" with length 4, and "%4" at the end stays
    // "%4".
    char *out = text;
    for (const char *in = text; *in; ++in) {
        if (*in == '+') {
            *out++ = ' ';
        } else if (*in == '%' && hexValue(in[1]) >= 0 && hexValue(in[2]) >= 0) {
            *out++ = char(hexValue(in[1]) * 16 + hexValue(in[2]));
            in += 2;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    // "%00" leaves a NUL inside the text, so only this length, not strlen, says where the value
    // ends.
    return std::size_t(out - text);
}

std::string argument(MHD_Connection *connection, const char *key)
{
    const char *value = nullptr;
    std::size_t size = 0;
    // The sized lookup keeps embedded NULs; an absent key and one with no value both give an empty
    // string, just like an empty value.
    if (MHD_lookup_connection_value_n(
            connection, MHD_GET_ARGUMENT_KIND, key, std::strlen(key), &value, &size)
            != MHD_YES
        || !value)
        return {};
    return std::string(value, size);
}

std::string peerAddress(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info
        = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return "-";
    // Zeroed, so a family other than IPv4 or IPv6 yields an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr *address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(
            AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text,
            sizeof text);
        // Falls back to the inet_ntop text when canonicalAddress gives nothing.
        return canonicalAddress(text).value_or(text); // unwraps IPv4-mapped
    }
    return text;
}

std::optional<std::string> forwardedFor(MHD_Connection *connection)
{
    std::optional<std::string> joined;
    MHD_get_connection_values_n(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, std::size_t, const char *value,
            std::size_t size) {
            if (value && strcasecmp(key, "X-Forwarded-For") == 0) {
                auto &out = *static_cast<std::optional<std::string> *>(cls);
                if (out)
                    *out += ',';
                else
                    out.emplace();
                out->append(value, size);
            }
            // Returning MHD_YES keeps the walk going through every header.
            return MHD_YES;
        },
        &joined);
    return joined;
}

// Views point into query, so they live only as long as the caller's buffer. A pair without '='
// matches on its whole text and gives an empty view. Example: in "a=1&b&b=2", key "b" gives "" and
// never reaches "2".
std::optional<std::string_view> rawQueryValue(std::string_view query, std::string_view key)
{
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == key)
            return equals == pair.npos ? std::string_view() : pair.substr(equals + 1);
        query = end == query.npos ? std::string_view() : query.substr(end + 1);
    }
    return std::nullopt;
}

namespace {

// The library keeps a blank before the colon in the name, and glues a folded
// line's text to the name of the header it continues. A name that holds what
// no name may, or that one of the headers read here runs on into, comes from
// such a line; a proxy would read it otherwise.
bool isHeaderName(std::string_view name)
{
    static constexpr std::string_view Symbols = "!#$%&'*+-.^_`|~";
    for (const char c : name) {
        // Cast to unsigned char, since isalnum on a negative char is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c)) && Symbols.find(c) == Symbols.npos)
            return false;
    }
    // Rejects any name longer than one of these four that starts with it, ignoring case. Example:
    // "Content-Lengthx" fails, while "Content-Length" itself passes.
    for (const std::string_view read : { std::string_view(MHD_HTTP_HEADER_CONTENT_LENGTH),
             std::string_view(MHD_HTTP_HEADER_TRANSFER_ENCODING),
             std::string_view("X-Forwarded-For"), std::string_view(MHD_HTTP_HEADER_CONNECTION) }) {
        if (name.size() > read.size() && strncasecmp(name.data(), read.data(), read.size()) == 0)
            return false;
    }
    return !name.empty();
}

} // namespace

Framing framing(MHD_Connection *connection)
{
    // Filled across all headers, because the callback never stops the walk.
    struct Seen
    {
        int lengths = 0;
        bool nonZeroLength = false;
        bool coding = false;
        bool malformed = false;
    } seen;
    MHD_get_connection_values_n(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, std::size_t keySize, const char *value,
            std::size_t size) {
            auto *f = static_cast<Seen *>(cls);
            const std::string_view name(key, keySize);
            const std::string_view text
                = value ? std::string_view(value, size) : std::string_view();
            // Malformed outranks Body: a bad name anywhere decides the result even if a length was
            // also seen.
            if (!isHeaderName(name))
                f->malformed = true;
            if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
                ++f->lengths;
                // Any value other than exactly "0" counts as a body, including "00" or an empty
                // value. One "Content-Length: 0" gives NoBody; two of them give Body through
                // lengths > 1.
                f->nonZeroLength = f->nonZeroLength || text != "0";
            } else if (strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) {
                f->coding = true;
            }
            return MHD_YES;
        },
        &seen);
    if (seen.malformed)
        return Framing::Malformed;
    return seen.coding || seen.nonZeroLength || seen.lengths > 1 ? Framing::Body : Framing::NoBody;
}

// Takes the caller's response: it is destroyed here whether or not queueing succeeds, and a null
// response yields MHD_NO.
static int queue(
    MHD_Connection *connection, int status, MHD_Response *response, bool withType, bool closeAfter)
{
    if (!response)
        return MHD_NO;
    if (withType)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, ContentType);
    // HTTP/1.0 callers have always had the connection closed after a reply;
    // the client keeps a connection only when told to.
    if (closeAfter)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const int queued = MHD_queue_response(connection, unsigned(status), response);
    MHD_destroy_response(response);
    return queued;
}

int queueText(
    MHD_Connection *connection, int status, const std::string &body, bool withType, bool closeAfter)
{
    // MUST_COPY lets body go out of scope as soon as this returns.
    return queue(connection, status,
        MHD_create_response_from_buffer(
            body.size(), const_cast<char *>(body.data()), MHD_RESPMEM_MUST_COPY),
        withType, closeAfter);
}

MHD_Response *sharedResponse(std::shared_ptr<const std::string> body)
{
    // The response holds a reference to the body until the library is done with it.
    auto *owner = new std::shared_ptr<const std::string>(std::move(body));
    // The free callback deletes the heap copy of the shared_ptr when the library frees the
    // response, and that releases this response's hold on the body.
    MHD_Response *response = MHD_create_response_from_buffer_with_free_callback_cls(
        (*owner)->size(), const_cast<char *>((*owner)->data()),
        [](void *cls) { delete static_cast<std::shared_ptr<const std::string> *>(cls); }, owner);
    // The callback never runs when creation fails, so the copy is freed here.
    if (!response)
        delete owner;
    return response;
}

int queueShared(
    MHD_Connection *connection, std::shared_ptr<const std::string> body, bool closeAfter)
{
    MHD_Response *response = sharedResponse(std::move(body));
    if (!response)
        return MHD_NO;
    // Always status 200 with the text/html type.
    return queue(connection, 200, response, true, closeAfter);
}

int queueWithHeaders(MHD_Connection *connection, int status,
    std::shared_ptr<const std::string> body, const char *contentType,
    const std::vector<std::pair<const char *, std::string>> &headers, bool closeAfter)
{
    MHD_Response *response = sharedResponse(std::move(body));
    if (!response)
        return MHD_NO;
    // Bypasses queue, so the caller's type is used in place of text/html, and the extra headers
    // follow in vector order.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    for (const auto &[name, value] : headers)
        MHD_add_response_header(response, name, value.c_str());
    if (closeAfter)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const int queued = MHD_queue_response(connection, unsigned(status), response);
    MHD_destroy_response(response);
    return queued;
}

std::string loggedTarget(MHD_Connection *connection, const char *path)
{
    std::string line;
    // The path is capped on its own at MaxLoggedPath; start then marks where the query begins.
    LobbyText::appendClean(line, path, LobbyText::CleanText::Field, MaxLoggedPath);
    struct Query
    {
        std::string *line;
        std::size_t start;
        // The first argument is preceded by '?' and each later one by '&'.
        char separator = '?';
    } query { &line, line.size() };
    MHD_get_connection_values_n(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void *cls, MHD_ValueKind, const char *key, std::size_t keySize, const char *value,
            std::size_t valueSize) {
            auto *q = static_cast<Query *>(cls);
            std::string &out = *q->line;
            out += q->separator;
            q->separator = '&';
            const std::string_view name(key, keySize);
            LobbyText::appendClean(out, name, LobbyText::CleanText::Field);
            out += '=';
            // The token is masked whatever its value, even when it has none.
            if (name == "md5sum")
                out += "***";
            else if (value)
                LobbyText::appendClean(
                    out, std::string_view(value, valueSize), LobbyText::CleanText::Field);
            // The cap is checked after each whole pair. Example: with start 10 and out at 340
            // bytes, out is cut to 310 and "..." is added. MHD_NO then stops the walk, so later
            // arguments never reach the log.
            if (out.size() - q->start > MaxLoggedQuery) {
                out.resize(q->start + MaxLoggedQuery);
                out += "...";
                return MHD_NO;
            }
            return MHD_YES;
        },
        &query);
    // With no arguments the line is just the cleaned path.
    return line;
}

} // namespace HttpWire
