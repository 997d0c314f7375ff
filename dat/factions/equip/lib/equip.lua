--[[
   Shared fitting of the equip scripts. A script calls

      local equip = require("factions.equip.lib.equip")
      equip.fit(p, kits)

   with kits mapping a ship class ("Fighter", "Interceptor", "Freighter",
   "Carrier" ...) to a kit { weapon = {...}, utility = {...}, structure = {...} }:
   outfit names tried one after the other. The ship keeps its core outfits;
   every other slot is emptied first. An outfit that finds no free slot that
   takes it, or for which the CPU does not suffice, is left out and the next
   one is tried. A class without a kit keeps the outfits it was built with.
   Either way the ship leaves with its launchers and bays full.
--]]
local lib = {}

-- Kinds in the order they are fitted: structure and utility first, so that
-- weapons get what CPU is left.
local kinds = { "structure", "utility", "weapon" }

function lib.fit(p, kits)
   local kit = kits[p:ship():class()]
   if kit == nil then
      p:fillAmmo()
      return 0
   end
   p:outfitRm("all")
   local n = 0
   for _, kind in ipairs(kinds) do
      for _, name in ipairs(kit[kind] or {}) do
         n = n + p:outfitAdd(name)
      end
   end
   p:fillAmmo()
   return n
end

return lib
