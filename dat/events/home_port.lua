--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Home Port">
 <trigger>none</trigger>
 <notes>The start event of a new game (start.xml). The pilot starts beside the
 station the ship is registered at: that station and the factions of the start
 system are known from the first moment, so the map names them. Marks the game
 as new for the "Welcome Back" greeting, starts the "Reach Newswire" event and
 ends.</notes>
</event>
--]]

-- Read and cleared by the "Welcome Back" event in the same New Game.
local new_game_var = "ship_log_new"

-- The station the ship starts beside: the nearest planet of the system with a
-- spaceport.
local function homePort()
   local pos = player.pos()
   local best, best_d
   for _i, p in ipairs(system.cur():planets()) do
      if p:services().land then
         local d = pos:dist(p:pos())
         if best_d == nil or d < best_d then
            best, best_d = p, d
         end
      end
   end
   return best
end

function create()
   local home = homePort()
   if home ~= nil then
      home:setKnown(true)
      local f = home:faction()
      if f ~= nil then
         f:setKnown(true)
      end
   end
   -- Everyone with ships or stations in the start system: the pilot grew up
   -- with them.
   for name, _value in pairs(system.cur():presences()) do
      if name ~= "Escort" then -- the player's own escorts
         faction.get(name):setKnown(true)
      end
   end
   var.push(new_game_var, true)
   corv.eventStart("Reach Newswire")
   evt.finish()
end
