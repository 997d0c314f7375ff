--[[
Overcharge Cell: an activated modification.

While the capacitor is switched on, the outfit's statistics feed the forward guns
(harder, faster shots that cost more power and heat). This script keeps the state of
each mounted capacitor, keyed by its outfit slot, so that the pilot code can ask
whether switching it on is allowed and how long the current burst has run.
--]]

local banks = {}

local function bank(po)
   local b = banks[po]
   if b == nil then
      b = { on = false, elapsed = 0, bursts = 0, drained = false }
      banks[po] = b
   end
   return b
end

-- Mounted, or the ship was (re)built: start with a discharged, idle bank.
function init(p, po)
   local b = bank(po)
   b.on = false
   b.elapsed = 0
   b.drained = false
end

-- Switching on a bank that ran the reactor dry waits for its cooldown to finish.
-- Returns whether the change is accepted.
function ontoggle(p, po, on)
   local b = bank(po)
   if on then
      if b.on or b.drained then
         return false
      end
      b.on = true
      b.elapsed = 0
      b.bursts = b.bursts + 1
      return true
   end
   if not b.on then
      return false
   end
   b.on = false
   return true
end

function update(p, po, dt)
   local b = bank(po)
   if b.on then
      b.elapsed = b.elapsed + math.max(dt or 0, 0)
   end
end

-- The reactor could not feed the guns: the burst ends at once.
function outofenergy(p, po)
   local b = bank(po)
   b.on = false
   b.drained = true
end

-- The ship's active cooldown has finished (or was cut short): the bank is ready again.
function cooldown(p, po, done)
   if done ~= false then
      bank(po).drained = false
   end
end

function cleanup(p, po)
   banks[po] = nil
end
