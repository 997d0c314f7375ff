-- A merchant: crosses the system to a port and lands, or makes for a jump
-- point and leaves. Attacked, it flees toward its way out and calls for help.
require "ai/include/core"
require "ai/include/comm"

control_rate = 1
mem.flee_range = 2500

-- Where the trip ends: a friendly port most of the time, else another system.
local function choose_exit()
   if rnd.rnd() < 0.6 and ai.landplanet() ~= nil then
      ai.pushtask("__land")
   else
      ai.pushtask("__hyperspace")
   end
end

function create()
   ai.settimer(0, 0)
end

function control()
   comm_refresh()
   carrier_control()
   local task = ai.taskname()
   if task == "__runaway" then
      local enemy = ai.taskdata()
      if enemy == nil or not enemy:exists() or ai.dist(enemy) > mem.flee_range then
         ai.poptask()
      end
      return
   end
   if task == nil then
      choose_exit()
   end
end

control_manual = control

function attacked(attacker)
   if not attacker:exists() then
      return
   end
   if ai.timeup(0) or mem.called == nil then
      mem.called = true
      ai.settimer(0, 15)
      ai.distress(_("Mayday! Merchant vessel under attack!"))
   end
   -- Close to its way out it keeps going; otherwise it turns and runs.
   local task = ai.taskname()
   if task ~= "__runaway" and task ~= "__hyperspace" and task ~= "__land" then
      ai.pushtask("__runaway", attacker)
   end
end

function distress(_distressed, _attacker) end
