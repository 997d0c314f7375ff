--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Save Other">
 <avail><location>None</location></avail>
</mission>
--]]
-- A second mission, for the slots a missing definition leaves free.
function create()
   misn.accept()
   misn.setTitle("Other")
end
