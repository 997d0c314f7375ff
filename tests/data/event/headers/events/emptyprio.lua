--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Empty Priority">
 <trigger>none</trigger>
 <priority/>
</event>
--]]
function create() end
