--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Dock Gossip">
 <trigger>land</trigger>
 <chance>25</chance>
 <notes>A talkative dock hand sits in the bar of an inhabited spaceport and passes
 on a rumour of the reach. Approached once, the dock hand leaves.</notes>
</event>
--]]

local name = _("Dock Hand")
local portrait = "dock_officer.webp"
local desc = _("A dock hand with grease to the elbows is nursing a drink and clearly wants someone to talk to.")

local rumours = {
   _([["Heard a Driftborn crew came back from Ilvane with a hull nobody has seen before. Went out past the ice, they said, and came back through the haze. There is no lane through the haze. That is what the charts say, anyway."]]),
   _([["The Compact pays well for couriers on the express lanes. Pays even better if you do not ask what is in the case."]]),
   _([["Watch the Reavers out of Brannock. They sit in the nebula where your sensors go soft and wait for freighters that cut corners."]]),
   _([["The Lantern Line keeps the beacons lit. When one goes dark, somebody's cargo goes missing a week later. Every time."]]),
   _([["Cinderhold wants credits before it lets you down. Everybody pays. Nobody comes back with a good word for the place."]]),
}

function create()
   local pnt = planet.cur()
   if pnt:services().bar == nil then
      evt.finish(false)
   end
   npc = evt.npcAdd("approach", name, portrait, desc, 60)
   -- The dock hand goes home when the player leaves.
   hook.takeoff("leave")
end

function approach(id)
   tk.msg(name, rumours[rnd.rnd(1, #rumours)])
   evt.npcRm(id)
   evt.finish()
end

function leave()
   evt.finish()
end
