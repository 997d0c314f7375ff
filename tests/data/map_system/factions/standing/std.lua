function faction_hit(current, amount) return current + amount end
function faction_player_friend(s) return s >= 50 end
function faction_player_enemy(s) return s < 0 end
function faction_standing_text(s) return "Fine" end
