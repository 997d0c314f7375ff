-- Code the fixture missions would share: no header, not a mission.
local m = {}
function m.greet() return "hello" end
return m
