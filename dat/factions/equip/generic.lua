-- Equipment of pilots whose faction has no script of its own: traders,
-- couriers and independents, fitted for a long haul rather than a fight.
-- equip_generic(p) runs for each new pilot.
local fitting = require("factions.equip.lib.equip")

kits = {
   Fighter = {
      weapon = { "Ember Cannon" },
      utility = { "Kindle Afterburner" },
      structure = { "Layered Hull Plating" },
   },
   Interceptor = {
      weapon = { "Ember Cannon", "Ember Cannon" },
      utility = { "Surge Afterburner" },
      structure = { "Layered Hull Plating", "Layered Hull Plating" },
   },
   Freighter = {
      weapon = { "Lattice Flak Turret", "Ember Turret", "Ember Cannon" },
      utility = { "Wideband Sensors", "Capacitor Array" },
      structure = { "Layered Hull Plating", "Layered Hull Plating", "Layered Hull Plating" },
   },
   Carrier = {
      weapon = { "Wisp Fighter Bay", "Wisp Fighter Bay", "Warden Launcher", "Ember Turret",
                 "Ember Turret", "Lattice Flak Turret" },
      utility = { "Wideband Sensors", "Capacitor Array" },
      structure = { "Adaptive Weave", "Layered Hull Plating", "Layered Hull Plating" },
   },
}

function equip_generic(p)
   fitting.fit(p, kits)
end
