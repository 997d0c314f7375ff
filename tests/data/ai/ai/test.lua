-- Records what the engine calls; tests put their own steps in on_* globals.
log = {}
mem.fromdef = "default"
local function note(s) log[#log + 1] = s end
function create() note("create") if on_create then on_create() end end
function control() note("control") if on_control then on_control() end end
function control_manual() note("manual") if on_manual then on_manual() end end
function refuel() end
function attacked(a) note("attacked") last_attacker = a end
function distress(d, a) note("distress") end
function t1(...) note("t1:" .. select('#', ...) .. ":" .. tostring((...))) if on_t1 then on_t1() end end
function t2(...) note("t2:" .. select('#', ...) .. ":" .. tostring((...))) if on_t2 then on_t2() end end
function st(...) note("st:" .. select('#', ...) .. ":" .. tostring((...)) .. ":" .. select('#', ai.subtaskdata())) end
