-- Shared tasks of every profile: the orders scripts give through manual control
-- and the plain movements and fights the profiles build on. Loaded with
-- require into a profile's own environment, so `mem` is the pilot's memory.

-- Flies to a point and stops there.
function __moveto_precise(target)
   local dist = ai.dist(target)
   if dist < 50 then
      ai.pushsubtask("brake")
      ai.poptask()
      return
   end
   ai.face(target, nil, true)
   if dist > ai.minbrakedist() then
      ai.accel()
   else
      ai.poptask()
      ai.pushtask("brake")
   end
end

-- Flies through a point without stopping.
function __moveto_nobrake(target)
   if ai.dist(target) < 200 then
      ai.poptask()
      return
   end
   if ai.face(target, nil, true) < 10 then
      ai.accel()
   end
end

function __moveto_nobrake_raw(target)
   if ai.dist(target) < 200 then
      ai.poptask()
      return
   end
   if ai.face(target) < 10 then
      ai.accel()
   end
end

function __face(target)
   ai.face(target)
end

function __face_towards(target)
   if ai.face(target) < 1 then
      ai.poptask()
   end
end

function brake()
   if ai.brake() then
      ai.stop()
      ai.poptask()
   end
end

-- Keeps close behind a leader.
function follow(leader)
   if leader == nil or not leader:exists() then
      ai.poptask()
      return
   end
   local dist = ai.dist(leader)
   ai.face(leader)
   if dist > 300 then
      ai.accel()
   elseif ai.relvel(leader) < -20 then
      ai.accel(0.3)
   end
end

-- Holds a place beside a leader.
function follow_accurate(leader)
   if leader == nil or not leader:exists() then
      ai.poptask()
      return
   end
   local goal = ai.follow_accurate(leader, mem.radius or 150, mem.angle or 180, 1, 2)
   local dir = ai.face(goal)
   if dir < 10 and ai.dist(goal) > 20 then
      ai.accel()
   end
end

-- Fights one target until it is gone.
function attack_forced(target)
   __attack(target)
end

function __attack(target)
   if target == nil or not target:exists() then
      ai.poptask()
      return
   end
   ai.settarget(target)
   carrier_fight(target)
   local dist = ai.dist(target)
   -- Aiming leads the target by the shots' flight time.
   local dir = ai.aim(target)
   if dist > (mem.attack_range or 600) then
      if dir < 20 then
         ai.accel()
      end
   elseif dist < 150 then
      -- Too close: pass by and turn again.
      ai.accel()
   end
   if dir < 10 and dist < (mem.attack_range or 600) * 1.5 then
      ai.shoot()
   end
end

-- Carriers. Fighter bays sit in a weapon set of their own, which the primary
-- trigger of a fight does not reach: a ship with bays launches its wing by
-- holding that set while it fights, sends each fighter after its target and
-- calls the wing home once no enemy is near. The fighters fly the "escort"
-- profile, which obeys these orders.
--
-- How full the bays are is asked again every BAY_STEPS steps of a fight, not on
-- every step: most ships have none, and the question costs them a call into
-- the engine each time. The fight itself renews the answer, whatever profile
-- flies the ship and whether or not its control step ever looks at the bays:
-- a game step is at most 1/30 s, so a launch or a docking shows within half a
-- second of fighting.
local BAY_STEPS = 15

function carrier_fight(target)
   local left = mem._bay_steps
   if left == nil or left <= 0 then
      mem._bay_fill = ai.getweapammo("fighter_bay")
      left = BAY_STEPS
   end
   mem._bay_steps = left - 1
   local fill = mem._bay_fill
   if fill > 0 and ai.dist(target) < (mem.launch_range or 2500) then
      -- Held for this step only: the engine lets go of every set before
      -- the next think (of every pilot but the player's).
      ai.weapset("fighter_bay")
      mem._wing_out = true
   end
   if not mem._wing_out then
      return
   end
   local me = ai.pilot()
   local wing = me:followers()
   if #wing == 0 then
      return
   end
   -- One order per fighter and target: fighters launched later get theirs
   -- when they come out.
   local orders = mem._wing_orders
   if orders == nil then
      orders = {}
      mem._wing_orders = orders
   end
   local tid = target:id()
   for _i, f in ipairs(wing) do
      if orders[f:id()] ~= tid then
         orders[f:id()] = tid
         if f:flags().carried then
            me:msg(f, "e_attack", target)
         end
      end
   end
end

-- The launched fighters among a ship's followers (a group's other ships
-- follow it too, under profiles of their own).
local function fighters(me)
   local out = {}
   for _i, f in ipairs(me:followers()) do
      if f:flags().carried then
         out[#out + 1] = f
      end
   end
   return out
end

-- Calls a launched wing home once the fight is over: the ship fights no
-- more and no enemy is within the profile's enemy range. Profiles call it at
-- the start of their control step.
function carrier_control()
   if not mem._wing_out then
      return
   end
   local task = ai.taskname()
   if task == "__attack" or task == "attack_forced" then
      return
   end
   local enemy = ai.getenemy()
   if enemy ~= nil and ai.dist(enemy) < (mem.enemy_range or 3000) then
      return
   end
   local me = ai.pilot()
   local wing = fighters(me)
   if #wing > 0 then
      me:msg(wing, "e_return")
   end
   mem._wing_out = nil
   mem._wing_orders = nil
end

-- Flees from a pilot.
function __runaway(enemy)
   if enemy == nil or not enemy:exists() then
      ai.poptask()
      return
   end
   ai.face(enemy, true)
   ai.accel()
end
__runaway_nojump = __runaway

-- Flies toward a point and slows down on it; true once slow and near.
local function approach(pos, near)
   local dist = ai.dist(pos)
   if dist > ai.minbrakedist() + near then
      if ai.face(pos, nil, true) < 10 then
         ai.accel()
      end
      return false
   end
   if not ai.isstopped() then
      ai.brake()
      return false
   end
   return true
end

-- Leaving and landing choose their destination once, when the order starts,
-- and keep the way there as the order's subtask: it ends with the order, so a
-- new order (a script's, or any after a jump with the player, whose arrival
-- clears the tasks) never flies to the point of an old one. The way holds the
-- destination itself, not only its point: a change of the universe (a
-- modification applied or removed) renumbers a system's planets and jumps,
-- so the engine drops every pilot's planet and jump targets, and the way
-- targets its destination again on arrival, or ends the order when the
-- destination is gone.

-- Targets a jump of the current system and gives a point near it to fly to;
-- nil when the system has no such jump any more (a change of the universe
-- removed it since it was chosen).
local function target_jump(jmp)
   local here = system.cur():jumps(true)
   for _i, j in ipairs(here) do
      if j == jmp then
         return ai.sethyptarget(jmp)
      end
   end
   if here[1] ~= nil and getmetatable(jmp) ~= getmetatable(here[1]) then
      -- Not a jump at all: the caller's mistake, raised as such.
      return ai.sethyptarget(jmp)
   end
   return nil
end

-- The way to the chosen jump point, {jump, point}: flies to the point and
-- jumps.
function __hyperspace_approach(way)
   local r = ai.hyperspace()
   if r == nil or r == -2 or r == -3 then
      -- Started (the engine flies it out) or impossible: done either way.
      ai.poptask()
      return
   end
   if not approach(way[2], 30) then
      return
   end
   -- Arrived, yet the jump does not start: the engine dropped its target.
   -- Targeted again, it starts at the next step.
   if target_jump(way[1]) == nil then
      ai.poptask()
   end
end

-- Fires at an enemy in reach, without turning from the way.
local function shoot_in_reach()
   local enemy = ai.getenemy()
   if enemy ~= nil and ai.dist(enemy) < ai.getweaprange() then
      ai.settarget(enemy)
      ai.shoot()
   end
end

function __hyperspace_approach_shoot(way)
   shoot_in_reach()
   __hyperspace_approach(way)
end

-- Targets the jump (the one given, or any usable one) and sets out on the way.
local function hyperspace_start(target, way, fly)
   target = target or ai.rndhyptarget()
   local pos = (target ~= nil) and target_jump(target) or nil
   if pos == nil then
      ai.poptask()
      return
   end
   local w = {target, pos}
   ai.pushsubtask(way, w)
   fly(w)
end

-- Leaves the system through a jump point (a jump value, or any usable one).
function __hyperspace(target)
   hyperspace_start(target, "__hyperspace_approach", __hyperspace_approach)
end

-- Jumps out, firing at an enemy in reach on the way.
function __hyperspace_shoot(target)
   shoot_in_reach()
   hyperspace_start(target, "__hyperspace_approach_shoot", __hyperspace_approach_shoot)
end

-- Makes the planet the landing target again when it is not (the engine
-- dropped it); false when the pilot cannot land there: gone from the system,
-- hostile now, or the pilot may not land.
local function target_planet(pnt)
   if ai.pilot():nav() ~= pnt and ai.planetfrompos(pnt:pos()) ~= pnt then
      return false
   end
   return ai.canLand()
end

-- The way to the chosen planet, {planet, point on it}: flies to the point,
-- stops and lands.
function __land_approach(way)
   if not approach(way[2], 30) then
      return
   end
   if not target_planet(way[1]) then
      ai.poptask()
   elseif ai.land() then
      ai.poptask()
   end
end

-- Lands on a planet: a script's order {planet, point on it} (the planet
-- already targeted), a planet value, or any the pilot may land on.
function __land(target)
   local pnt, pos
   if type(target) == "table" then
      pnt, pos = target[1], target[2]
   elseif target ~= nil then
      pnt = ai.planetfrompos(target:pos())
   else
      pnt = ai.landplanet()
   end
   if pnt == nil or not target_planet(pnt) then
      ai.poptask()
      return
   end
   local w = {pnt, pos or pnt:pos()}
   ai.pushsubtask("__land_approach", w)
   __land_approach(w)
end
__land_shoot = __land

-- Flies up to a ship and stops beside it, creeping closer when it stopped
-- short: the approach of boarding and of a fuel hand-over.
local function come_alongside(target)
   local dist = ai.dist(target)
   if dist > ai.minbrakedist() + 10 then
      if ai.face(target, nil, true) < 10 then
         ai.accel()
      end
   elseif not ai.isstopped() then
      ai.brake()
   elseif dist > 10 then
      ai.face(target)
      ai.accel(0.3)
   end
end

-- Docks with a disabled ship and plunders it.
function __board(target)
   if target == nil or not target:exists() or not ai.canboard(target) then
      ai.poptask()
      return
   end
   ai.settarget(target)
   come_alongside(target)
   if ai.board() then
      ai.poptask()
   end
end

-- A jump within the system, away from trouble.
function localjump()
   ai.localjump()
   ai.poptask()
end

-- Orders not flown by these profiles yet (gathering): given up at once, so a
-- script's order list goes on.
function gather()
   ai.poptask()
end

-- A fuel transfer the player accepted over the comm: come alongside, then
-- dock for the hand-over. A target that is gone ends the errand.
function refuel(target)
   if target == nil or not target:exists() then
      ai.poptask()
      return
   end
   ai.settarget(target)
   if ai.refuel() then
      ai.poptask()
      return
   end
   come_alongside(target)
end
