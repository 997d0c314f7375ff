-- The player's pilot under scripted control: it carries out the orders and
-- nothing else.
require "ai/include/core"

function create() end
function control() end
function control_manual() end
function attacked(_attacker) end
