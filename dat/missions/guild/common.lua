-- Shared helpers of the Free Traders' Guild contracts at the mission computer: where
-- a job can go, how far that is, and how its pay and deadline read. Not a mission
-- itself (it has no header); the contracts load it with
--    local guild = require "missions.guild.common"
local fmt = require "fmt"

local guild = {}

guild.name = _("Free Traders' Guild")

-- An amount of credits as the game writes them ("12.50 k¢", "500.00 ¢").
guild.credits = fmt.credits

-- Every planet a contract can end at: inhabited, with a spaceport to land at, not
-- the Reavers', not the planet the player is on, and min_jumps to max_jumps away
-- over lanes a pilot can see. `need` names further services it must have ("bar").
-- Each entry is { planet, system, jumps }.
function guild.destinations(min_jumps, max_jumps, need)
   local here = system.cur()
   local cur = player.isLanded() and planet.cur() or nil
   local reavers = faction.get("Reavers")
   local out = {}
   for _i, p in ipairs(planet.getAll()) do
      local s = p:services()
      local f = p:faction()
      if s.land and s.inhabited and f ~= nil and f ~= reavers and p ~= cur and (need == nil or s[need])
         and p:restriction() == nil then
         local sys = p:system()
         local j = sys ~= nil and here:jumpDist(sys) or nil
         if j ~= nil and j >= min_jumps and j <= max_jumps then
            out[#out + 1] = { planet = p, system = sys, jumps = j }
         end
      end
   end
   return out
end

-- One destination drawn at random from guild.destinations, or nil.
function guild.pickDestination(min_jumps, max_jumps, need)
   local all = guild.destinations(min_jumps, max_jumps, need)
   if #all == 0 then
      return nil
   end
   return all[rnd.rnd(1, #all)]
end

-- The time a pilot is given for a trip of some jumps, as the calendar runs: a
-- period for the take-off, one for each jump, and half a period to spare (the
-- flying itself takes minutes). A stop on the way costs another take-off.
function guild.deadlineFor(jumps, slack)
   local periods = 1.5 + jumps + (slack or 0)
   return time.create(0, 0, math.floor(periods * 100000))
end

-- "in this system" or "3 jumps from here", for descriptions.
function guild.distanceText(jumps)
   if jumps == 0 then
      return _("in this system")
   end
   return string.format(n_("%d jump from here", "%d jumps from here", jumps), jumps)
end

return guild
