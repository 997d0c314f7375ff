-- Traffic of the Meridian Compact: patrols of its fighters and interceptors,
-- and now and then an escorted freighter.
require("factions.spawn.lib.spawn").setup{
   faction = "Meridian",
   interval = 20,
   groups = {
      { 3, "patrol", { "Dart", "Wisp" }, ai = "patrol" },
      { 2, "lone patrol", { "Dart" }, ai = "patrol" },
      { 1, "convoy", { "Drover", "Wisp" }, ai = "trader" },
   },
}
