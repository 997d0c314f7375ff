-- The fallback profile: a pilot that drifts and does nothing of its own.
require "ai/include/core"

function create() end
function control() end
function control_manual() end
function attacked(_attacker) end
