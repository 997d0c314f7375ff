-- Records every call and answers with timers only.
calls = {}
local function note(s) calls[#calls + 1] = s end
function create(max)
   note(string.format("create %g", max))
   return 5
end
function spawn(used, max)
   note(string.format("spawn %g %g", used, max))
   return 7
end
function decrease(used, max, timer)
   note(string.format("decrease %g %g %g", used, max, timer))
   return 2
end
