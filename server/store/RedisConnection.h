#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/RedisAddress.h"

struct redisContext;
struct redisReply;

struct RedisReplyDeleter
{
    void operator()(redisReply *reply) const;
};
using RedisReply = std::unique_ptr<redisReply, RedisReplyDeleter>;

// One blocking connection to Redis with bounded waits: connecting and every
// command give up after the time-out. Once broken it stays broken; its owner
// drops it and opens another.
class RedisConnection final
{
public:
    // Connects, authenticates and selects the database; nullptr with `error`
    // set when any of that fails.
    static std::unique_ptr<RedisConnection> open(
        const RedisAddress &address, std::chrono::milliseconds timeout, std::string &error);
    ~RedisConnection();
    RedisConnection(const RedisConnection &) = delete;
    RedisConnection &operator=(const RedisConnection &) = delete;

    // nullptr when the connection failed (see error()); an error reply is a reply.
    RedisReply command(const std::vector<std::string_view> &arguments);
    bool broken() const;
    // Broken by a command that got no answer within the time-out.
    bool timedOut() const { return m_timedOut; }
    std::string error() const;

private:
    explicit RedisConnection(redisContext *context);

    redisContext *m_context;
    bool m_timedOut = false;
};
