-- Traffic of the faction: which groups it sends into a system and how often.
-- Groups are chosen now; they take ships once pilots can be created from scripts.
require("factions.spawn.lib.spawn").setup{
   interval = 45,
   groups = { { 3, "hauler" }, { 1, "salvage crew" } },
}
