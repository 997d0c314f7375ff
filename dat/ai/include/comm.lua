--[[
   What a pilot says when the player hails it. The engine's comm window reads
   these keys of the pilot's memory: "comm_no" (refuses to talk), "bribe",
   "bribe_prompt", "bribe_paid", "bribe_no", "refuel", "refuel_msg",
   "refuel_cannot", "refuel_paid" and "refuel_no". Each faction speaks in its
   own voice, and what a voice leaves open gets a plain refusal, so that every
   hailed ship answers both questions; a profile calls comm_refresh() from
   control(), which fills the memory on the first call (the pilot is not in
   space yet while create() runs).

   What depends on the player (a raider's toll follows the credits carried, a
   warship's silence the player's standing) is not stored: the memory's
   metatable reckons it whenever the engine reads the key, i.e. at the hail and
   at the press of a button, so it holds at that very moment rather than at
   the pilot's last thought, up to a second earlier.
--]]

local fmt = require "fmt"

local function ship_price(p)
   local s = p:ship()
   return s and s:price() or 10000
end

-- The least a raider asks of a pilot who carries that much.
local toll_floor = 500

-- A raider's toll: a share of the credits the player carries, in whole
-- hundreds, so that a new pilot can pay it as well as a rich one; never above
-- what the raid is worth to the raider (a share of its own ship's value), never
-- below the floor, and never more than the player carries, so that every toll
-- named can be paid. The shares are the raider's own, drawn once into its
-- memory m; the amount follows the player's credits at the moment it is read.
local function toll(m)
   local credits = math.max(0, player.credits() or 0)
   local ask = math.min(credits * m.toll_share, m.toll_cap)
   ask = math.max(toll_floor, math.floor(ask / 100) * 100)
   return math.min(ask, credits)
end

local toll_broke = _([["Not a credit to your name? Then we'll take it out of your hull."]])

local comm_no_text = _([["This channel is closed to criminals. Cut your engines and wait."]])

-- The keys reckoned when read, each from the pilot's memory m. A player with
-- nothing to pay is refused (a toll of 0 would read as a raider that takes no
-- money at all). Once a toll is paid the engine stores "bribe" = 0 in the
-- memory, which then answers every read of it, and a paid raider names no
-- toll any more. The toll is named in the raider's own words, written as the
-- comm window writes the price under them; the text is kept in the memory so
-- that it lives as long as the engine may hold it.
local reckoned = {
   bribe = function(m)
      if m.toll_share ~= nil then
         local t = toll(m)
         return (t > 0) and t or nil
      end
   end,
   bribe_no = function(m)
      if m.toll_share ~= nil and rawget(m, "bribe") == nil and toll(m) <= 0 then
         return toll_broke
      end
   end,
   bribe_prompt = function(m)
      if m.toll_share == nil or rawget(m, "bribe") ~= nil then
         return nil
      end
      local t = toll(m)
      if t <= 0 then
         return nil
      end
      local text = string.format(_([["The toll on this lane is %s. Pay it and we never met."]]), fmt.credits(t))
      rawset(m, "toll_named", text)
      return text
   end,
   -- Warships do not talk to a player their side counts as an enemy.
   comm_no = function(m)
      local p = m.comm_military
      if p ~= nil and p:exists() and p:faction():playerStanding() < 0 then
         return comm_no_text
      end
   end,
}

-- The metatable of the memories that hold such keys (only those: every read
-- of a missing key goes through it). The engine reads them outside any
-- protected call, so a reckoning never raises: a memory that a script filled
-- with nonsense answers nothing (the comm window then says so) instead.
local reckoning = {
   __index = function(m, key)
      local f = reckoned[key]
      if f ~= nil then
         local ok, v = pcall(f, m)
         if ok then
            return v
         end
      end
   end,
}

local voices = {}

voices.Reavers = function(p)
   -- Raiders sell safe passage; the cruel ones do not.
   if rnd.rnd() < 0.25 then
      mem.bribe_no = _([["You'll be scrap before your credits clear, pilot."]])
      return
   end
   mem.toll_share = 0.1 + 0.15 * rnd.rnd()
   mem.toll_cap = ship_price(p) * (0.2 + 0.2 * rnd.rnd()) + toll_floor
   setmetatable(mem, reckoning)
   mem.bribe_paid = _([["Smart. Drift on before the crew changes its mind."]])
   mem.refuel_no = _([["Fuel? Go beg from the Guild."]])
end

voices.Guild = function(_p)
   -- Merchants sell fuel at a merchant's price; a few give it away for goodwill.
   if rnd.rnd() < 0.3 then
      mem.refuel = 0
      mem.refuel_msg = _([["The Guild looks after its customers. Hold still, we'll top you up."]])
   else
      mem.refuel = math.floor(200 + 600 * rnd.rnd())
      mem.refuel_msg = _([["We carry a little spare. It's not free, mind you."]])
   end
   mem.refuel_cannot = _([["Our tanks are down to the reserve. Try a station."]])
   mem.refuel_paid = _([["Pleasure. Matching your vector now."]])
end

voices.Driftborn = function(_p)
   -- The drift shares what it has: fuel is always free.
   mem.refuel = 0
   mem.refuel_msg = _([["Nobody runs dry in the drift. Coming alongside."]])
   mem.refuel_cannot = _([["We're running on fumes ourselves, friend. Sorry."]])
end

local function military(p)
   mem.refuel = math.floor(400 + 400 * rnd.rnd())
   mem.refuel_msg = _([["Fleet regulations allow emergency transfers. Stand by."]])
   mem.refuel_cannot = _([["Negative. Our reserves are for the fleet."]])
   mem.refuel_paid = _([["Transfer authorised. Hold your heading."]])
   mem.bribe_no = _([["Attempting to bribe an officer of the fleet? That will go in my report."]])
   mem.comm_military = p
   setmetatable(mem, reckoning)
end
voices.Meridian = military
voices.Bastion = military

-- What every pilot answers when its faction's voice left a question open:
-- a hailed ship always says whether it takes money or sells fuel.
local function comm_defaults()
   if mem.bribe == nil and mem.bribe_no == nil then
      mem.bribe_no = _([["Keep your credits. This isn't something money settles."]])
   end
   if mem.refuel == nil and mem.refuel_no == nil then
      mem.refuel_no = _([["We can't spare any fuel. Try the nearest port."]])
   end
end

-- Fills the pilot's memory with its faction's voice, once.
local function comm_setup()
   mem.comm_ready = true
   local p = ai.pilot()
   local v = voices[p:faction():nameRaw()]
   if v then
      v(p)
   end
   comm_defaults()
end

function comm_refresh()
   if not mem.comm_ready then
      comm_setup()
   end
end
