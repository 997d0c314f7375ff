--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Odd Nodes">
 <flags><unique/><sticky/></flags>
 <avail><location>Bar</location><chance>20</chance><weather>rain</weather></avail>
</mission>
--]]
function create() end
