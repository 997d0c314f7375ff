--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Guild Beacon Survey">
 <avail>
  <location>Computer</location>
  <chance>60</chance>
 </avail>
 <notes>The Free Traders' Guild pays pilots to fly through two systems near the
 board's port so that their nav computers log the traffic beacons there. Both
 systems are marked; entering each logs it, and the second one pays. No cargo and
 no deadline. A system logged for the Guild is not named by a survey again for
 twenty periods (the cool-down variable "guild_survey@Sefari" for Sefari): its log is not out of
 date yet.</notes>
</mission>
--]]
local guild = require "missions.guild.common"
local cooldown = require "cooldown"

local cooldown_kind = "guild_survey"
local cooldown_length = time.create(0, 20, 0)

-- Systems one to three jumps out over lanes a pilot can see whose logs are out of
-- date, nearest first drawn.
local function pickSystems()
   local here = system.cur()
   local all = {}
   for _i, s in ipairs(system.getAll()) do
      local j = here:jumpDist(s)
      if j ~= nil and j >= 1 and j <= 3 and cooldown.ready(cooldown_kind, s:nameRaw(), cooldown_length) then
         all[#all + 1] = { sys = s, jumps = j }
      end
   end
   if #all < 2 then
      return nil
   end
   local a = rnd.rnd(1, #all)
   local b = rnd.rnd(1, #all - 1)
   if b >= a then
      b = b + 1
   end
   return all[a], all[b]
end

function create()
   local a, b = pickSystems()
   if a == nil then
      misn.finish(false)
   end
   targets = { a.sys, b.sys }
   logged = { false, false }
   reward = 2500 + 1800 * (a.jumps + b.jumps)
   misn.setTitle(string.format(_("Beacon Survey: %s and %s"), a.sys:name(), b.sys:name()))
   misn.setDesc(string.format(
      _("The Free Traders' Guild keeps a log of the traffic beacons in every system its members fly through. The logs of %s and %s are out of date: fly into both systems and your nav computer records their beacons on its own. In any order, no cargo, no deadline."),
      a.sys:name(), b.sys:name()))
   misn.setReward(guild.credits(reward))
   markers = { misn.markerAdd(a.sys, "computer"), misn.markerAdd(b.sys, "computer") }
end

function accept()
   if not misn.accept() then
      return
   end
   for i = 1, 2 do
      misn.markerRm(markers[i])
      markers[i] = misn.markerAdd(targets[i], "low")
   end
   misn.osdCreate(_("Guild Beacon Survey"), {
      string.format(_("Fly into the %s system"), targets[1]:name()),
      string.format(_("Fly into the %s system"), targets[2]:name()),
   })
   hook.enter("entered")
end

function entered()
   local here = system.cur()
   for i = 1, 2 do
      if not logged[i] and here == targets[i] then
         logged[i] = true
         cooldown.start(cooldown_kind, here:nameRaw(), cooldown_length)
         misn.markerRm(markers[i])
         markers[i] = nil
         if logged[1] and logged[2] then
            player.pay(reward, false, "guild_survey")
            player.msg(string.format(_("#gBeacon logs of %s and %s sent to the Guild: %s paid.#0"),
               targets[1]:name(), targets[2]:name(), guild.credits(reward)))
            misn.finish(true)
         end
         player.msg(string.format(_("#gBeacon log of %s recorded.#0"), here:name()))
         misn.osdActive(logged[1] and 2 or 1)
      end
   end
end
