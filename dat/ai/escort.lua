-- A fighter or hired escort: stays beside its leader and fights whoever
-- attacks it or its leader. It obeys the leader's orders, which arrive as
-- messages: "e_attack" (a target), "e_hold" (stay where you are), "e_return"
-- (come home; a carried fighter docks into its bay) and "e_clear" (forget the
-- order, follow again). Orders from any other sender are ignored.
require "ai/include/core"
require "ai/include/comm"

control_rate = 0.5
mem.radius = 200
mem.angle = 180
mem.attack_range = 500

-- mem.order: nil (following), "attack", "hold" or "return".

-- Each escort takes its own place in the formation, by the order it joined
-- its leader (not by pilot id, so the same fight flies the same way however
-- many pilots came before it).
function create()
   local leader = ai.pilot():leader()
   local n = (leader ~= nil) and #leader:followers() or 0
   mem.angle = 120 + (n * 47) % 120
end

-- A pilot value that still flies; anything else (a script may send any value)
-- is not.
local function live_pilot(v)
   if type(v) ~= "userdata" then
      return false
   end
   local ok, alive = pcall(pilot.exists, v)
   return ok and alive
end

local function carried()
   return ai.pilot():flags().carried
end

-- Drops every task, so the new order starts from a clean list.
local function clear_tasks()
   while ai.taskname() ~= nil do
      ai.poptask()
   end
end

local function obey(order, data, leader)
   if order == "e_attack" then
      if live_pilot(data) and data ~= ai.pilot() and data ~= leader then
         clear_tasks()
         mem.order = "attack"
         ai.pushtask("__attack", data)
      end
   elseif order == "e_hold" then
      clear_tasks()
      mem.order = "hold"
      mem.hold_pos = ai.pilot():pos()
      ai.pushtask("escort_hold")
   elseif order == "e_return" then
      clear_tasks()
      mem.order = "return"
      ai.pushtask("escort_return", leader)
   elseif order == "e_clear" then
      clear_tasks()
      mem.order = nil
   end
end

-- Reads the messages waiting since the last control step; the last order
-- counts.
local function read_orders(leader)
   local msgs = ai.messages()
   for _i, m in ipairs(msgs) do
      if type(m) == "table" and type(m[2]) == "string" and leader ~= nil and live_pilot(m[1]) and m[1] == leader then
         obey(m[2], m[3], leader)
      end
   end
end

function control()
   comm_refresh()
   local leader = ai.pilot():leader()
   if leader ~= nil and not leader:exists() then
      leader = nil
   end
   -- Orders die with the leader who gave them: nobody is left to clear them.
   if leader == nil then
      mem.order = nil
   end
   read_orders(leader)
   -- An escort with fighter bays of its own calls its wing home too.
   carrier_control()
   local task = ai.taskname()

   if mem.order == "attack" then
      if task == "__attack" then
         return
      end
      -- The target is gone: back to the leader's side.
      mem.order = nil
   elseif mem.order == "hold" then
      if task ~= "escort_hold" then
         ai.pushtask("escort_hold")
      end
      return
   elseif mem.order == "return" then
      if leader ~= nil then
         if task ~= "escort_return" then
            clear_tasks()
            ai.pushtask("escort_return", leader)
         end
         return
      end
      mem.order = nil
   end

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
      clear_tasks()
      ai.pushtask("follow_accurate", leader)
   end
end

-- Under a script's control the script's orders are the tasks: nothing is
-- added or dropped here, and the leader's orders meanwhile are let go.
function control_manual()
   ai.messages()
end

-- Holds the place the order found it at: flies back when pushed off it and
-- fires at an enemy in reach without leaving.
function escort_hold()
   local pos = mem.hold_pos
   if pos == nil then
      mem.hold_pos = ai.pilot():pos()
      pos = mem.hold_pos
   end
   local dist = ai.dist(pos)
   if dist > 60 then
      if ai.face(pos, nil, true) < 10 and dist > ai.minbrakedist() then
         ai.accel()
      elseif dist <= ai.minbrakedist() then
         ai.brake()
      end
      return
   end
   if not ai.isstopped() then
      ai.brake()
      return
   end
   local enemy = ai.getenemy()
   if enemy ~= nil and ai.dist(enemy) < (mem.attack_range or 500) then
      ai.settarget(enemy)
      if ai.aim(enemy) < 10 then
         ai.shoot()
      end
   end
end

-- Flies home to the leader. A carried fighter matches the carrier's course,
-- closes in and docks (it becomes a fighter in its bay again); any other
-- escort takes its place beside the leader and the order is done.
function escort_return(leader)
   if leader == nil or not leader:exists() then
      mem.order = nil
      ai.poptask()
      return
   end
   if not carried() then
      if ai.dist(leader) < (mem.radius or 200) * 1.5 then
         mem.order = nil
         ai.poptask()
         return
      end
      follow_accurate(leader)
      return
   end
   -- Aim at the carrier itself, velocity matched: the bay takes a fighter
   -- only when it is close and slow relative to the carrier.
   local goal = ai.follow_accurate(leader, 0, 0, 1, 2)
   local dist = ai.dist(leader)
   local dir = ai.face(goal)
   if dir < 10 and ai.dist(goal) > 10 then
      ai.accel()
   end
   if dist >= 300 then
      return
   end
   ai.dock(leader)
end

function attacked(attacker)
   -- Orders to hold or come home are kept under fire.
   if mem.order == "hold" or mem.order == "return" then
      return
   end
   if attacker:exists() and ai.taskname() ~= "__attack" then
      ai.pushtask("__attack", attacker)
   end
end

function distress(_distressed, attacker)
   attacked(attacker)
end
