--[[
   Shared rules of the spawn scripts. A faction's script calls

      require("factions.spawn.lib.spawn").setup{ ... }

   which defines create(max), spawn(used, max) and decrease(used, max, timer)
   in that script's environment. Parameters (all optional but faction):

      faction    the faction's name: its pilots are created with it
      interval   seconds between spawns at a presence of 100 (default 30)
      groups     list of { weight, name, ships, ai = profile }: the kinds of
                 group the faction sends. ships is a list of ship class
                 names; the first flies in front, the others follow it.
      make_group function(group) returning a list of {pilot=, presence=};
                 replaces the plain creation of the group's ships

   Every pilot costs presence by its ship (see `cost`); a group arrives from
   a planet or jump point of the system, as pilot.add chooses. The timer
   shortens as presence grows, and a system full of the faction's pilots
   waits longer before the next group.
--]]
local lib = {}

-- Presence a ship of each class takes from its faction's budget.
lib.cost = {
   Wisp = 10,
   Dart = 15,
   Drover = 20,
   Citadel = 60,
}

function lib.presence_of(shipname)
   return lib.cost[shipname] or 20
end

-- Creates the ships of a group; the first one leads the others.
function lib.add_group(fname, group)
   local out = {}
   local leader
   local source
   for _i, shipname in ipairs(group.ships or {}) do
      local p = pilot.add(shipname, fname, source, nil, { ai = group.ai })
      if leader == nil then
         leader = p
         -- The rest of the group arrives where the leader did.
         source = p:pos()
      else
         p:setLeader(leader)
      end
      out[#out + 1] = { pilot = p, presence = lib.presence_of(shipname) }
   end
   return out
end

function lib.setup(p)
   p = p or {}
   local interval = p.interval or 30
   local groups = p.groups or {}
   local make_group = p.make_group
   local fname = p.faction

   local function next_timer(used, max)
      local load = 0
      if max > 0 then
         load = math.min(used / max, 2)
      end
      return interval * (100 / math.max(max, 10)) * (1 + load)
   end

   local function group_cost(g)
      local c = 0
      for _i, s in ipairs(g[3] or {}) do
         c = c + lib.presence_of(s)
      end
      return c
   end

   -- A group drawn by weight among those that fit in room (any, when room
   -- is nil): a system with little room left gets a small group, never an
   -- overfill.
   local function pick_group(room)
      local fits = {}
      local total = 0
      for _i, g in ipairs(groups) do
         if room == nil or group_cost(g) <= room then
            fits[#fits + 1] = g
            total = total + g[1]
         end
      end
      if total <= 0 then
         return nil
      end
      local r = rnd.rnd() * total
      for _i, g in ipairs(fits) do
         r = r - g[1]
         if r <= 0 then
            return g
         end
      end
      return fits[#fits]
   end

   local function spawned(room)
      local g = pick_group(room)
      if g == nil then
         return {}
      end
      local spec = { name = g[2], ships = g[3] or {}, ai = g.ai }
      if make_group ~= nil then
         return make_group(spec) or {}
      end
      if fname == nil then
         return {}
      end
      return lib.add_group(fname, spec)
   end

   -- On entering a system it already holds part of its traffic: groups
   -- until about half the presence is taken.
   function create(max)
      local out = {}
      local used = 0
      for _try = 1, 12 do
         if used >= max * 0.5 then
            break
         end
         for _i, e in ipairs(spawned(max - used)) do
            out[#out + 1] = e
            used = used + e.presence
         end
      end
      return next_timer(used, max) * rnd.rnd(), out
   end

   function spawn(used, max)
      if used >= max then
         return next_timer(used, max), {}
      end
      return next_timer(used, max), spawned(max - used)
   end

   function decrease(used, max, timer)
      -- Losses bring the next group sooner, never later.
      return math.min(timer, next_timer(used, max))
   end
end

return lib
