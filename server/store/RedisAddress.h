#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where a Redis server listens: "redis://[:password@]host[:port][/db]", or
// the path of a Unix socket ("/run/redis/redis.sock", optionally "?db=N").
struct RedisAddress
{
    std::string host; // empty for a Unix socket
    int port = 6379;
    std::string socketPath;
    int database = 0;
    std::string password;

    static std::optional<RedisAddress> parse(std::string_view text);
    // For messages: the address without its password.
    std::string describe() const;
};
