-- Traffic of the Free Traders' Guild: freighters going from port to port.
require("factions.spawn.lib.spawn").setup{
   faction = "Guild",
   interval = 25,
   groups = {
      { 4, "freighter", { "Drover" }, ai = "trader" },
      { 1, "convoy", { "Drover", "Drover", "Wisp" }, ai = "trader" },
   },
}
