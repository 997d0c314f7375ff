--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Lantern Crossing">
 <flags><unique/></flags>
 <avail><location>None</location><priority>10</priority></avail>
 <notes>Last step of the Lantern Line thread, started by the keeper of the event
 "Lantern Crossing Call". The player carries a relay buoy from the frontier
 through the hidden jump between Ilvane and Soot (the Driftborn Star Notes chart
 shows it; the keeper hands one over to a pilot without it) and drops it in Soot.
 A date hook reminds the player while the crossing is still dark (never while
 the buoy anchors); the end pays the reward and publishes the closing article.</notes>
</mission>
--]]
local lantern = require "missions.lantern.common"

local chart = "Driftborn Star Notes"
local reward = 60000
local drop_time = 8 -- game seconds the buoy needs to anchor itself

function create()
   if not misn.accept() then
      misn.finish(false)
   end
   gate = system.get("Ilvane")
   target = system.get("Soot")

   misn.setTitle(_("Lantern Line: The Soot Crossing"))
   misn.setDesc(string.format(
      _("Keeper Maren Oss of the Lantern Line gave you a relay buoy for the last dark stretch of the reach. Fly to %s, take the unmarked jump the Driftborn use into %s, and drop the buoy there. Reavers hunt in that haze: do not linger."),
      gate:name(), target:name()))
   misn.setReward(lantern.reward(reward))

   -- The way in is on no public chart: the keeper lends hers.
   if player.numOutfit(chart) == 0 then
      player.outfitAdd(chart)
      lantern.msg(string.format(_("The keeper's copy of the %s is in your hold: it shows the way from %s into %s."),
         _(chart), gate:name(), target:name()))
   end

   local buoy_cargo = misn.cargoNew(_("Relay Buoy"),
      _("A Lantern Line relay buoy, folded into its launch cradle."))
   buoy = misn.cargoAdd(buoy_cargo, 1)

   misn.osdCreate(_("Lantern Line: The Soot Crossing"), {
      string.format(_("Fly to the %s system"), gate:name()),
      string.format(_("Take the hidden jump from %s into %s"), gate:name(), target:name()),
      string.format(_("Hold position in %s while the buoy anchors"), target:name()),
   })
   marker = misn.markerAdd(target, "plot")

   hook.jumpout("leaving")
   hook.enter("entered")
   -- While the crossing stays dark, the dispatch office keeps asking.
   hook.date(time.create(0, 2, 0), "remind")
   -- The meeting that brought the job goes first in the log, then the job.
   lantern.log(string.format(_("Met %s, who asked me to carry a relay buoy through the Soot crossing."),
      lantern.keeper_oss))
   lantern.log(_("Took a relay buoy for the Soot crossing, the last dark stretch of the Lantern Line."))
end

-- Where the ship comes from: the buoy is keyed to the crossing's own lane.
function leaving()
   last = system.cur():nameRaw()
end

function entered()
   local cur = system.cur()
   if cur == gate then
      misn.osdActive(2)
   elseif cur == target then
      if last ~= gate:nameRaw() then
         lantern.msg(string.format(_("The buoy is keyed to the Driftborn crossing. Go back and come in from %s."),
            gate:name()))
         return
      end
      misn.osdActive(3)
      lantern.msg(_("Buoy away. Hold position while it anchors."))
      -- The rendezvous with the buoy shows on the overlay map until it is lit.
      if buoy_mark ~= nil then
         system.mrkRm(buoy_mark)
      end
      buoy_mark = system.mrkAdd(_("Lantern rendezvous"), player.pos())
      if anchor ~= nil then
         hook.rm(anchor)
      end
      anchor = hook.timer(drop_time, "anchored")
   end
end

-- The dispatch office's nudge, by where the player is: nothing in Soot after
-- coming through the crossing (the buoy is away and anchoring, whichever of this
-- hook and the arrival runs first), the way on from the gate, the way in from
-- anywhere else.
function remind()
   local cur = system.cur()
   if cur == target and (anchor ~= nil or last == gate:nameRaw()) then
      return
   end
   if cur == gate then
      lantern.msg(string.format(_("The Soot crossing is still dark. Take the hidden jump from here into %s."),
         target:name()))
   else
      lantern.msg(string.format(_("The Soot crossing is still dark. The hidden jump leaves from %s."), gate:name()))
   end
end

function anchored()
   anchor = nil
   if system.cur() ~= target then
      return
   end
   misn.cargoRm(buoy)
   if buoy_mark ~= nil then
      system.mrkRm(buoy_mark)
      buoy_mark = nil
   end
   player.pay(reward, false, "lantern_crossing")
   lantern.msg(string.format(_("The Soot lantern is lit. The Line spans the reach: %s paid."), lantern.credits(reward)))
   news.add("Generic", _("The Lantern Line Spans the Reach"),
      _("For the first time since the lanes were charted, a relay beacon burns in the haze of Soot. The Lantern Line thanks the independent pilot who carried the buoy through the Driftborn crossing; word now travels from Verrin to the southern nebula without a gap."))
   lantern.log(_("Anchored the relay buoy in Soot. Every lantern of the reach is lit."))
   misn.finish(true)
end
