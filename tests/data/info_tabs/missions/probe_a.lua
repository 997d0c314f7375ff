--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Probe A">
 <avail><location>None</location><priority>50</priority></avail>
</mission>
--]]
-- A mission of the information tabs' tests: it only sets what the tabs show
-- and notes its abort in a variable.
function create()
   if not misn.accept() then
      misn.finish(false)
   end
   misn.setTitle("Probe A")
   misn.setDesc("The description of Probe A.")
   misn.setReward("1,000 credits")
   misn.osdCreate("Probe A", {"Reach Ilvane", "Come back"})
   misn.markerAdd(system.get("Ilvane"), "low")
end

function abort()
   var.push("aborted_a", true)
end
