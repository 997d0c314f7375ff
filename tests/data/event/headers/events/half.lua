--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Land Half">
 <trigger>land</trigger>
 <chance>50</chance>
 <priority>40</priority>
</event>
--]]
function create() end
