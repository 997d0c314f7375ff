--[[
   Shared rules of the spawn scripts. A faction's script calls

      require("factions.spawn.lib.spawn").setup{ ... }

   which defines create(max), spawn(used, max) and decrease(used, max, timer)
   in that script's environment. Parameters (all optional):

      interval   seconds between spawns at a presence of 100 (default 30)
      groups     list of {weight, name}: the kinds of group the faction sends;
                 the chosen name is handed to `make_group`
      make_group function(name) returning a list of {pilot=, presence=}; until
                 the faction's pilots can be created it spawns nothing

   The timer shortens as presence grows, and a system full of the faction's
   pilots waits longer before the next group.
--]]
local lib = {}

function lib.setup(p)
   p = p or {}
   local interval = p.interval or 30
   local groups = p.groups or {}
   local make_group = p.make_group

   local function next_timer(used, max)
      local load = 0
      if max > 0 then
         load = math.min(used / max, 2)
      end
      return interval * (100 / math.max(max, 10)) * (1 + load)
   end

   local function pick_group()
      local total = 0
      for _i, g in ipairs(groups) do
         total = total + g[1]
      end
      if total <= 0 then
         return nil
      end
      local r = rnd.rnd() * total
      for _i, g in ipairs(groups) do
         r = r - g[1]
         if r <= 0 then
            return g[2]
         end
      end
      return groups[#groups][2]
   end

   local function spawned()
      if make_group == nil then
         return {}
      end
      local name = pick_group()
      if name == nil then
         return {}
      end
      return make_group(name) or {}
   end

   function create(max)
      return next_timer(0, max) * rnd.rnd(), spawned()
   end

   function spawn(used, max)
      if used >= max then
         return next_timer(used, max), {}
      end
      return next_timer(used, max), spawned()
   end

   function decrease(used, max, timer)
      -- Losses bring the next group sooner, never later.
      return math.min(timer, next_timer(used, max))
   end
end

return lib
