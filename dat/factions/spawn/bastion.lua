-- Traffic of Bastion Fleet Command: warship patrols and, rarely, a carrier
-- with its screen.
require("factions.spawn.lib.spawn").setup{
   faction = "Bastion",
   interval = 35,
   groups = {
      { 3, "patrol", { "Dart", "Dart" }, ai = "patrol" },
      { 1, "battle group", { "Citadel", "Dart", "Dart" }, ai = "patrol" },
   },
}
