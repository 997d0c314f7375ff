-- Equipment of Bastion Fleet Command's pilots: military ships fly fully armed
-- with the fleet's standard kit, heavy guns first and armour plate in every
-- free structure slot. equip(p) is called for each new pilot of the faction.
local fitting = require("factions.equip.lib.equip")

kits = {
   Fighter = {
      weapon = { "Sparrow Pulse Cannon" },
      utility = { "Overcharge Capacitor" },
      structure = { "Layered Hull Plating" },
   },
   Interceptor = {
      weapon = { "Sparrow Pulse Cannon", "Sparrow Pulse Cannon" },
      utility = { "Surge Afterburner", "Overcharge Capacitor" },
      structure = { "Layered Hull Plating", "Layered Hull Plating" },
   },
   Freighter = {
      weapon = { "Hammerhead Slug Cannon", "Glint Ion Lance", "Sparrow Pulse Cannon" },
      utility = { "Wideband Sensor Suite", "Shield Capacitor Array" },
      structure = { "Layered Hull Plating", "Layered Hull Plating", "Layered Hull Plating" },
   },
   Carrier = {
      weapon = { "Wisp Fighter Bay", "Wisp Fighter Bay", "Aurora Arc Projector", "Warden Torpedo Turret",
                 "Glint Ion Lance", "Ember Plasma Turret", "Lattice Flak Turret" },
      utility = { "Wideband Sensor Suite", "Shield Capacitor Array", "Shield Capacitor Array" },
      structure = { "Adaptive Hull Weave", "Layered Hull Plating", "Layered Hull Plating" },
   },
}

function equip(p)
   fitting.fit(p, kits)
end
