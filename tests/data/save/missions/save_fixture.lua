--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Save Fixture">
 <avail><location>None</location></avail>
</mission>
--]]
-- A mission holding one of everything a saved game keeps of a mission: mission
-- cargo of a commodity of its own, markers, an objective list, a claim, Lua data
-- (the commodity among it) and a landing hook.
function create()
   if not misn.claim(system.get("Sefari")) then
      misn.finish(false)
   end
   misn.accept()
   misn.setTitle("Fixture \1title")
   misn.setDesc("Carry the crates to Tarrow Yard.")
   misn.setReward("A fine reward")
   crates = misn.cargoNew("Sealed Crates", "Crates the fixture carries.")
   cargo_id = misn.cargoAdd(crates, 3)
   markers = { misn.markerAdd(system.get("Sefari"), "plot"), misn.markerAdd(system.get("Tessaly"), "low") }
   misn.osdCreate("Fixture run", { "Fly to Sefari", "Land at Tarrow Yard", "Collect the fee" })
   misn.osdActive(2)
   data = { __save = true, count = 7, name = "kept", nested = { 1.25, "two" }, what = crates }
   hook.land("landed")
end

function landed()
   var.push("save_fixture_landed", planet.cur():name())
end
