-- Equipment of the Ashen Reavers' pilots: whatever they took last, heavy on
-- guns and rockets, an afterburner to run, and little armour. equip(p) is
-- called for each new pilot of the faction.
local fitting = require("factions.equip.lib.equip")

kits = {
   Fighter = {
      weapon = { "Swarm Rocket Pod" },
      utility = { "Kindle Afterburner" },
   },
   Interceptor = {
      weapon = { "Swarm Rocket Pod", "Sparrow Pulse Cannon" },
      utility = { "Surge Afterburner", "Overcharge Capacitor" },
      structure = { "Layered Hull Plating" },
   },
   Freighter = {
      weapon = { "Harrier Missile Rack", "Hammerhead Slug Cannon", "Swarm Rocket Pod" },
      utility = { "Torchline Afterburner", "Overcharge Capacitor" },
      structure = { "Layered Hull Plating" },
   },
}

function equip(p)
   fitting.fit(p, kits)
end
