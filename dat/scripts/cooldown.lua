-- Cool-downs of the pack's repeatable jobs: a job just done somewhere is not
-- offered there again until a date. Load it with
--    local cooldown = require "cooldown"
--
-- Each cool-down is a script variable, so the saved game keeps it: its name is
-- the job's kind and the place ("lantern_sweep@Marrow"), its value the date it
-- ends, as a number (variables keep numbers, not dates). Dates are whole
-- thousandths of a second, exact in a Lua number for hundreds of thousands of
-- cycles.
local cooldown = {}

local function varName(kind, place)
   return kind .. "@" .. place
end

-- True when `place` is free for a job of `kind` again. `length` is that job's
-- cool-down: an end date further off than one whole cool-down (an altered saved
-- game, or a calendar moved back) or anything but a number counts as over, so
-- that a bad value never shuts a place for good. Ended cool-downs are dropped, so
-- the saved game carries only the ones still running.
function cooldown.ready(kind, place, length)
   local name = varName(kind, place)
   local ends = var.peek(name)
   if ends == nil then
      return true
   end
   local now = time.get():tonumber()
   if type(ends) ~= "number" or ends ~= ends or ends <= now or ends - now > length:tonumber() then
      var.pop(name)
      return true
   end
   return false
end

-- Starts the cool-down of `kind` at `place`: `length` from now.
function cooldown.start(kind, place, length)
   var.push(varName(kind, place), time.get():tonumber() + length:tonumber())
end

return cooldown
