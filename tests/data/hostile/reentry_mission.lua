-- Its "enter" hook moves the player into the system they are in, which runs
-- "enter" again (forty runs at most, so that a fault shows as a count rather
-- than a game that never ends).
runs = 0
function create()
   misn.accept()
   hook.enter("entered")
end
function entered()
   runs = runs + 1
   record("entered")
   if runs < 40 then
      player.teleport(system.cur())
   end
end
