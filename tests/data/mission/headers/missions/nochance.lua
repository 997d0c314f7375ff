--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="No Chance">
 <avail><location>Bar</location></avail>
</mission>
--]]
function create() end
