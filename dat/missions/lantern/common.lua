-- Shared texts and formatting of the Lantern Line missions. Not a mission itself
-- (it has no header): the missions of the thread load it with
--    local lantern = require "missions.lantern.common"
local fmt = require "fmt"

local lantern = {}

-- The guild's name and the voice of its dispatch office, as the player sees them.
lantern.guild = _("The Lantern Line")
lantern.dispatch = _("Lantern Dispatch")
-- The keeper who gives the thread's last job.
lantern.keeper_oss = _("Keeper Maren Oss")

-- Script variables the thread's steps leave for the next ones.
lantern.var_intro_done = "lantern_intro_done"
lantern.var_sweeps = "lantern_sweeps"
-- Set when the bar's relay job is delivered: the thread's land event reads it.
lantern.var_relay_done = "lantern_relay_done"

-- How long a beacon or a survey origin rests after the guild has paid for its
-- log: a fresh log is worth nothing, so the Line does not ask for it again (and
-- landing and taking off in one system does not farm money).
lantern.cooldown = time.create(0, 20, 0)

-- The thread's ship log, addressed by this id string.
lantern.log_id = "lantern_line"

-- An amount of credits as the game writes them ("12.50 k¢", "500.00 ¢").
lantern.credits = fmt.credits

-- A reward line of the guild's missions.
function lantern.reward(amount)
   return string.format(_("%s, paid by %s on completion"), lantern.credits(amount), lantern.guild)
end

-- A dispatch line in the flight log, in the guild's colour.
function lantern.msg(text)
   player.msg("#y" .. lantern.dispatch .. ":#0 " .. text)
end

-- Counts the sweeps the player has flown for the guild so far.
function lantern.sweepsFlown()
   return var.peek(lantern.var_sweeps) or 0
end

-- Adds one line to the thread's ship log, opening the log on first use.
function lantern.log(text)
   shiplog.create(lantern.log_id, lantern.guild, false)
   shiplog.append(lantern.log_id, text)
end

return lantern
