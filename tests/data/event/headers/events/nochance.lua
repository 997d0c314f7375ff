--[[
<?xml version='1.0' encoding='utf8'?>
<event name="No Chance">
 <trigger>load</trigger>
</event>
--]]
function create() end
