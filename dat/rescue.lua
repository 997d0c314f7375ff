--[[
   The port authority's help for a pilot whose ship may not leave the pad.

   The engine calls rescue() every time a take-off is refused. It names what is
   wrong and offers what can be done here and now, one step at a time, until the
   ship is fit to fly or the pilot walks away: sell the cargo in the hold, take
   off an outfit that is not part of the ship's core (it goes to storage, not the
   scrapyard), or, for a pilot who cannot afford anything else, a plain hull from
   the authority's own stock so that nobody is ever stranded for good.
]]

local fmt = require "fmt"

local title = _("Port Authority")

-- What keeps the ship down, as the yard's inspector would put it.
local function inspection(pp)
   local lines = {}
   local stats = pp:stats()
   if stats.cpu < 0 then
      lines[#lines + 1] = _("the systems draw more CPU than the core can give")
   end
   if #lines == 0 then
      lines[#lines + 1] = _("the fitting fails the flight checks listed on your report")
   end
   return table.concat(lines, "; ")
end

-- Ordinary cargo (mission cargo belongs to someone else).
local function sellable(pp)
   local list = {}
   for _k, c in ipairs(pp:cargoList()) do
      if not c.m and c.q > 0 then
         list[#list + 1] = c
      end
   end
   return list
end

-- Mounted outfits outside the core slots, each named once.
local function removable(pp)
   local list, seen = {}, {}
   for _k, o in ipairs(pp:outfits()) do
      local _n, _s, _p, required = o:slot()
      if not required and not seen[o:nameRaw()] then
         seen[o:nameRaw()] = true
         list[#list + 1] = o
      end
   end
   return list
end

-- The cheapest hull anyone builds: the authority keeps a few for stranded pilots.
local function basicHull()
   local best, bestprice
   for _k, s in ipairs(ship.getAll()) do
      local price = s:price()
      if bestprice == nil or price < bestprice then
         best, bestprice = s, price
      end
   end
   return best, bestprice or 0
end

local function sellCargo(pp)
   local here = planet.cur()
   local total = 0
   for _k, c in ipairs(sellable(pp)) do
      local com = commodity.get(c.nameRaw)
      local ok, price = pcall(com.priceAt, com, here)
      if not ok or price == nil then
         price = com:price()
      end
      local q = pp:cargoRm(com, c.q)
      total = total + q * price
   end
   player.pay(total)
   tk.msg(title, string.format(_("The dock hands empty your hold. The buyer pays %s."), fmt.credits(total)))
end

local function removeOutfit(pp)
   local list = removable(pp)
   local names = {}
   for k, o in ipairs(list) do
      names[k] = o:name()
   end
   local idx = tk.list(title, _("Which outfit should the yard take off? It goes into your storage."),
      table.unpack(names))
   if idx == nil then
      return
   end
   local o = list[idx]
   if pp:outfitRm(o) > 0 then
      player.outfitAdd(o:nameRaw())
      tk.msg(title, string.format(_("The %s is unbolted and stored."), o:name()))
   end
end

local function giveHull()
   local s = basicHull()
   if s == nil then
      return
   end
   local name = player.addShip(s, _("Second Chance"), true)
   if name == nil then
      return
   end
   player.swapShip(name, false, false)
   tk.msg(title, string.format(_([[The duty officer signs a form without looking up. "Your old ship stays in the yard until you can pay to put it right. Take the %s, it is fuelled and cleared."]]), s:name()))
end

function rescue()
   while true do
      local pp = player.pilot()
      if pp:spaceworthy() then
         tk.msg(title, _("The inspector stamps your flight papers. You are cleared to take off."))
         return
      end
      local opts, acts = {}, {}
      if #sellable(pp) > 0 then
         opts[#opts + 1] = _("Sell the cargo in the hold")
         acts[#opts] = sellCargo
      end
      if #removable(pp) > 0 then
         opts[#opts + 1] = _("Take an outfit off the ship")
         acts[#opts] = removeOutfit
      end
      local _s, hullprice = basicHull()
      if player.credits() < hullprice and #sellable(pp) == 0 then
         opts[#opts + 1] = _("Ask for an authority hull")
         acts[#opts] = giveHull
      end
      opts[#opts + 1] = _("Stay docked for now")
      local msg = string.format(_("Your ship cannot be cleared for flight: %s. What do you want to do?"),
         inspection(pp))
      local idx = tk.choice(title, msg, table.unpack(opts))
      local act = idx and acts[idx]
      if act == nil then
         return
      end
      act(pp)
   end
end
