--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Driftborn Salvage Haul">
 <avail>
  <priority>60</priority>
  <location>Bar</location>
  <chance>40</chance>
  <faction>Driftborn</faction>
 </avail>
 <notes>Repeatable bar work on the frontier: a Driftborn salvager wants a tonne or
 two of salvaged plate taken to a black market where nobody asks questions. Paid on
 landing there; no deadline.</notes>
</mission>
--]]
local guild = require "missions.guild.common"

local giver_name = _("Drift Salvager")
local giver_portrait = "drift_salvager.webp"

function create()
   local d = guild.pickDestination(1, 3, "blackmarket")
   if d == nil then
      misn.finish(false)
   end
   dest, dest_sys, jumps = d.planet, d.system, d.jumps
   tonnes = rnd.rnd(1, 2)
   reward = 3000 + 2000 * jumps + 900 * tonnes
   misn.setNPC(giver_name, giver_portrait,
      _("A salvager in a frost-rimed coat sits with her back to the wall, a tag of hull plate hanging from her neck on a wire."))
end

function accept()
   local text = string.format(
      _([["Plate off a hulk we cut open in the ice. Good alloy, no serial numbers, and the buyers at %s in %s pay for that kind. I've %d kt of it and no ship. You fly it, you get %s. Deal?"]]),
      dest:name(), dest_sys:name(), tonnes, guild.credits(reward))
   if not tk.yesno(giver_name, text) then
      return
   end
   local free = player.pilot():cargoFree()
   if free < tonnes then
      tk.msg(giver_name, string.format(_([["%d kt, pilot, and you've room for %d. Come back lighter."]]), tonnes,
         free))
      return
   end
   if not misn.accept() then
      return
   end
   local c = misn.cargoNew(_("Salvaged Plate"),
      _("Slabs of old hull alloy cut from a derelict in the ice, serial numbers ground off."))
   cargo = misn.cargoAdd(c, tonnes)
   misn.setTitle(string.format(_("Salvage for %s"), dest:name()))
   misn.setDesc(string.format(_("Carry %d kt of salvaged plate for a Driftborn salvager to the buyers at %s in the %s system."),
      tonnes, dest:name(), dest_sys:name()))
   misn.setReward(guild.credits(reward))
   misn.osdCreate(_("Salvage Haul"), {
      string.format(_("Land on %s in the %s system"), dest:name(), dest_sys:name()),
   })
   misn.markerAdd(dest_sys, "low", dest)
   hook.land("landed")
end

function landed()
   if planet.cur() ~= dest then
      return
   end
   misn.cargoRm(cargo)
   player.pay(reward, false, "driftborn_salvage")
   player.msg(string.format(_("#gThe buyers at %s take the plate without a question: %s paid.#0"), dest:name(),
      guild.credits(reward)))
   misn.finish(true)
end
