--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Guild Freight Contract">
 <avail>
  <location>Computer</location>
  <chance>350</chance>
 </avail>
 <notes>The Free Traders' Guild's standing freight board: sealed goods for a
 spaceport up to four jumps away. Loads from a parcel of a tonne or two to the
 player's free hold, with a bulk load now and then for bigger ships; about a
 third are rush jobs that pay more and must arrive before a date. The cargo is
 loaded on accepting and unloaded on landing at the destination; a hold without
 room leaves the contract on the board.</notes>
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

-- Loads for the ship the player flies now: a parcel of one to three tonnes, a
-- load sized to the free hold (at most 60 kt), or now and then a bulk load of
-- 10 to 60 kt for a bigger ship later.
local function drawTonnes()
   local free = math.min(math.floor(player.pilot():cargoFree()), 60)
   local kind = rnd.rnd(1, 6)
   if kind <= 2 or free < 4 then
      return rnd.rnd(1, 3)
   elseif kind <= 5 then
      return rnd.rnd(math.ceil(free / 2), free)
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
      -- Ending the call with misn.finish() and no verdict keeps the offer listed.
      misn.finish()
   end
   if not misn.accept() then
      misn.finish()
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
