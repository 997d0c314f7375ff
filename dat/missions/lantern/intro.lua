--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Lantern Intro">
 <flags><unique/></flags>
 <avail><location>None</location><priority>10</priority></avail>
 <notes>Start of the Lantern Line thread: the player's first errand for the guild
 that keeps the relay beacons of the reach. Started by a new game (start.xml).
 Sets the script variable lantern_intro_done that the thread's next steps check.</notes>
</mission>
--]]
--[[
   A courier of the Lantern Line asks the new pilot to carry a fresh relay key to
   the guild's beacon keeper in Sefari, one jump from Tessaly, whose lantern went
   dark in last night's ion squall. Flying into Sefari finishes the errand.
--]]
local lantern = require "missions.lantern.common"

local target_name = "Sefari"
local reward = 15000
local hint_delay = 20 -- game seconds before the dispatch office gives its hint

function create()
   -- The start of a new game: nothing to offer, the errand is simply the player's.
   if not misn.accept() then
      misn.finish(false)
   end
   target = system.get(target_name)

   misn.setTitle(_("Lantern Line: A Key for Sefari"))
   misn.setDesc(string.format(
      _("The Lantern Line keeps the relay beacons that carry word between the systems of the reach. The beacon over %s went dark in last night's ion squall, and its keeper needs the fresh relay key you are carrying. Fly to %s; the key will handshake with the beacon the moment you arrive."),
      target:name(), target:name()))
   misn.setReward(lantern.reward(reward))

   misn.osdCreate(_("Lantern Line: A Key for Sefari"), {
      string.format(_("Jump to the %s system"), target:name()),
      _("The relay key handshakes with the beacon on arrival"),
   })
   marker = misn.markerAdd(target, "plot")

   lantern.msg(string.format(_("The %s beacon is dark. Fly the relay key there."), target:name()))
   lantern.log(string.format(_("Signed on with the Lantern Line. Carrying a fresh relay key to the dark beacon of %s."),
      target:name()))

   hook.timer(hint_delay, "hint")
   hook.enter("entered")
end

-- A reminder for a pilot who has not found the way yet.
function hint()
   if system.cur() == target then
      return
   end
   lantern.msg(string.format(_("Open the star map, select %s and jump."), target:name()))
end

function entered()
   if system.cur() ~= target then
      return
   end
   player.pay(reward, false, "lantern_intro")
   var.push(lantern.var_intro_done, true)
   lantern.log(string.format(_("Delivered the relay key: the %s lantern burns again."), target:name()))
   lantern.msg(string.format(_("Handshake received. The %s lantern is lit: %s paid."), target:name(),
      lantern.credits(reward)))
   misn.finish(true)
end
