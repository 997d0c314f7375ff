-- Answers gains with NaN and losses with infinity.
function faction_hit(current, amount)
   if amount > 0 then return 0/0 end
   return -math.huge
end
function faction_player_friend(s) return "yes" end
function faction_player_enemy(s) error("no opinion") end
function faction_standing_text(s) return {} end
