--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Welcome Back">
 <trigger>load</trigger>
 <chance>100</chance>
 <notes>Greets the player in the flight log once after every load (and at the start
 of a new game), with the date the ship's clock reads.</notes>
</event>
--]]

function create()
   player.msg(string.format(_("#gShip's log resumed.#0 The relay clock reads %s."), time.str()))
   evt.finish()
end
