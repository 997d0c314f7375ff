--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Two Planets">
 <avail><location>Bar</location><chance>100</chance><planet>Aster</planet><planet>Barren</planet></avail>
</mission>
--]]
function create() end
