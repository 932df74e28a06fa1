/*
 * Reads a Redis address in either form and writes it back for messages: parse() tells a socket
 * path by its leading slash, splits a URL at its first '/', last '@' and port colon, and answers
 * nullopt for any malformed part.
 */
#include "server/store/RedisAddress.h"

#include <charconv>

namespace {

// Fails on empty text, trailing characters or a value outside [minimum, maximum]; out is left
// untouched then.
bool readNumber(std::string_view text, int minimum, int maximum, int &out)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum
        || value > maximum)
        return false;
    out = value;
    return true;
}

} // namespace

std::optional<RedisAddress> RedisAddress::parse(std::string_view text)
{
    RedisAddress address;
    if (text.starts_with('/')) {
        const std::size_t query = text.find('?');
        address.socketPath = std::string(text.substr(0, query));
        if (query != std::string_view::npos) {
            const std::string_view option = text.substr(query + 1);
            // Only a single db= option is understood; anything else after '?' fails the parse.
            if (!option.starts_with("db=")
                || !readNumber(option.substr(3), 0, 1 << 20, address.database))
                return std::nullopt;
        }
        return address;
    }
    constexpr std::string_view Scheme = "redis://";
    if (!text.starts_with(Scheme))
        return std::nullopt;
    text.remove_prefix(Scheme.size());
    const std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    if (slash != std::string_view::npos) {
        const std::string_view database = text.substr(slash + 1);
        if (!database.empty() && !readNumber(database, 0, 1 << 20, address.database))
            return std::nullopt;
    }
    // The last '@' splits off the credentials, so a password may itself hold '@'; a user part with
    // no colon fails.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view user = authority.substr(0, at);
        const std::size_t colon = user.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        address.password = std::string(user.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    // "[::1]:6379" for IPv6 literals.
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        address.host = std::string(authority.substr(1, close - 1));
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':'))
                return std::nullopt;
            port = rest.substr(1);
        }
    } else {
        // The last colon splits off the port: 'host:6379' gives host 'host' and port 6379; with no
        // colon the default port stays.
        const std::size_t colon = authority.rfind(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            port = authority.substr(colon + 1);
    }
    if (address.host.empty())
        address.host = "127.0.0.1";
    if (!port.empty() && !readNumber(port, 1, 65535, address.port))
        return std::nullopt;
    if (port.empty() && authority.ends_with(':'))
        return std::nullopt;
    return address;
}

std::string RedisAddress::describe() const
{
    // A host holding a colon is an IPv6 literal and is bracketed again, as parse() expects.
    std::string text = socketPath.empty()
        ? "redis://" + (host.find(':') != std::string::npos ? '[' + host + ']' : host) + ':'
            + std::to_string(port)
        : socketPath;
    if (database != 0)
        text += (socketPath.empty() ? "/" : "?db=") + std::to_string(database);
    return text;
}
