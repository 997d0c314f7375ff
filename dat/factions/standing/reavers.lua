-- Ashen Reavers: pirates. Hostile to almost everyone; respect is earned in blood.
require("factions.standing.lib.standing").setup{
   friendly_at = 40,
   hostile_at = 20,
   kill_cap = 70,
   gain_rate = 0.8,
   secondary = 0.3,
   texts = {
      { 80, N_("Blood Kin") },
      { 40, N_("Crewmate") },
      { 20, N_("Tolerated") },
      { -20, N_("Mark") },
      { -100, N_("Prey") },
   },
}
