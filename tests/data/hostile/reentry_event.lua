-- Started on entering a system, its create moves the player into the system
-- they are in, which starts it again (forty starts at most, counted in a
-- script variable the instances share, so that a fault shows as a count rather
-- than a game that never ends).
function create()
   local starts = (var.peek("reentry_starts") or 0) + 1
   var.push("reentry_starts", starts)
   record("create")
   if starts < 40 then
      player.teleport(system.cur())
   end
end
