--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Amber Pedlar">
 <avail>
  <location>Bar</location>
  <chance>100</chance>
  <planet>Frostmoot</planet>
 </avail>
 <notes>Not a job: a Driftborn pedlar sits in the Moot Hall with a sack of odd
 salvage and sells it from her own short list, whatever the planet's outfitter
 stocks. Approaching her opens a merchant window.</notes>
</mission>
--]]
--[[
   The pedlar trades what the Driftborn pulled out of the Ilvane wrecks this
   winter: a few fittings for small ships, ammunition for the common rocket pod
   and, when she likes a pilot's face, an heirloom compass. The list is hers, in
   the order she lays it out on the table.
--]]
local pedlar_name = _("Amber Pedlar")
local pedlar_portrait = "drift_salvager.webp"
local pedlar_desc = _("A Driftborn woman in a fur-lined flight jacket sits behind a table of salvage: scorched emitters, a crate of rockets, coils of bright wire. A needle of amber in a glass ball turns slowly beside her cup.")

local stock = {
   "Lodestar Compass",
   "Overcharge Cell",
   "Swarm Rocket Pod",
   "Swarm Rocket",
   "Kindle Afterburner",
   "System Survey",
}

function create()
   misn.npcAdd("approach", pedlar_name, pedlar_portrait, pedlar_desc, 80)
end

function approach()
   tk.merchantOutfit(pedlar_name, stock)
end
