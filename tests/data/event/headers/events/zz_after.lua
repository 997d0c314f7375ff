--[[
<?xml version='1.0' encoding='utf8'?>
<event name="After Wrong">
 <trigger>load</trigger>
 <chance>100</chance>
</event>
--]]
function create() end
