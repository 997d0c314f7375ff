--[[
   Chooses the music of the Corvane reach. The engine calls choose() with the
   situation: "load" (start-up and the main menu), "ambient" (a system entered,
   or a fight over), "combat", "land", "credits", and "idle" when a track ended
   or was stopped. Tracks are the files of snd/music/ without ".ogg".
--]]

-- Ambient tracks by the nebula or the ruling faction of the current system.
local ambient_nebula  = { "ambient_haze" }
local ambient_faction = {
   Meridian  = { "ambient_lanes", "ambient_deep" },
   Guild     = { "ambient_lanes" },
   Bastion   = { "ambient_deep" },
   Driftborn = { "ambient_deep", "ambient_haze" },
   Reavers   = { "ambient_haze" },
}
local ambient_default = { "ambient_deep", "ambient_lanes" }

-- Seconds of quiet between two ambient tracks.
local ambient_pause = 6

local last_situation = nil
local last_ambient = nil

-- Loads and fades in a track unless it is the one already playing.
local function play( name )
   local cur = music.current()
   if cur == name and music.isPlaying() then
      return
   end
   music.load( name )
   music.play()
end

-- The ambient tracks that fit the current system.
local function ambient_tracks()
   local sys = system.cur()
   if sys == nil then
      return ambient_default
   end
   local density = sys:nebula()
   if density ~= nil and density > 0 then
      return ambient_nebula
   end
   local fct = sys:faction()
   if fct ~= nil then
      local list = ambient_faction[ fct:nameRaw() ]
      if list ~= nil then
         return list
      end
   end
   return ambient_default
end

-- A fitting ambient track, another than the last one when there is a choice.
local function choose_ambient()
   local list = ambient_tracks()
   local pick = list[ rnd.rnd( 1, #list ) ]
   if #list > 1 and pick == last_ambient then
      for _, t in ipairs( list ) do
         if t ~= last_ambient then
            pick = t
            break
         end
      end
   end
   last_ambient = pick
   play( pick )
end

local handlers = {}

function handlers.load()
   play( "menu_theme" )
end

function handlers.ambient()
   choose_ambient()
end

function handlers.combat()
   -- A fight keeps its music until the engine says it is over ("ambient").
   play( "combat" )
end

function handlers.land()
   play( "landing" )
end

function handlers.credits()
   play( "credits" )
end

-- A track ended: the same kind of music again; ambient after a short quiet.
function handlers.idle()
   local s = last_situation
   if s == "ambient" then
      music.delay( "ambient", ambient_pause )
   elseif s ~= nil and s ~= "idle" and handlers[ s ] ~= nil then
      handlers[ s ]()
   else
      choose_ambient()
   end
end

function choose( situation )
   local h = handlers[ situation ]
   if h == nil then
      return
   end
   if situation ~= "idle" then
      last_situation = situation
   end
   h()
end
