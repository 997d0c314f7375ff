--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="No Location">
 <avail><chance>50</chance></avail>
</mission>
--]]
function create() end
