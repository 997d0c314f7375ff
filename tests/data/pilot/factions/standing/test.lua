-- Friends from 50, enemies below 0.
function faction_hit(current, amount, source, secondary, fct)
   return current + amount
end
function faction_player_friend(s) return s >= 50 end
function faction_player_enemy(s) return s < 0 end
function faction_standing_text(s) return "Meh" end
