-- Bastion Fleet Command: the military. Rank is earned in combat and lost fast.
require("factions.standing.lib.standing").setup{
   friendly_at = 30,
   hostile_at = -5,
   kill_cap = 60,
   loss_rate = 2,
   distress = 1,
   texts = {
      { 90, N_("Commodore") },
      { 70, N_("Captain") },
      { 50, N_("Lieutenant") },
      { 30, N_("Auxiliary") },
      { -5, N_("Civilian") },
      { -40, N_("Target") },
      { -100, N_("Priority Target") },
   },
}
