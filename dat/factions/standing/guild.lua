-- Free Traders' Guild: merchants who forgive for a price and remember who pays.
require("factions.standing.lib.standing").setup{
   friendly_at = 20,
   hostile_at = -20,
   kill_cap = 30,
   gain_rate = 1.2,
   loss_rate = 0.8,
   texts = {
      { 80, N_("Partner") },
      { 50, N_("Valued Client") },
      { 20, N_("Client") },
      { -20, N_("Stranger") },
      { -60, N_("Blacklisted") },
      { -100, N_("Ruinous") },
   },
}
