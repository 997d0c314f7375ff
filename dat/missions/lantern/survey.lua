--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Lantern Lane Survey">
 <avail>
  <location>Space</location>
  <chance>25</chance>
  <cond>var.peek("lantern_intro_done") == true</cond>
 </avail>
 <notes>The Lantern Line measures how the jump lanes out of a system drift: the
 player claims the system as the survey's origin and makes two jumps out of it
 within three periods. Claiming keeps two surveys from starting in one system;
 an origin surveyed and paid for is not offered again for twenty periods (the
 cool-down variable "lantern_survey@Sefari" for Sefari).</notes>
</mission>
--]]
local lantern = require "missions.lantern.common"
local cooldown = require "cooldown"

local jumps_needed = 2
local reward = 9000
local cooldown_kind = "lantern_survey"

function create()
   origin = system.cur()
   -- Lanes surveyed a short while ago have not drifted yet.
   if not cooldown.ready(cooldown_kind, origin:nameRaw(), lantern.cooldown) then
      misn.finish(false)
   end
   -- One survey per origin at a time: another script holding the system wins.
   if not misn.claim(origin) then
      misn.finish(false)
   end
   if not misn.accept() then
      misn.finish(false)
   end
   jumps = 0

   misn.setTitle(string.format(_("Lantern Line: Lane Survey from %s"), origin:name()))
   misn.setDesc(string.format(
      _("The relay beacons only stay in tune if someone flies the lanes and logs their drift. Make %d jumps out of %s within three periods; your nav computer records the lanes as you go."),
      jumps_needed, origin:name()))
   misn.setReward(lantern.reward(reward))
   misn.osdCreate(_("Lantern Line: Lane Survey"), {
      string.format(_("Make %d jumps starting from %s"), jumps_needed, origin:name()),
      _("Within three periods"),
   })
   lantern.msg(string.format(_("Lane survey from %s: two jumps, three periods."), origin:name()))

   hook.jumpin("jumped")
   hook.date(time.create(0, 3, 0), "expired")
end

function jumped()
   jumps = jumps + 1
   if jumps < jumps_needed then
      lantern.msg(string.format(_("Lane %d of %d recorded."), jumps, jumps_needed))
      return
   end
   player.pay(reward, false, "lantern_survey")
   cooldown.start(cooldown_kind, origin:nameRaw(), lantern.cooldown)
   lantern.msg(string.format(_("Survey complete: %s paid."), lantern.credits(reward)))
   lantern.log(string.format(_("Surveyed the lane drift out of %s."), origin:name()))
   misn.finish(true)
end

function expired()
   lantern.msg(string.format(_("The survey from %s ran out of time."), origin:name()))
   misn.finish(false)
end
