-- Equipment of the Ashen Reavers' pilots: whatever they took last, ion
-- repeaters on the small hulls to leave their prey drifting for boarding,
-- heavier guns and rockets on the big ones, an afterburner to run, and little
-- armour. equip(p) is called for each new pilot of the faction.
local fitting = require("factions.equip.lib.equip")

kits = {
   Fighter = {
      weapon = { "Shackle Repeater" },
      utility = { "Kindle Afterburner" },
   },
   Interceptor = {
      weapon = { "Shackle Repeater", "Sparrow Cannon" },
      utility = { "Surge Afterburner", "Overcharge Cell" },
      structure = { "Layered Hull Plating" },
   },
   Freighter = {
      weapon = { "Harrier Missile Rack", "Hammerhead Gun", "Swarm Rocket Pod" },
      utility = { "Torch Afterburner", "Overcharge Cell" },
      structure = { "Layered Hull Plating" },
   },
}

function equip(p)
   fitting.fit(p, kits)
end
