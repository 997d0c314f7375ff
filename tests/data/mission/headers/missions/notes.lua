--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="With Notes">
 <avail><location>Land</location><chance>100</chance></avail>
 <notes>Only for the people who write missions.</notes>
</mission>
--]]
function create() end
