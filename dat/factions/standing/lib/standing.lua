--[[
   Shared rules of the standing scripts. A faction's script calls

      require("factions.standing.lib.standing").setup{ ... }

   which defines, in that script's environment, the four functions the engine
   calls: faction_hit, faction_player_friend, faction_player_enemy,
   faction_standing_text and faction_standing_broad. Parameters (all optional):

      friendly_at  standing from which the player counts as a friend (default 30)
      hostile_at   standing below which the player counts as an enemy (default 0)
      kill_cap     kills alone never raise the standing above this (default 50)
      gain_rate    multiplier of gains (default 1)
      loss_rate    multiplier of losses (default 1)
      secondary    multiplier of changes that spread from allies and enemies (default 0.5)
      distress     multiplier of losses for attacking pilots that call for help (default 0.5)
      frozen       true: the standing never moves through faction_hit
      texts        list of {threshold, text}, highest threshold first; the first
                   whose threshold the standing reaches names it
--]]
local standing = {}

local default_texts = {
   { 90, N_("Champion") },
   { 70, N_("Trusted") },
   { 50, N_("Respected") },
   { 30, N_("Friendly") },
   { 0, N_("Neutral") },
   { -15, N_("Unwelcome") },
   { -30, N_("Outlaw") },
   { -60, N_("Hunted") },
   { -100, N_("Sworn Enemy") },
}

function standing.setup(p)
   p = p or {}
   local friendly_at = p.friendly_at or 30
   local hostile_at = p.hostile_at or 0
   local kill_cap = p.kill_cap or 50
   local gain_rate = p.gain_rate or 1
   local loss_rate = p.loss_rate or 1
   local secondary_rate = p.secondary or 0.5
   local distress_rate = p.distress or 0.5
   local frozen = p.frozen
   local texts = p.texts or default_texts

   function faction_hit(current, amount, source, secondary, _fct)
      if frozen then
         return current
      end
      local change = amount
      if change > 0 then
         change = change * gain_rate
         -- Gains slow down as the standing rises: earning the last points is hard.
         change = change * (1 - math.max(current, 0) / 200)
      else
         change = change * loss_rate
         if source == "distress" then
            change = change * distress_rate
         end
      end
      if secondary then
         change = change * secondary_rate
      end
      local result = current + change
      -- Killing the faction's enemies earns respect only up to a point.
      if source == "kill" and change > 0 and result > kill_cap then
         result = math.max(current, kill_cap)
      end
      return result
   end

   function faction_player_friend(value)
      return value >= friendly_at
   end

   function faction_player_enemy(value)
      return value < hostile_at
   end

   -- The one-word summary the comm window shows: a bribe or a script's override
   -- (1 friendly, -1 hostile, 0 none) speaks louder than the standing itself.
   function faction_standing_broad(value, bribed, override)
      if bribed then
         return _("Bribed")
      end
      if override ~= nil and override > 0 then
         return _("Friendly")
      elseif override ~= nil and override < 0 then
         return _("Hostile")
      end
      if value >= friendly_at then
         return _("Friendly")
      elseif value < hostile_at then
         return _("Hostile")
      end
      return _("Neutral")
   end

   function faction_standing_text(value)
      for _i, t in ipairs(texts) do
         if value >= t[1] then
            return _(t[2])
         end
      end
      return _(texts[#texts][2])
   end

   -- The broad word the comm window shows: what the pilot in front of the
   -- player thinks, which a bribe or the pilot's own attitude may override.
   function faction_standing_broad(value, bribed, override)
      if bribed then
         return _("Bribed")
      elseif override < 0 then
         return _("Hostile")
      elseif override > 0 then
         return _("Friendly")
      elseif value >= friendly_at then
         return _("Friendly")
      elseif value < hostile_at then
         return _("Hostile")
      end
      return _("Neutral")
   end
end

return standing
