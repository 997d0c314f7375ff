--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Unparsable"><avail><location>None</location></avail></mission
--]]
-- </mission> appears here so the file is taken for a mission.
