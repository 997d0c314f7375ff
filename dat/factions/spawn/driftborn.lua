-- Traffic of the Driftborn Collective: haulers and small salvage crews.
require("factions.spawn.lib.spawn").setup{
   faction = "Driftborn",
   interval = 45,
   groups = {
      { 3, "hauler", { "Drover" }, ai = "trader" },
      { 1, "salvage crew", { "Wisp", "Wisp" }, ai = "trader" },
   },
}
