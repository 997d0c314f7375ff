--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Lantern Crossing Call">
 <trigger>land</trigger>
 <chance>100</chance>
 <cond>var.peek("lantern_relay_done") == true</cond>
 <flags><unique/></flags>
 <notes>The Lantern Line thread after the bar's relay job: on the next landing at a
 spaceport with a bar the guild's keeper waits there and offers the thread's last
 mission, "Lantern Crossing". Taking off without meeting her ends the event
 unfinished, so she is back at the next landing.</notes>
</event>
--]]
local lantern = require "missions.lantern.common"

local keeper_name = lantern.keeper_oss
local keeper_portrait = "lantern_keeper_oss.webp"
local keeper_desc = _("A Lantern Line keeper in a frost-grey coat sits with a chart case at her feet, watching the door as if she has been expecting you.")
local news_tag = "lantern_crossing_call"

function create()
   local pnt = planet.cur()
   if pnt:services().bar == nil then
      evt.finish(false)
   end

   -- The news of the relay reaches the wall screens once.
   if #news.get(news_tag) == 0 then
      local article = news.add("Generic", _("Relay Chain Reaches the Frontier"),
         _("With the last relay delivered, the Lantern Line's beacons now carry word from Verrin to Ilvane without a gap. Only the Soot crossing stays dark, and the guild is said to be looking for a pilot who knows the way."))
      news.bind(article, news_tag)
   end

   evt.npcAdd("approach", keeper_name, keeper_portrait, keeper_desc, 10)
   hook.takeoff("leave")
end

function approach()
   if not tk.yesno(keeper_name, _([["You are the pilot who flew our relay," the keeper says, and opens the chart case. "Every lantern from Verrin to Ilvane is lit. One is left: the crossing into Soot, the way the Driftborn use and nobody else admits to. Carry a relay buoy through and drop it on the far side, and the Line reaches the whole reach." Will you fly the Soot crossing?]])) then
      tk.msg(keeper_name, _([["The buoy will keep," she says. "So will I. Not for long."]]))
      return
   end
   -- A mission that accepts itself at once reads as not started here: ask the
   -- player's list instead.
   corv.missionStart("Lantern Crossing")
   if not player.misnActive("Lantern Crossing") then
      tk.msg(keeper_name, _([["Your ship's log is full, pilot. Clear some work and come back to me."]]))
      return
   end
   -- The mission writes the meeting into the ship's log before its own first line.
   evt.finish(true)
end

-- Leaving without meeting her: the call comes again at the next landing.
function leave()
   evt.finish(false)
end
