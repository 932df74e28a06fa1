-- A lobby's everyday traffic: hosts register and withdraw, keep-alives
-- arrive, players join and leave. Registrations made here are withdrawn
-- again, so the number of live games stays flat over a long run.
-- LOBBY_TOKENS names a file of "<id> <token>" lines of live games.

local games = {}
local added = {}
local counter = 0
local refusals = 0
local threads = {}

function setup(thread)
   table.insert(threads, thread)
end

function init(args)
   local path = os.getenv("LOBBY_TOKENS")
   for line in io.lines(path) do
      local id, token = line:match("^(%d+) (%x+)$")
      if id then table.insert(games, { id = id, token = token }) end
   end
   math.randomseed(os.time() + tonumber(tostring({}):match("0x(%x+)") or "0", 16) % 1000)
end

local function path(p)
   return wrk.format("GET", "/skarnel/" .. p)
end

function request()
   counter = counter + 1
   local k = counter % 10
   local g = games[math.random(#games)]
   if k < 2 then
      return path("add_game.php?ip_addr=10.1.2.3&desc=bench%20game%20" .. counter .. "&pass=0")
   elseif k < 4 and #added > 0 then
      local own = table.remove(added, 1)
      return path("remove_host.php?game_id=" .. own.id .. "&md5sum=" .. own.token)
   elseif k < 7 then
      return path("refresh_game.php?game_id=" .. g.id .. "&md5sum=" .. g.token)
   elseif k < 9 then
      return path("check_game.php?game_id=" .. g.id)
   else
      return path("stop_playing.php?game_id=" .. g.id)
   end
end

function response(status, headers, body)
   local id, token = body:match("^(%d+) (%x+)$")
   if id then
      table.insert(added, { id = id, token = token })
   elseif body:find("NOT_OK", 1, true) then
      refusals = refusals + 1
   end
end

function done(summary, latency, requests)
   local total = 0
   for _, thread in ipairs(threads) do
      total = total + (thread:get("refusals") or 0)
   end
   io.write(string.format("lobby refusals: %d\n", total))
end
