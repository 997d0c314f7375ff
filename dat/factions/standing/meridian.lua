-- Meridian Compact: a lawful government. Slow to trust, quick to judge lawbreakers.
require("factions.standing.lib.standing").setup{
   friendly_at = 25,
   hostile_at = -10,
   kill_cap = 40,
   loss_rate = 1.5,
   texts = {
      { 90, N_("Honoured Citizen") },
      { 60, N_("Citizen") },
      { 25, N_("Resident") },
      { -10, N_("Visitor") },
      { -40, N_("Wanted") },
      { -100, N_("Enemy of the Compact") },
   },
}
