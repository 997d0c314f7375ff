--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Plain Space">
 <avail><location>Space</location><chance>40</chance><faction>Red</faction><faction>Blue</faction></avail>
</mission>
--]]
function create() end
