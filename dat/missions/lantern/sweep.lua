--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Lantern Beacon Sweep">
 <avail>
  <location>Space</location>
  <chance>35</chance>
  <cond>var.peek("lantern_intro_done") == true</cond>
 </avail>
 <notes>Repeatable work for the Lantern Line once the intro is done: on arrival in
 a system the guild asks the player to stay a while so that the ship's receiver can
 log the local beacon's sweep. Leaving early drops the job. One sweep runs at a
 time (it claims "lantern_sweep"); a beacon swept and paid for is not offered
 again for twenty periods (the cool-down variable "lantern_sweep@Sefari" for Sefari).</notes>
</mission>
--]]
local lantern = require "missions.lantern.common"
local cooldown = require "cooldown"

local sweep_time = 40 -- game seconds the receiver needs
local base_reward = 4000

-- One sweep at a time: a take-off runs the space missions again, and without the
-- claim each landing in the system would start another sweep of the same beacon.
local claim_str = "lantern_sweep"

function create()
   -- A beacon whose log the guild has just paid for is not asked for again.
   if not cooldown.ready(claim_str, system.cur():nameRaw(), lantern.cooldown) then
      misn.finish(false)
   end
   if not misn.claim(claim_str) then
      misn.finish(false)
   end
   if not misn.accept() then
      misn.finish(false)
   end
   sys = system.cur()
   -- Each sweep flown pays a little more, as the guild learns to trust the pilot.
   reward = base_reward + 500 * math.min(lantern.sweepsFlown(), 6)

   misn.setTitle(string.format(_("Lantern Line: Beacon Sweep in %s"), sys:name()))
   misn.setDesc(string.format(
      _("The Lantern Line wants a clean log of the %s beacon's sweep. Stay in the system while your receiver records it; jumping out before it is done spoils the log."),
      sys:name()))
   misn.setReward(lantern.reward(reward))
   misn.osdCreate(_("Lantern Line: Beacon Sweep"), {
      string.format(_("Stay in %s while the sweep is logged"), sys:name()),
   })
   lantern.msg(string.format(_("Stay in %s: we pay for a log of its beacon."), sys:name()))

   hook.timer(sweep_time, "logged")
   hook.jumpout("left")
   -- Countdowns are not kept in saved games: a loaded game starts the log over.
   hook.load("reloaded")
end

function reloaded()
   hook.timer(sweep_time, "logged")
end

function logged()
   player.pay(reward, false, "lantern_sweep")
   cooldown.start(claim_str, sys:nameRaw(), lantern.cooldown)
   var.push(lantern.var_sweeps, lantern.sweepsFlown() + 1)
   lantern.msg(string.format(_("Sweep log of %s received: %s paid."), sys:name(), lantern.credits(reward)))
   lantern.log(string.format(_("Logged the beacon sweep of %s for the guild."), sys:name()))
   misn.finish(true)
end

function left()
   lantern.msg(string.format(_("The %s log broke off when you jumped."), sys:name()))
   misn.finish(false)
end
