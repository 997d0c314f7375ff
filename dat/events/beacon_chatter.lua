--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Beacon Chatter">
 <trigger>enter</trigger>
 <chance>8</chance>
 <notes>Now and then, on entering a system, the ship's receiver picks up a few lines
 of traffic on the relay band. Flavour only; never saved.</notes>
</event>
--]]

local delay = 6   -- game seconds before the first line
local spacing = 5 -- game seconds between lines

-- Each exchange is a few lines heard in order.
local exchanges = {
   {
      _("#nRelay band:#0 ...beacon four-one, you are reading two seconds slow, over."),
      _("#nRelay band:#0 Copy, adjusting. Blame the squall."),
      _("#nRelay band:#0 Everyone blames the squall."),
   },
   {
      _("#nRelay band:#0 Freighter Tallow Moon to any Guild hauler, we have twelve tonnes of ice cores spare."),
      _("#nRelay band:#0 Tallow Moon, what are you asking?"),
      _("#nRelay band:#0 More than you have, friend."),
   },
   {
      _("#nRelay band:#0 This is an automated notice of the Lantern Line. All beacons of this system are lit."),
   },
   {
      _("#nRelay band:#0 Patrol to the Dart on my scope: you are clear, fly safe."),
      _("#nRelay band:#0 ...and keep clear of the southern lanes tonight."),
   },
}

function create()
   lines = exchanges[rnd.rnd(1, #exchanges)]
   line = 1
   hook.timer(delay, "speak")
   -- A jump out ends the exchange: the next system has traffic of its own.
   hook.jumpout("gone")
end

function speak()
   player.msg(lines[line])
   line = line + 1
   if line > #lines then
      evt.finish()
   end
   hook.timer(spacing, "speak")
end

function gone()
   evt.finish()
end
