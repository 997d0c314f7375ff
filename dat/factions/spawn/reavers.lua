-- Traffic of the Ashen Reavers: raiders that hunt traders, disable them and
-- strip them of what they carry.
require("factions.spawn.lib.spawn").setup{
   faction = "Reavers",
   interval = 40,
   groups = {
      { 3, "raider", { "Dart" }, ai = "raider" },
      { 1, "raid pack", { "Dart", "Wisp", "Wisp" }, ai = "raider" },
   },
}
