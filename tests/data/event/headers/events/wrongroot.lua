--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Wrong Root">
 <trigger>land</trigger>
</mission>
--]]
-- a stray </event> in a comment
function create() end
