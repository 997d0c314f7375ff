--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Probe C">
 <avail><location>None</location><priority>50</priority></avail>
</mission>
--]]
-- A mission of the information tabs' tests: it only sets what the tabs show
-- and notes its abort in a variable.
function create()
   if not misn.accept() then
      misn.finish(false)
   end
   misn.setTitle("Probe C")
   misn.setDesc("The description of Probe C.")
   misn.setReward("2,000 credits")
   misn.markerAdd(system.get("Ilvane"), "high")
   local c = misn.cargoNew("Probe Crate", "A sealed crate of probe parts.")
   crate = misn.cargoAdd(c, 1)
end

function abort()
   var.push("aborted_c", true)
end
