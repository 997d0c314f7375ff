--[[
   Landing permission. The engine calls the function a planet names in its
   "land" service element ("land" when it names none) with the planet, and reads
   five results:
      1. whether the player may land;
      2. what the planet says;
      3. when refused: a number (the bribe price), or a text saying no bribe is
         possible, or nil; when allowed: an optional text;
      4. with a price: the bribe offer;
      5. with a price: what is said once the bribe is paid.
   The script runs read-only: it may look at the game, never change it.
--]]

local fmt = require "fmt"

-- Standing below which no amount of credits buys a landing.
local bribe_floor = -40

local function standing_of(p)
   local f = p:faction()
   if f == nil then
      return nil, 0
   end
   return f, f:playerStanding()
end

-- What a bribe costs: the worse the standing, the dearer.
local function bribe_price(p, standing)
   local pop_factor = 1
   local services = p:services()
   if services.shipyard then
      pop_factor = 2
   end
   return math.floor((2000 + 150 * (-standing)) * pop_factor / 100) * 100
end

local function offer_text(price)
   return string.format(_("\"Clearance can be arranged for %s. Transfer it and we never spoke.\""), fmt.credits(price))
end

-- The common rule: friends and neutrals land, the disliked pay, the hated are shot at.
function land(p)
   local f, standing = standing_of(p)
   if f == nil then
      return true, _("Docking clearance granted. Mind the traffic.")
   end
   if standing >= 0 then
      return true, string.format(_("Permission to land granted. Welcome to %s."), p:name())
   end
   if standing >= bribe_floor then
      local price = bribe_price(p, standing)
      return false, _("Landing request denied."), price, offer_text(price),
         _("\"Pad seven is clear. Be quick about it.\"")
   end
   return false, string.format(_("%s traffic control: you are not welcome here."), f:name()),
      _("\"We do not take money from people like you.\"")
end

-- A fortress of the fleet: clearance comes only with a good record, and
-- nobody on duty can be bought.
function land_military(p)
   local f, standing = standing_of(p)
   if f ~= nil and standing >= 20 then
      return true, _("Identity confirmed. Proceed to the inspection hangar.")
   end
   return false, _("Military installation. Civilian landing refused."),
      _("\"Try that again and you will be boarded.\"")
end

-- A pirate harbour: nobody lands for free but the crews' own. Everyone else pays
-- harbour dues, and only the truly hated are turned away.
function land_bribe(p)
   local f, standing = standing_of(p)
   -- The Reavers call a captain one of their own from a standing of 40.
   if f ~= nil and standing >= 40 then
      return true, _("\"Welcome back, crewmate. Berth's yours.\"")
   end
   if f ~= nil and standing < -80 then
      return false, _("\"Not for all the credits in the reach. Clear off.\""),
         _("\"Your money is as dead as you will be.\"")
   end
   local price = math.floor((3000 + 100 * math.max(-standing, 0)) / 100) * 100
   return false, _("\"Harbour dues first. Nobody docks at Cinderhold on credit.\""), price,
      string.format(_("\"%s and we forget your face.\""), fmt.credits(price)),
      _("\"Dues paid. Berth nine, and keep your guns cold.\"")
end
