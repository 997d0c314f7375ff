--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Fraction">
 <trigger>enter</trigger>
 <chance>12.5</chance>
</event>
--]]
function create() end
