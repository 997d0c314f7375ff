--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Welcome Back">
 <trigger>load</trigger>
 <chance>100</chance>
 <notes>Greets the player in the flight log once after every load, with the date
 the ship's clock reads. A new game runs it too: the start event "Home Port"
 marks the game as new, and the log opens instead of resuming.</notes>
</event>
--]]

-- Set by "Home Port" just before this event runs in a New Game.
local new_game_var = "ship_log_new"

function create()
   if var.peek(new_game_var) then
      var.pop(new_game_var)
      player.msg(string.format(_("#gShip's log opened.#0 The relay clock reads %s."), time.str()))
   else
      player.msg(string.format(_("#gShip's log resumed.#0 The relay clock reads %s."), time.str()))
   end
   evt.finish()
end
