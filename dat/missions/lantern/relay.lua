--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Lantern Relay">
 <flags><unique/></flags>
 <avail>
  <priority>40</priority>
  <location>Bar</location>
  <chance>100</chance>
  <done>Lantern Intro</done>
  <cond>var.peek("lantern_intro_done") == true</cond>
  <faction>Driftborn</faction>
  <faction>Guild</faction>
 </avail>
 <notes>Second step of the Lantern Line thread. A signaller of the guild in a
 frontier or Guild bar asks the player to carry a crate of relay parts to a beacon
 keeper two or more jumps away. The keeper waits in the destination's bar; handing
 the parts over pays and sets lantern_relay_done, which the thread's land event
 reads to start its last step.</notes>
</mission>
--]]
--[[
   The guild rebuilds the relay beacons that the ion squalls knocked out. A
   signaller has a crate of spare parts and nobody to fly it: the player takes it
   to the keeper of a beacon further out, meets the keeper in the bar there and is
   paid on handing it over.
--]]
local lantern = require "missions.lantern.common"

local reward = 32000
local parts_tonnes = 3
local min_jumps = 2
local max_jumps = 4

local giver_name = _("Lantern Signaller")
local giver_portrait = "lantern_signaller.webp"
local keeper_name = _("Beacon Keeper")
local keeper_portrait = "lantern_keeper.webp"

-- A planet with a bar where the keeper can wait, open to any pilot, in a system min_jumps to
-- max_jumps away over lanes a pilot can see, owned by a faction that is not at war
-- with the guild. The nearest fitting systems come first; ties are drawn at random.
local function pickDestination()
   local here = system.cur()
   local reavers = faction.get("Reavers")
   local best = {}
   local best_jumps = nil
   for _i, p in ipairs(planet.getAll()) do
      local s = p:services()
      local f = p:faction()
      if s.land and s.bar and s.inhabited and f ~= nil and f ~= reavers
         and p:restriction() == nil then
         local sys = p:system()
         local j = sys ~= nil and here:jumpDist(sys) or nil
         if j ~= nil and j >= min_jumps and j <= max_jumps then
            if best_jumps == nil or j < best_jumps then
               best, best_jumps = {}, j
            end
            if j == best_jumps then
               best[#best + 1] = p
            end
         end
      end
   end
   if #best == 0 then
      return nil
   end
   local p = best[rnd.rnd(1, #best)]
   return p, p:system(), best_jumps
end

function create()
   dest, dest_sys, jumps = pickDestination()
   if dest == nil then
      misn.finish(false)
   end
   -- The keeper's bar is this mission's: no other script meets the player there.
   if not misn.claim(dest_sys) then
      misn.finish(false)
   end
   misn.setNPC(giver_name, giver_portrait,
      _("A young woman in a guild jacket keeps glancing at a battered crate beside her stool. The Lantern Line's lamp is stitched on her sleeve."))
end

function accept()
   local text = string.format(
      _([["You flew the key to Sefari, didn't you? The keepers talk. Listen: the squall took out more than one lantern. The keeper at %s in the %s system has a dead beacon and no spares, and this crate holds the relay parts to light it again. It's %d jumps, and the crate needs %d kt of hold. The Line pays %s when the parts are in the keeper's hands. Will you take it?"]]),
      dest:name(), dest_sys:name(), jumps, parts_tonnes, lantern.credits(reward))
   if not tk.yesno(giver_name, text) then
      return
   end
   local free = player.pilot():cargoFree()
   if free < parts_tonnes then
      tk.msg(giver_name, string.format(
         _([["The crate is %d kt and you have room for %d kt. Clear your hold and come back; I'll be here."]]),
         parts_tonnes, free))
      return
   end
   if not misn.accept() then
      return
   end

   local parts = misn.cargoNew(_("Relay Parts"),
      _("Spare coils, a tuning crystal and a sealed relay core for a Lantern Line beacon, packed in shock foam."),
      { gfx_space = "relay_parts.webp" })
   cargo = misn.cargoAdd(parts, parts_tonnes)

   misn.setTitle(string.format(_("Lantern Line: Relay Parts for %s"), dest:name()))
   misn.setDesc(string.format(
      _("A Lantern Line signaller gave you a crate of relay parts for the beacon keeper at %s in the %s system, whose lantern the ion squall put out. The keeper waits in the spaceport bar."),
      dest:name(), dest_sys:name()))
   misn.setReward(lantern.reward(reward))
   misn.osdCreate(_("Lantern Line: Relay Parts"), {
      string.format(_("Fly to %s in the %s system"), dest:name(), dest_sys:name()),
      _("Hand the crate to the beacon keeper in the bar"),
   })
   marker = misn.markerAdd(dest_sys, "plot", dest)

   tk.msg(giver_name, string.format(
      _([["Thank you. The keeper's name is Oren; look for the lamp on the sleeve, same as mine. Mind the crate: the relay core is the only one we have this side of %s."]]),
      dest_sys:name()))
   lantern.log(string.format(_("Took a crate of relay parts for the dark beacon at %s (%s)."), dest:name(),
      dest_sys:name()))

   hook.land("landed")
   hook.load("landed")
end

-- On every landing (and a game loaded there): at the destination the keeper waits
-- in the bar. Each landing starts with an empty bar, so he is placed every time.
function landed()
   if not player.isLanded() or planet.cur() ~= dest then
      return
   end
   misn.npcAdd("deliver", keeper_name, keeper_portrait,
      _("A grey-bearded man with the guild's lamp on his sleeve and oil on his hands nurses a mug of something hot. He keeps looking at the door."),
      40)
end

function deliver(id)
   misn.npcRm(id)
   misn.cargoRm(cargo)
   player.pay(reward, false, "lantern_relay")
   var.push(lantern.var_relay_done, true)
   tk.msg(keeper_name, string.format(
      _([["The parts! I had a mind to take the beacon apart for scrap. The Line sends its thanks, and its money: %s. Come back to the frontier when you can; the signallers say there's more work out past Ilvane."]]),
      lantern.credits(reward)))
   lantern.msg(string.format(_("Relay parts delivered to %s: %s paid."), dest:name(), lantern.credits(reward)))
   lantern.log(string.format(_("Delivered the relay parts to the beacon keeper at %s; the beacon is lit again."),
      dest:name()))
   misn.finish(true)
end
