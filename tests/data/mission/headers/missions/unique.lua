--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Unique Start">
 <flags><unique/></flags>
 <avail><location>None</location><priority>10</priority><cond>true</cond><done>Plain Space</done></avail>
</mission>
--]]
function create() end
