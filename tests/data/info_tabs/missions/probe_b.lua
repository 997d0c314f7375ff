--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Probe B">
 <avail><location>None</location><priority>50</priority></avail>
</mission>
--]]
-- A mission of the information tabs' tests: it only sets what the tabs show
-- and notes its abort in a variable.
function create()
   if not misn.accept() then
      misn.finish(false)
   end
   misn.setTitle("Probe B")
   misn.setDesc("The description of Probe B.")
   misn.markerAdd(system.get("Soot"), "low")
end

function abort()
   var.push("aborted_b", true)
end
