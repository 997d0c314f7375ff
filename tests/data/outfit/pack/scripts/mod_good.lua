-- Defines some of the callbacks a modification may have; "cleanup" is no function.
cleanup = 5
local calls = 0
function init(p, po) calls = calls + 1 end
function update(p, po, dt) end
function ontoggle(p, po, on) return on end
