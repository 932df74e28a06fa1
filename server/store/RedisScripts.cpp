#include "RedisScripts.h"

namespace RedisScripts {

// Shared by the game scripts. A sweep drops at most a bounded number of
// lapsed games, so that no call holds Redis for long; alive() checks a single
// game exactly, so a lapsed game the sweep left is never served.
#define SKARNEL_LUA_COMMON                                                                         \
    "local P = 'skarnel:'\n"                                                                       \
    "local now, expiry = tonumber(ARGV[1]), tonumber(ARGV[2])\n"                                   \
    "local function drop(id)\n"                                                                    \
    "  local g = P .. 'game:' .. id\n"                                                             \
    "  local owner, network = unpack(redis.call('HMGET', g, 'owner', 'network'))\n"                \
    "  redis.call('DEL', g, P .. 'players:' .. id)\n"                                              \
    "  redis.call('HDEL', P .. 'records', id)\n"                                                   \
    "  redis.call('ZREM', P .. 'live', id)\n"                                                      \
    "  redis.call('ZREM', P .. 'seen', id)\n"                                                      \
    "  if owner then\n"                                                                            \
    "    if redis.call('HINCRBY', P .. 'owners', owner, -1) <= 0 then\n"                           \
    "      redis.call('HDEL', P .. 'owners', owner) end\n"                                         \
    "    if redis.call('HINCRBY', P .. 'networks', network, -1) <= 0 then\n"                       \
    "      redis.call('HDEL', P .. 'networks', network) end\n"                                     \
    "  end\n"                                                                                      \
    "  redis.call('INCR', P .. 'version')\n"                                                       \
    "end\n"                                                                                        \
    "local function render(id)\n"                                                                  \
    "  local game = redis.call('HMGET', P .. 'game:' .. id, 'address', 'password', 'description')\n" \
    "  local players = 1 + redis.call('SCARD', P .. 'players:' .. id)\n"                           \
    "  redis.call('HSET', P .. 'records', id, game[1] .. ' ' .. id .. ' ' .. players .. ' ' ..\n"  \
    "    game[2] .. ' ' .. game[3] .. '<BR>')\n"                                                  \
    "  redis.call('INCR', P .. 'version')\n"                                                       \
    "end\n"                                                                                        \
    "local function sweep()\n"                                                                     \
    "  local lapsed = redis.call('ZRANGEBYSCORE', P .. 'seen', '-inf', now - expiry,\n"            \
    "    'LIMIT', 0, 1000)\n"                                                                      \
    "  for _, id in ipairs(lapsed) do drop(id) end\n"                                              \
    "end\n"                                                                                        \
    "local function alive(id)\n"                                                                   \
    "  local seen = redis.call('ZSCORE', P .. 'seen', id)\n"                                       \
    "  if not seen then return false end\n"                                                        \
    "  if tonumber(seen) <= now - expiry then drop(id) return false end\n"                         \
    "  return true\n"                                                                              \
    "end\n"                                                                                        \
    "local function owned(id, token)\n"                                                            \
    "  if not alive(id) then return -1 end\n"                                                      \
    "  if redis.call('HGET', P .. 'game:' .. id, 'token') ~= token then return -2 end\n"           \
    "  return 0\n"                                                                                 \
    "end\n"                                                                                        \
    "sweep()\n"

const char Add[] = SKARNEL_LUA_COMMON
    "local maxGames, maxAddress, maxNetwork = tonumber(ARGV[3]), tonumber(ARGV[4]), "
    "tonumber(ARGV[5])\n"
    "local owner, network = ARGV[6], ARGV[7]\n"
    "if maxGames > 0 and redis.call('ZCARD', P .. 'live') >= maxGames then return -1 end\n"
    "if maxAddress > 0 and tonumber(redis.call('HGET', P .. 'owners', owner) or '0') >= "
    "maxAddress then return -2 end\n"
    "if maxNetwork > 0 and tonumber(redis.call('HGET', P .. 'networks', network) or '0') >= "
    "maxNetwork then return -3 end\n"
    "local id = redis.call('INCR', P .. 'next_id')\n"
    "redis.call('HSET', P .. 'game:' .. id, 'address', ARGV[8], 'description', ARGV[9],\n"
    "  'password', ARGV[10], 'token', ARGV[11], 'owner', owner, 'network', network,\n"
    "  'created', ARGV[1])\n"
    "redis.call('ZADD', P .. 'live', id, id)\n"
    "redis.call('ZADD', P .. 'seen', now, id)\n"
    "redis.call('HINCRBY', P .. 'owners', owner, 1)\n"
    "redis.call('HINCRBY', P .. 'networks', network, 1)\n"
    "render(id)\n"
    "return id\n";

const char Refresh[] = SKARNEL_LUA_COMMON
    "local id = ARGV[3]\n"
    "local result = owned(id, ARGV[4])\n"
    "if result == 0 then redis.call('ZADD', P .. 'seen', now, id) end\n"
    "return result\n";

const char Remove[] = SKARNEL_LUA_COMMON
    "local id = ARGV[3]\n"
    "local result = owned(id, ARGV[4])\n"
    "if result == 0 then drop(id) end\n"
    "return result\n";

const char Join[] = SKARNEL_LUA_COMMON
    "local id = ARGV[3]\n"
    "if not alive(id) then return -1 end\n"
    "local players = P .. 'players:' .. id\n"
    "if redis.call('SCARD', players) + 1 < tonumber(ARGV[5]) and\n"
    "   redis.call('SADD', players, ARGV[4]) == 1 then\n"
    "  render(id)\n"
    "end\n"
    "return 0\n";

const char Leave[] = SKARNEL_LUA_COMMON
    "local id = ARGV[3]\n"
    "if not alive(id) then return -1 end\n"
    "if redis.call('SREM', P .. 'players:' .. id, ARGV[4]) == 1 then render(id) end\n"
    "return 0\n";

// Records are kept rendered (see render()), and the whole list is rendered
// once per version and kept for every node: a node's list costs Redis one
// string read, whatever the number of nodes. That copy is a cache, so it
// goes neither to the append-only file nor to replicas.
const char List[] = SKARNEL_LUA_COMMON
    "local version = redis.call('GET', P .. 'version') or '0'\n"
    "if version == ARGV[3] then return { version } end\n"
    "if redis.call('GET', P .. 'list_version') == version then\n"
    "  return { version, redis.call('GET', P .. 'list') }\n"
    "end\n"
    "local parts = {}\n"
    "local ids = redis.call('ZRANGE', P .. 'live', 0, -1)\n"
    "for first = 1, #ids, 1000 do\n"
    "  local records = redis.call('HMGET', P .. 'records',\n"
    "    unpack(ids, first, math.min(first + 999, #ids)))\n"
    "  for _, record in ipairs(records) do\n"
    "    if record then parts[#parts + 1] = record end\n"
    "  end\n"
    "end\n"
    "local list = table.concat(parts)\n"
    "redis.set_repl(redis.REPL_NONE)\n"
    "redis.call('SET', P .. 'list', list)\n"
    "redis.call('SET', P .. 'list_version', version)\n"
    "return { version, list }\n";

// The generic cell rate algorithm: one timestamp per key, the time at which
// the caller's bucket would be full again. Same limits as a token bucket of
// `burst` refilled at `rate` per second.
const char Admit[] = "local now = tonumber(ARGV[1])\n"
                     "local function check(key, rate, burst)\n"
                     "  if rate <= 0 then return nil end\n"
                     "  local interval = 1000 / rate\n"
                     "  local due = tonumber(redis.call('GET', key)) or now\n"
                     "  if due < now then due = now end\n"
                     "  due = due + interval\n"
                     "  if due - now > burst * interval then return false end\n"
                     "  return due\n"
                     "end\n"
                     "local a = check(KEYS[1], tonumber(ARGV[2]), tonumber(ARGV[3]))\n"
                     "if a == false then return 1 end\n"
                     "local n = check(KEYS[2], tonumber(ARGV[4]), tonumber(ARGV[5]))\n"
                     "if n == false then return 1 end\n"
                     "if a then redis.call('SET', KEYS[1], string.format('%.3f', a), 'PX',\n"
                     "  math.ceil(a - now) + 1) end\n"
                     "if n then redis.call('SET', KEYS[2], string.format('%.3f', n), 'PX',\n"
                     "  math.ceil(n - now) + 1) end\n"
                     "return 0\n";

#undef SKARNEL_LUA_COMMON

} // namespace RedisScripts
