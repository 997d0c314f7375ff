-- A raider: hunts the ships of its enemies, fights them until they are
-- disabled, boards them to strip their hold and then looks for the next prey.
-- With its hold full or its prey gone for long, it leaves the system.
require "ai/include/core"
require "ai/include/comm"

control_rate = 1
mem.aggressive = true
mem.attack_range = 550
mem.enemy_range = 3500
mem.hunt_radius = 3500

local function roam_point()
   local r = mem.hunt_radius * (0.3 + 0.7 * rnd.rnd())
   return vec2.newP(r, rnd.rnd() * 360)
end

function create()
   mem.boarded = 0
   mem.roams = 0
end

function control()
   comm_refresh()
   carrier_control()
   local task = ai.taskname()

   if task == "__board" or task == "__hyperspace" or task == "__land" then
      return
   end

   if task == "__attack" then
      local target = ai.taskdata()
      if target == nil or not target:exists() then
         ai.poptask()
      elseif ai.canboard(target) then
         -- Disabled: stop shooting and go aboard.
         ai.poptask()
         ai.pushtask("__board", target)
      elseif ai.dist(target) > mem.enemy_range * 1.5 then
         ai.poptask()
      end
      return
   end

   -- A disabled ship drifting nearby is prey too.
   local prey = ai.nearestpilot()
   if prey ~= nil and ai.isenemy(prey) and ai.canboard(prey) and ai.dist(prey) < mem.enemy_range then
      ai.pushtask("__board", prey)
      return
   end

   local enemy = ai.getenemy()
   if enemy ~= nil and ai.dist(enemy) < mem.enemy_range then
      if task ~= nil then
         ai.poptask()
      end
      ai.pushtask("__attack", enemy)
      return
   end

   if task == nil then
      mem.roams = mem.roams + 1
      if mem.roams > 6 then
         ai.pushtask("__hyperspace")
      else
         ai.pushtask("__moveto_nobrake", roam_point())
      end
   end
end

control_manual = control

function attacked(attacker)
   if attacker:exists() and ai.taskname() ~= "__attack" and ai.taskname() ~= "__hyperspace" then
      ai.pushtask("__attack", attacker)
   end
end

function distress(_distressed, _attacker) end
