-- Equipment of Bastion Fleet Command's pilots: military ships fly fully armed
-- with the fleet's standard kit, heavy guns first and armour plate in every
-- free structure slot. equip(p) is called for each new pilot of the faction.
local fitting = require("factions.equip.lib.equip")

kits = {
   Fighter = {
      weapon = { "Sparrow Cannon" },
      utility = { "Overcharge Cell" },
      structure = { "Layered Hull Plating" },
   },
   Interceptor = {
      weapon = { "Sparrow Cannon", "Sparrow Cannon" },
      utility = { "Surge Afterburner", "Overcharge Cell" },
      structure = { "Layered Hull Plating", "Layered Hull Plating" },
   },
   Freighter = {
      weapon = { "Hammerhead Gun", "Glint Ion Lance", "Sparrow Cannon" },
      utility = { "Wideband Sensors", "Capacitor Array" },
      structure = { "Layered Hull Plating", "Layered Hull Plating", "Layered Hull Plating" },
   },
   Carrier = {
      weapon = { "Wisp Fighter Bay", "Wisp Fighter Bay", "Aurora Arc Projector", "Warden Launcher",
                 "Glint Ion Lance", "Ember Turret", "Lattice Flak Turret" },
      utility = { "Wideband Sensors", "Capacitor Array", "Capacitor Array" },
      structure = { "Adaptive Weave", "Layered Hull Plating", "Layered Hull Plating" },
   },
}

function equip(p)
   fitting.fit(p, kits)
end
