/*
 * Wraps a hiredis context for blocking use: open() connects, bounds every later command by the
 * same time-out and sends AUTH and SELECT as needed; command() passes length-counted arguments and
 * notes time-outs.
 */
#include "server/store/RedisConnection.h"

#include <cerrno>

#include <hiredis/hiredis.h>
#include <sys/time.h>

void RedisReplyDeleter::operator()(redisReply *reply) const
{
    freeReplyObject(reply);
}

std::unique_ptr<RedisConnection> RedisConnection::open(
    const RedisAddress &address, std::chrono::milliseconds timeout, std::string &error)
{
    // Splits the milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500,000 µs.
    const timeval limit { time_t(timeout.count() / 1000),
        suseconds_t(timeout.count() % 1000 * 1000) };
    redisContext *context = address.socketPath.empty()
        ? redisConnectWithTimeout(address.host.c_str(), address.port, limit)
        : redisConnectUnixWithTimeout(address.socketPath.c_str(), limit);
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    // Owned from here, so every early return below frees the context.
    std::unique_ptr<RedisConnection> connection(new RedisConnection(context));
    // The connect time-out covers only connecting; redisSetTimeout bounds each command's reads and
    // writes too.
    if (connection->broken() || redisSetTimeout(context, limit) != REDIS_OK) {
        error = connection->error();
        return nullptr;
    }
    // An error reply counts as a failure here, unlike in command(), and its text becomes the
    // error.
    const auto ready = [&](const std::vector<std::string_view> &arguments) {
        const RedisReply reply = connection->command(arguments);
        if (!reply) {
            error = connection->error();
            return false;
        }
        if (reply->type == REDIS_REPLY_ERROR) {
            error = std::string(reply->str, reply->len);
            return false;
        }
        return true;
    };
    if (!address.password.empty() && !ready({ "AUTH", address.password }))
        return nullptr;
    // Kept in a named string because the argument vector only holds views into it.
    const std::string database = std::to_string(address.database);
    if (address.database != 0 && !ready({ "SELECT", database }))
        return nullptr;
    return connection;
}

RedisConnection::RedisConnection(redisContext *context)
    : m_context(context)
{ }

RedisConnection::~RedisConnection()
{
    redisFree(m_context);
}

RedisReply RedisConnection::command(const std::vector<std::string_view> &arguments)
{
    if (broken())
        return nullptr;
    // Lengths go alongside the pointers, so arguments may hold any bytes, zeros included, and need
    // no terminator.
    std::vector<const char *> pointers;
    std::vector<std::size_t> lengths;
    pointers.reserve(arguments.size());
    lengths.reserve(arguments.size());
    for (const std::string_view argument : arguments) {
        pointers.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    RedisReply reply(static_cast<redisReply *>(
        redisCommandArgv(m_context, int(arguments.size()), pointers.data(), lengths.data())));
    // hiredis reports a time-out as an I/O error with errno left as the read set it.
    if (!reply && m_context->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK))
        m_timedOut = true;
    return reply;
}

bool RedisConnection::broken() const
{
    // Any nonzero err on the context counts, whatever command set it.
    return m_context->err != 0;
}

std::string RedisConnection::error() const
{
    return m_context->err ? std::string(m_context->errstr) : std::string("no error");
}
