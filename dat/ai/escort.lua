-- A fighter or hired escort: stays beside its leader and fights whoever
-- attacks it or its leader.
require "ai/include/core"
require "ai/include/comm"

control_rate = 0.5
mem.radius = 200
mem.angle = 180
mem.attack_range = 500

function create()
   mem.angle = 120 + ai.pilot():id() % 120
end

function control()
   comm_refresh()
   local leader = ai.pilot():leader()
   local task = ai.taskname()
   if task == "__attack" then
      return
   end
   if leader == nil then
      local enemy = ai.getenemy()
      if enemy ~= nil and ai.dist(enemy) < 2000 then
         ai.pushtask("__attack", enemy)
      elseif task ~= "brake" and not ai.isstopped() then
         ai.pushtask("brake")
      end
      return
   end
   if task ~= "follow_accurate" then
      ai.pushtask("follow_accurate", leader)
   end
end

control_manual = control

function attacked(attacker)
   if attacker:exists() and ai.taskname() ~= "__attack" then
      ai.pushtask("__attack", attacker)
   end
end

function distress(_distressed, attacker)
   attacked(attacker)
end
