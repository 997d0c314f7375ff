--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Guild Passage">
 <avail>
  <location>Computer</location>
  <chance>100</chance>
 </avail>
 <notes>A passenger who booked a berth through the Guild's board: one to three
 jumps, always against a date. The passenger's berth and luggage take a tonne of
 hold. Arriving late still delivers the passenger, for half the fare.</notes>
</mission>
--]]
local guild = require "missions.guild.common"

-- The hold the berth and luggage take.
tonnes = 1

-- Who travels, and why; the reason reads after "who is".
local travellers = {
   { _("a Driftborn ice-cutter"), _("going home for a naming feast") },
   { _("a Meridian claims clerk"), _("carrying a sealed ruling to a magistrate") },
   { _("a retired Bastion gunner"), _("visiting an old crewmate in the infirmary") },
   { _("a Guild apprentice"), _("starting a posting at a new trading house") },
   { _("a travelling medic"), _("answering a call for spare hands at a clinic") },
   { _("a lane surveyor"), _("joining a survey crew that already left without them") },
}

function create()
   local d = guild.pickDestination(1, 3)
   if d == nil then
      misn.finish(false)
   end
   dest, dest_sys, jumps = d.planet, d.system, d.jumps
   local t = travellers[rnd.rnd(1, #travellers)]
   who, why = t[1], t[2]
   fare = 2500 + 2800 * jumps + rnd.rnd(0, 10) * 100
   deadline = time.get() + guild.deadlineFor(jumps, 0.5)

   misn.setTitle(string.format(_("Passage: a passenger to %s (%s)"), dest:name(), dest_sys:name()))
   misn.setDesc(string.format(
      _("A berth booked through the Free Traders' Guild: %s, who is %s, needs passage to %s in the %s system, %s. The berth and luggage take %d kt of hold.\n\nArrive before %s for the full fare; a late arrival earns half."),
      who, why, dest:name(), dest_sys:name(), guild.distanceText(jumps), tonnes, time.str(deadline, 1)))
   misn.setReward(guild.credits(fare))
   marker = misn.markerAdd(dest_sys, "computer", dest)
end

function accept()
   local free = player.pilot():cargoFree()
   if free < tonnes then
      tk.msg(_("No Room Aboard"), _("Your hold is full: there is no room for the passenger's berth and luggage. The passenger waits for another ship."))
      -- Ending the call with misn.finish() and no verdict keeps the offer listed.
      misn.finish()
   end
   if not misn.accept() then
      misn.finish()
   end
   local c = misn.cargoNew(_("Passenger"), _("A passenger's berth, luggage and the passenger, who would like to get there on time."))
   cargo = misn.cargoAdd(c, tonnes)
   misn.markerRm(marker)
   marker = misn.markerAdd(dest_sys, "low", dest)
   misn.osdCreate(_("Guild Passage"), {
      string.format(_("Land on %s in the %s system"), dest:name(), dest_sys:name()),
      string.format(_("Before %s for the full fare"), time.str(deadline, 1)),
   })
   hook.land("landed")
end

function landed()
   if planet.cur() ~= dest then
      return
   end
   misn.cargoRm(cargo)
   local pay = fare
   if time.get() > deadline then
      pay = math.floor(fare / 2)
      player.msg(string.format(_("#oYour passenger leaves at %s without a word of thanks: %s paid, half the fare.#0"),
         dest:name(), guild.credits(pay)))
   else
      player.msg(string.format(_("#gYour passenger thanks you at %s: %s paid.#0"), dest:name(), guild.credits(pay)))
   end
   player.pay(pay, false, "guild_passage")
   misn.finish(true)
end
