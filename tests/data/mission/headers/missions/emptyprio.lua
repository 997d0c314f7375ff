--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Empty Priority">
 <avail><location>Computer</location><chance>100</chance><priority/></avail>
</mission>
--]]
function create() end
