-- Adds the change as asked; friends from 50, enemies below 0.
function faction_hit(current, amount, source, secondary, fct)
   last_source = source
   last_faction = fct
   return current + amount
end
function faction_player_friend(s) return s >= 50 end
function faction_player_enemy(s) return s < 0 end
function faction_standing_text(s)
   if s >= 50 then return "Pal" elseif s < 0 then return "Foe" end
   return "Meh"
end
