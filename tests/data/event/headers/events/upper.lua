--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Upper Land">
 <trigger>Land</trigger>
 <chance>100</chance>
</event>
--]]
function create() end
