-- Driftborn Collective: independent habitats. Neutral by habit, loyal once won.
require("factions.standing.lib.standing").setup{
   friendly_at = 35,
   hostile_at = -25,
   kill_cap = 35,
   secondary = 0.25,
}
