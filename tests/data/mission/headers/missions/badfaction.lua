--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Bad Faction">
 <avail><location>Computer</location><chance>100</chance><faction>Nobody</faction></avail>
</mission>
--]]
function create() end
