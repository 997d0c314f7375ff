--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Unparsable"><trigger>land</event>
--]]
function create() end
