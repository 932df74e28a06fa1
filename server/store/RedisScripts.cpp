#include "server/store/RedisScripts.h"

#include <iterator>

// clang-format off
namespace RedisScripts {

namespace {

// Shared by the game scripts. A sweep drops at most a bounded number of
// lapsed games, so that no call holds Redis for long; alive() checks a single
// game exactly, so a lapsed game the sweep left is never served.
const char Common[] = R"lua(
local P = 'skarnel:'
local now, expiry = tonumber(ARGV[1]), tonumber(ARGV[2])
local function drop(id)
  local g = P .. 'game:' .. id
  local owner, network, site, token =
    unpack(redis.call('HMGET', g, 'owner', 'network', 'site', 'token'))
  redis.call('DEL', g, P .. 'players:' .. id, P .. 'sites:' .. id)
  redis.call('HDEL', P .. 'records', id)
  redis.call('ZREM', P .. 'live', id)
  redis.call('ZREM', P .. 'seen', id)
  if owner then
    if redis.call('HINCRBY', P .. 'owners', owner, -1) <= 0 then
      redis.call('HDEL', P .. 'owners', owner) end
    if redis.call('HINCRBY', P .. 'networks', network, -1) <= 0 then
      redis.call('HDEL', P .. 'networks', network) end
  end
  if site and redis.call('HINCRBY', P .. 'sites', site, -1) <= 0 then
    redis.call('HDEL', P .. 'sites', site) end
  if token then redis.call('HDEL', P .. 'tokens', token) end
  redis.call('INCR', P .. 'version')
end
-- The game's record in the list reply; same bytes as GameListText.h.
local function render(id)
  local game = redis.call('HMGET', P .. 'game:' .. id, 'address', 'password', 'description')
  local players = 1 + redis.call('SCARD', P .. 'players:' .. id)
  redis.call('HSET', P .. 'records', id,
    game[1] .. ' ' .. id .. ' ' .. players .. ' ' .. game[2] .. ' ' .. game[3] .. '<BR>')
  redis.call('INCR', P .. 'version')
end
local function sweep()
  local lapsed = redis.call('ZRANGEBYSCORE', P .. 'seen', '-inf', now - expiry,
    'LIMIT', 0, 1000)
  for _, id in ipairs(lapsed) do drop(id) end
  if #lapsed > 0 then redis.call('INCRBY', P .. 'expired', #lapsed) end
end
local function alive(id)
  local seen = redis.call('ZSCORE', P .. 'seen', id)
  if not seen then return false end
  if tonumber(seen) <= now - expiry then
    drop(id)
    redis.call('INCR', P .. 'expired')
    return false
  end
  return true
end
-- The game's keep-alive budget by the generic cell rate algorithm, as Admit.
local function charge(id, interval, burst)
  if interval <= 0 then return true end
  local g = P .. 'game:' .. id
  local due = math.max(tonumber(redis.call('HGET', g, 'keep_alive_due') or '0'), now) + interval
  if due - now > burst * interval then return false end
  redis.call('HSET', g, 'keep_alive_due', due)
  return true
end
local function owned(id, token)
  if not alive(id) then return -1 end
  if redis.call('HGET', P .. 'game:' .. id, 'token') ~= token then return -2 end
  return 0
end
sweep()
)lua";

// ARGV[14]: the last moment, on Redis's own clock, at which the node still
// waits for the answer. Run later (Redis hung, the node has answered 503 and
// may have been restarted since, forgetting the token), it registers nothing.
const char AddBody[] = R"lua(
local maxGames, maxAddress, maxNetwork = tonumber(ARGV[3]), tonumber(ARGV[4]), tonumber(ARGV[5])
local owner, network, token, site, maxSite = ARGV[6], ARGV[7], ARGV[11], ARGV[12], tonumber(ARGV[13])
local clock = redis.call('TIME')
if tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000) > tonumber(ARGV[14]) then
  return -5
end
if redis.call('EXISTS', P .. 'void:' .. token) == 1 then return -4 end
if maxGames > 0 and redis.call('ZCARD', P .. 'live') >= maxGames then return -1 end
if maxAddress > 0 and tonumber(redis.call('HGET', P .. 'owners', owner) or '0') >= maxAddress then
  return -2
end
if maxNetwork > 0 and tonumber(redis.call('HGET', P .. 'networks', network) or '0') >= maxNetwork then
  return -3
end
if maxSite > 0 and tonumber(redis.call('HGET', P .. 'sites', site) or '0') >= maxSite then
  return -3
end
local id = redis.call('INCR', P .. 'next_id')
redis.call('HSET', P .. 'game:' .. id, 'address', ARGV[8], 'description', ARGV[9],
  'password', ARGV[10], 'token', token, 'owner', owner, 'network', network, 'site', site,
  'created', ARGV[1])
redis.call('HSET', P .. 'tokens', token, id)
redis.call('HINCRBY', P .. 'sites', site, 1)
redis.call('ZADD', P .. 'live', id, id)
redis.call('ZADD', P .. 'seen', now, id)
redis.call('HINCRBY', P .. 'owners', owner, 1)
redis.call('HINCRBY', P .. 'networks', network, 1)
render(id)
return id
)lua";

const char RefreshBody[] = R"lua(
local id = ARGV[3]
local result = owned(id, ARGV[4])
if result ~= 0 then return result end
if not charge(id, tonumber(ARGV[5]), tonumber(ARGV[6])) then return -3 end
redis.call('ZADD', P .. 'seen', now, id)
return 0
)lua";

// Checked in the order GameStore::claimPortCheck gives; only a check that
// will be made sets the port, the time and the network's budget.
const char ClaimPortCheckBody[] = R"lua(
local id = ARGV[3]
local result = owned(id, ARGV[4])
if result ~= 0 then return { result } end
if not charge(id, tonumber(ARGV[5]), tonumber(ARGV[6])) then return { -3 } end
local g = P .. 'game:' .. id
local address, port, checkedAt = unpack(redis.call('HMGET', g, 'address', 'check_port', 'checked_at'))
if address ~= ARGV[7] then return { -4 } end
if port and port ~= ARGV[8] then return { -5 } end
if checkedAt and now - tonumber(checkedAt) < tonumber(ARGV[9]) then return { -6 } end
local perMinute = tonumber(ARGV[11])
if perMinute > 0 then
  local key, interval = P .. 'rate:pc:' .. ARGV[10], 60000 / perMinute
  local due = math.max(tonumber(redis.call('GET', key)) or now, now) + interval
  if due - now > perMinute * interval then return { -7 } end
  redis.call('SET', key, string.format('%.3f', due), 'PX', math.ceil(due - now) + 1)
end
redis.call('HSET', g, 'check_port', ARGV[8], 'checked_at', now)
return { 0, address }
)lua";

const char RemoveBody[] = R"lua(
local id = ARGV[3]
local result = owned(id, ARGV[4])
if result == 0 then drop(id) end
return result
)lua";

const char JoinBody[] = R"lua(
local id = ARGV[3]
if not alive(id) then return -1 end
local players, sites = P .. 'players:' .. id, P .. 'sites:' .. id
local site, maxSite = ARGV[6], tonumber(ARGV[7])
if redis.call('SCARD', players) + 1 < tonumber(ARGV[5])
    and (maxSite <= 0 or tonumber(redis.call('HGET', sites, site) or '0') < maxSite)
    and redis.call('SADD', players, ARGV[4]) == 1 then
  redis.call('HINCRBY', sites, site, 1)
  render(id)
end
return 0
)lua";

const char LeaveBody[] = R"lua(
local id = ARGV[3]
if not alive(id) then return -1 end
if redis.call('SREM', P .. 'players:' .. id, ARGV[4]) == 1 then
  redis.call('HINCRBY', P .. 'sites:' .. id, ARGV[5], -1)
  render(id)
end
return 0
)lua";

// A registration this node could not confirm: whether Redis ran it or will
// run it yet, the token is void and its game goes.
const char VoidBody[] = R"lua(
for i = 3, #ARGV do
  redis.call('SET', P .. 'void:' .. ARGV[i], '1', 'EX', 3600)
  local id = redis.call('HGET', P .. 'tokens', ARGV[i])
  if id then drop(id) end
end
return 0
)lua";

// Records are kept rendered (see render()), and the whole list is rendered
// once per version and kept for every node: a node's list costs Redis one
// string read, whatever the number of nodes. That copy is a cache, so it
// goes neither to the append-only file nor to replicas.
const char ListBody[] = R"lua(
local version = redis.call('GET', P .. 'version') or '0'
if version == ARGV[3] then return { version } end
if redis.call('GET', P .. 'list_version') == version then
  return { version, redis.call('GET', P .. 'list') }
end
local parts = {}
local ids = redis.call('ZRANGE', P .. 'live', 0, -1)
for first = 1, #ids, 1000 do
  local records = redis.call('HMGET', P .. 'records',
    unpack(ids, first, math.min(first + 999, #ids)))
  for _, record in ipairs(records) do
    if record then parts[#parts + 1] = record end
  end
end
local list = table.concat(parts)
redis.set_repl(redis.REPL_NONE)
redis.call('SET', P .. 'list', list)
redis.call('SET', P .. 'list_version', version)
return { version, list }
)lua";

// The operator's views: every live game with its details, read only when
// the version moved.
const char ListingBody[] = R"lua(
local version = redis.call('GET', P .. 'version') or '0'
if version == ARGV[3] then return { version } end
local out = { version, redis.call('GET', P .. 'expired') or '0' }
for _, id in ipairs(redis.call('ZRANGE', P .. 'live', 0, -1)) do
  local game = redis.call('HMGET', P .. 'game:' .. id,
    'address', 'password', 'description', 'created', 'owner')
  out[#out + 1] = id
  for i = 1, 5 do out[#out + 1] = game[i] or '' end
  out[#out + 1] = tostring(1 + redis.call('SCARD', P .. 'players:' .. id))
end
return out
)lua";

// One owner per id given, '' for a game that was not there.
const char UnlistBody[] = R"lua(
local owners = {}
for i = 3, #ARGV do
  local id = ARGV[i]
  if alive(id) then
    owners[#owners + 1] = redis.call('HGET', P .. 'game:' .. id, 'owner') or '?'
    drop(id)
  else
    owners[#owners + 1] = ''
  end
end
return owners
)lua";

// The generic cell rate algorithm: one timestamp per key, the time at which
// the caller's bucket would be full again. Same limits as a token bucket of
// `burst` refilled at `rate` per second.
const char AdmitSource[] = R"lua(
local now = tonumber(ARGV[1])
local function check(key, rate, burst)
  if rate <= 0 then return nil end
  local interval = 1000 / rate
  local due = tonumber(redis.call('GET', key)) or now
  if due < now then due = now end
  due = due + interval
  if due - now > burst * interval then return false end
  return due
end
local a = check(KEYS[1], tonumber(ARGV[2]), tonumber(ARGV[3]))
if a == false then return 1 end
local n = check(KEYS[2], tonumber(ARGV[4]), tonumber(ARGV[5]))
if n == false then return 1 end
if a then redis.call('SET', KEYS[1], string.format('%.3f', a), 'PX', math.ceil(a - now) + 1) end
if n then redis.call('SET', KEYS[2], string.format('%.3f', n), 'PX', math.ceil(n - now) + 1) end
return 0
)lua";

} // namespace
// clang-format on

const std::string &source(Script script)
{
    static const std::string sources[] = {
        std::string(Common) + AddBody,
        std::string(Common) + RefreshBody,
        std::string(Common) + RemoveBody,
        std::string(Common) + JoinBody,
        std::string(Common) + LeaveBody,
        std::string(Common) + ListBody,
        AdmitSource,
        std::string(Common) + ListingBody,
        std::string(Common) + UnlistBody,
        std::string(Common) + VoidBody,
        std::string(Common) + ClaimPortCheckBody,
    };
    static_assert(std::size(sources) == ScriptCount);
    return sources[script];
}

} // namespace RedisScripts
