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

-- mem.order: nil (following), "attack", "hold" or "return"; mem.order_sys:
-- the system it was given in.

-- Formation places: place k stands at 120 + (47 k mod 120) degrees from the
-- leader's heading, so the first places spread over the whole arc behind it
-- and no two of the first 120 meet.
local function place_angle(k)
   return 120 + (k * 47) % 120
end

-- Takes the lowest place that no other escort of the leader holds (the
-- followers flying this profile keep theirs in their own memory). A place
-- freed by a follower that left is taken by the next to join; the others keep
-- theirs, so the formation does not shuffle.
local function take_place(leader)
   local me = ai.pilot():id()
   local lid = leader:id()
   local taken = {}
   for _i, f in ipairs(leader:followers()) do
      local fid = f:id()
      local m = (fid ~= me) and __mem[fid] or nil
      if type(m) == "table" and m.place_leader == lid and type(m.place) == "number" then
         taken[m.place] = true
      end
   end
   local k = 0
   while taken[k] do
      k = k + 1
   end
   mem.place = k
   mem.place_leader = lid
   mem.angle = place_angle(k)
end

-- The place is chosen when the escort is made and again whenever its leader
-- changes (a script's setLeader, a fighter handed over).
local function keep_place(leader)
   if leader == nil then
      mem.place_leader = nil
   elseif mem.place_leader ~= leader:id() then
      take_place(leader)
   end
end

function create()
   keep_place(ai.pilot():leader())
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

local function set_order(order)
   mem.order = order
   mem.order_sys = (order ~= nil) and system.cur() or nil
end

local function obey(order, data, leader)
   if order == "e_attack" then
      if live_pilot(data) and data ~= ai.pilot() and data ~= leader then
         clear_tasks()
         set_order("attack")
         ai.pushtask("__attack", data)
      end
   elseif order == "e_hold" then
      clear_tasks()
      set_order("hold")
      mem.hold_pos = ai.pilot():pos()
      ai.pushtask("escort_hold")
   elseif order == "e_return" then
      clear_tasks()
      set_order("return")
      ai.pushtask("escort_return", leader)
   elseif order == "e_clear" then
      clear_tasks()
      set_order(nil)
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
   keep_place(leader)
   -- Orders die with the leader who gave them (nobody is left to clear them)
   -- and end at a jump: a place to hold, a target or a way home belongs to
   -- the system left behind, and the wing arrives and follows.
   if leader == nil or (mem.order ~= nil and mem.order_sys ~= system.cur()) then
      set_order(nil)
      mem.hold_pos = nil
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
      set_order(nil)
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
      set_order(nil)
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
      set_order(nil)
      ai.poptask()
      return
   end
   if not carried() then
      if ai.dist(leader) < (mem.radius or 200) * 1.5 then
         set_order(nil)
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
