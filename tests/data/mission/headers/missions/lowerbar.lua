--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Lower Bar">
 <avail><location>bar</location><chance>30</chance></avail>
</mission>
--]]
function create() end
