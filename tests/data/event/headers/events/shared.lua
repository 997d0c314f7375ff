-- shared code of events: no header
local M = {}
return M
