--[[
<?xml version='1.0' encoding='utf8'?>
<mission>
 <avail><location>None</location></avail>
</mission>
--]]
function create() end
