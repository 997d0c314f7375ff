--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Guild Freight Contract">
 <avail>
  <location>Computer</location>
  <chance>350</chance>
 </avail>
 <notes>The Free Traders' Guild's standing freight board: sealed goods for a
 spaceport up to four jumps away. Loads from a parcel of a tonne or two to a full
 hold's worth; about a third are rush jobs that pay more and must arrive before a
 date. The cargo is loaded on accepting (refused when the hold lacks room) and
 unloaded on landing at the destination.</notes>
</mission>
--]]
local guild = require "missions.guild.common"

-- What the guild ships: a name for the hold and a line for the cargo list.
local goods = {
   { _("Sealed Machine Parts"), _("Crated bearings, pump seals and drive couplings under a Guild seal. Breaking the seal voids the contract.") },
   { _("Bonded Textiles"), _("Bolts of pressure-weave cloth, bonded for customs, bound for a tailor's co-op.") },
   { _("Seed Stock"), _("Cold-packed seed cassettes for hydroponic farms. They keep for a season if the hold stays cool.") },
   { _("Survey Instruments"), _("Gravimeters and lane sounders in padded cases, on loan between two survey offices.") },
   { _("Archive Crates"), _("Crates of ledgers, data slates and old contracts that some office wants kept somewhere safer.") },
   { _("Reactor Spares"), _("Control rods and coolant valves packed in lead-lined boxes for a station's power plant.") },
}

-- A parcel (one to three tonnes) a third of the time, else a bulk load.
local function drawTonnes()
   if rnd.rnd(1, 3) == 1 then
      return rnd.rnd(1, 3)
   end
   return 5 * rnd.rnd(2, 12)
end

function create()
   local d = guild.pickDestination(0, 4)
   if d == nil then
      misn.finish(false)
   end
   dest, dest_sys, jumps = d.planet, d.system, d.jumps
   local g = goods[rnd.rnd(1, #goods)]
   cargo_name, cargo_desc = g[1], g[2]
   tonnes = drawTonnes()
   rush = rnd.rnd(1, 3) == 1

   -- Pay: a fee for the run, more per tonne the further it goes; rush jobs half again.
   reward = 1200 + 1500 * jumps + tonnes * (120 + 90 * jumps)
   if rush then
      reward = math.floor(reward * 1.5)
      deadline = time.get() + guild.deadlineFor(jumps)
   end

   local where = string.format(_("%s (%s)"), dest:name(), dest_sys:name())
   if rush then
      misn.setTitle(string.format(_("Rush Freight: %d kt of %s to %s"), tonnes, cargo_name, where))
   else
      misn.setTitle(string.format(_("Freight: %d kt of %s to %s"), tonnes, cargo_name, where))
   end
   local desc = string.format(
      _("The Free Traders' Guild needs %d kt of %s carried to %s in the %s system, %s. The load is sealed and goes aboard when you sign."),
      tonnes, cargo_name, dest:name(), dest_sys:name(), guild.distanceText(jumps))
   if rush then
      desc = desc .. "\n\n" .. string.format(_("Rush job: it must arrive before %s, or the contract is void."),
         time.str(deadline, 1))
   end
   misn.setDesc(desc)
   misn.setReward(guild.credits(reward))
   marker = misn.markerAdd(dest_sys, "computer", dest)
end

function accept()
   local free = player.pilot():cargoFree()
   if free < tonnes then
      tk.msg(_("Not Enough Cargo Space"), string.format(
         _("The load is %d kt and your hold has room for %d kt. The contract goes back on the board."), tonnes, free))
      return
   end
   if not misn.accept() then
      return
   end
   local c = misn.cargoNew(cargo_name, cargo_desc)
   cargo = misn.cargoAdd(c, tonnes)
   misn.markerRm(marker)
   marker = misn.markerAdd(dest_sys, "low", dest)
   local steps = { string.format(_("Land on %s in the %s system"), dest:name(), dest_sys:name()) }
   if rush then
      steps[2] = string.format(_("Before %s"), time.str(deadline, 1))
      hook.date(deadline - time.get(), "expired")
   end
   misn.osdCreate(_("Guild Freight"), steps)
   hook.land("landed")
end

function landed()
   if planet.cur() ~= dest then
      return
   end
   misn.cargoRm(cargo)
   player.pay(reward, false, "guild_freight")
   player.msg(string.format(_("#gThe Guild's agent on %s signs for the %s: %s paid.#0"), dest:name(), cargo_name,
      guild.credits(reward)))
   misn.finish(true)
end

function expired()
   misn.cargoRm(cargo)
   player.msg(string.format(_("#rThe rush contract for %s to %s ran out; the Guild reclaims its cargo.#0"),
      cargo_name, dest:name()))
   misn.finish(false)
end
