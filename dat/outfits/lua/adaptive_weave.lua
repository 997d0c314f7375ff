--[[
Adaptive Weave: a passive modification.

The weave's cells stiffen where a hit lands and relax as the strain fades. This
script keeps the strain of each mounted weave, keyed by its outfit slot: every hit
adds to it and it decays by half every few seconds, so the pilot code and the
ship's information screen can read how hard the hull has been pressed lately.
--]]

local HALF_LIFE = 4      -- seconds for the strain to halve
local MAX_STRAIN = 1000  -- the cells saturate; more damage adds nothing

local weaves = {}

local function weave(po)
   local w = weaves[po]
   if w == nil then
      w = { strain = 0, hits = 0 }
      weaves[po] = w
   end
   return w
end

function init(p, po)
   local w = weave(po)
   w.strain = 0
   w.hits = 0
end

-- A hit landed: armour and shield are the amounts it took from each.
function onhit(p, po, armour, shield)
   local w = weave(po)
   local taken = (tonumber(armour) or 0) + 0.5 * (tonumber(shield) or 0)
   if taken > 0 then
      w.strain = math.min(MAX_STRAIN, w.strain + taken)
      w.hits = w.hits + 1
   end
end

function update(p, po, dt)
   local w = weave(po)
   local step = math.max(tonumber(dt) or 0, 0)
   w.strain = w.strain * math.pow(0.5, step / HALF_LIFE)
   if w.strain < 0.01 then
      w.strain = 0
   end
end

function cleanup(p, po)
   weaves[po] = nil
end
