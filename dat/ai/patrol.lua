-- A patrolling warship: flies between points of the system, follows a
-- stronger ship of its own side when one is near, attacks the enemies it
-- meets and calls for help when hit.
require "ai/include/core"
require "ai/include/comm"

control_rate = 1
mem.aggressive = true
mem.attack_range = 600
mem.enemy_range = 3000
mem.patrol_radius = 4000

-- A point of the patrol: somewhere within the patrol radius of the centre.
local function patrol_point()
   local r = mem.patrol_radius * (0.3 + 0.7 * rnd.rnd())
   return vec2.newP(r, rnd.rnd() * 360)
end

function create()
   ai.settimer(0, 0)
end

function control()
   comm_refresh()
   carrier_control()
   local task = ai.taskname()

   -- Fights go on while the enemy is near.
   if task == "__land" or task == "__hyperspace" then
      local enemy = ai.getenemy()
      if enemy ~= nil and ai.dist(enemy) < mem.enemy_range * 0.5 then
         ai.pushtask("__attack", enemy)
      end
      return
   end

   if task == "__attack" then
      local target = ai.taskdata()
      if target == nil or not target:exists() or ai.dist(target) > mem.enemy_range * 1.5 then
         ai.poptask()
      end
      return
   end

   local enemy = ai.getenemy()
   if mem.aggressive and enemy ~= nil and ai.dist(enemy) < mem.enemy_range then
      ai.pushtask("__attack", enemy)
      return
   end

   local boss = ai.getBoss()
   if boss ~= nil then
      if task ~= "follow" then
         if task ~= nil then
            ai.poptask()
         end
         ai.pushtask("follow", boss)
      end
      return
   end

   if task == nil then
      -- After a round of the system the patrol moves on: to port or away.
      mem.rounds = (mem.rounds or 0) + 1
      if mem.rounds > 8 then
         if rnd.rnd() < 0.5 and ai.landplanet(true) ~= nil then
            ai.pushtask("__land")
         else
            ai.pushtask("__hyperspace")
         end
         return
      end
      ai.pushtask("__moveto_nobrake", patrol_point())
   end
end

control_manual = control

function attacked(attacker)
   if not attacker:exists() then
      return
   end
   if ai.taskname() ~= "__attack" then
      ai.pushtask("__attack", attacker)
   end
   -- One call for help every ten seconds.
   if ai.timeup(0) or mem.called == nil then
      mem.called = true
      ai.settimer(0, 10)
      ai.distress(_("Under attack! Requesting assistance."))
   end
end

function distress(distressed, attacker)
   if attacker:exists() and ai.isenemy(attacker) and ai.taskname() ~= "__attack" then
      ai.pushtask("__attack", attacker)
   end
end
