--[[
   The default flight HUD of Corvane.

   A bottom strip holds, left to right, the ship's status (bars), the active
   weapon set, the radar, the target panel and the hold; a navigation panel
   sits in the top-right corner with the system, the date and the targets.
   The update_* callbacks refresh the caches below, so render only draws.

   Only functions and constants at top level: the engine's libraries arrive
   after this chunk has run.
--]]

local BAR_H     = 150    -- height of the bottom strip
local NAV_W     = 310    -- navigation panel
local NAV_H     = 112
local RADAR_R   = 66
local PAD       = 10

-- Caches, filled in create and by the update callbacks.
local L = {}          -- layout (panels in screen pixels)
local C = {}          -- colours
local ship = {}       -- the player's ship
local tgt = nil       -- the target panel's data, nil without a target
local nav = {}        -- navigation panel
local hold = {}       -- cargo panel
local hold_stale = true -- the hold changed since the panel last read it
local sys = {}        -- system name and date
local cool = nil      -- cooldown: fraction and seconds left
local hover = nil     -- panel under the pointer

local function rect(x, y, w, h) return { x = x, y = y, w = w, h = h } end

local function inside(r, x, y)
   return x >= r.x and x <= r.x + r.w and y >= r.y and y <= r.y + r.h
end

local function fmt_int(n)
   local s = tostring(math.floor(n + 0.5))
   local k
   repeat s, k = s:gsub("^(-?%d+)(%d%d%d)", "%1,%2") until k == 0
   return s
end

-- A labelled bar: label left, value text right, filled to frac (0..1).
local function bar(x, y, w, label, frac, text, col)
   frac = math.max(0, math.min(1, frac or 0))
   gfx.print(true, label, x, y + 2, C.label)
   local bx = x + 58
   local bw = w - 58
   gfx.renderRect(bx, y, bw, 12, C.barBack)
   if frac > 0 then gfx.renderRect(bx, y, bw * frac, 12, col) end
   gfx.renderRect(bx, y, bw, 12, C.frame, true)
   gfx.print(true, text, bx, y + 1, C.text, bw - 4, true)
end

-- A panel: a dark body with a lit rim, brighter while the pointer is over it.
local function panel(r, key, title)
   gfx.renderRect(r.x, r.y, r.w, r.h, C.panel)
   gfx.renderRect(r.x, r.y, r.w, r.h, (hover == key) and C.rimHover or C.rim, true)
   if title then
      gfx.renderRect(r.x + 1, r.y + r.h - 17, r.w - 2, 16, C.titleBack)
      gfx.print(true, title, r.x + 6, r.y + r.h - 14, C.title)
   end
end

-- A ship's colour: hostile when it is hostile to the player (an enemy faction's
-- ship that was not bribed, or any ship the player made an enemy of), else the
-- player's standing towards its faction.
local function relation_colour(p)
   if p:hostile() then return C.hostile end
   local f = p:faction()
   if f == nil then return C.neutral end
   if f == faction.get("Player") then return C.friend end
   if f:playerStanding() >= 30 then return C.friend end
   return C.neutral
end

local function pp()
   return player.pilot()
end

--[[ Cache refreshers ]]
local function refresh_ship()
   local p = pp()
   ship.name = player.ship() or ""
   ship.class = p:ship():name()
   ship.set = p:activeWeapset()
   ship.weapons = {}
   ship.setname = nil
   if p.weapset ~= nil then
      local ok, label, list = pcall(p.weapset, p, true)
      if ok then
         ship.setname = label
         ship.weapons = list or {}
      end
   end
end

local function refresh_target()
   local p = pp()
   local t = p:target()
   if t == nil or not t:exists() then
      tgt = nil
      return
   end
   tgt = {
      p = t,
      name = t:name(),
      class = t:ship():class(),
      faction = t:faction() and t:faction():name() or "",
   }
end

local function refresh_nav()
   local p = pp()
   local planet, jumpsys = p:nav()
   nav.planet = nil
   nav.jump = nil
   if planet ~= nil then
      nav.planet = planet:name()
      local land = planet:canLand()
      local services = planet:services() or {}
      if services.land == nil and not land then
         nav.landing = _("cannot land")
         nav.landcol = C.inert
      elseif land then
         nav.landing = _("landing allowed")
         nav.landcol = C.friend
      else
         nav.landing = _("landing denied")
         nav.landcol = C.hostile
      end
   end
   if jumpsys ~= nil then
      nav.jump = jumpsys:name()
   end
end

local function refresh_cargo()
   local p = pp()
   local list = p:cargoList() or {}
   local used = 0
   hold.goods = {}
   for _k, c in ipairs(list) do
      used = used + c.q
      hold.goods[#hold.goods + 1] = c
   end
   table.sort(hold.goods, function(a, b) return a.q > b.q end)
   hold.used = used
   hold.free = p:cargoFree()
   hold_stale = false
end

local function refresh_system()
   local s = system.cur()
   sys.name = s and s:name() or ""
end

--[[ Engine callbacks ]]
function create()
   local W, H = gfx.dim()
   C = {
      panel     = colour.new(0.05, 0.07, 0.10, 0.86),
      titleBack = colour.new(0.10, 0.16, 0.22, 0.95),
      rim       = colour.new(0.25, 0.45, 0.55, 0.9),
      rimHover  = colour.new(0.55, 0.85, 0.95, 1.0),
      title     = colour.new(0.70, 0.90, 1.00, 1.0),
      label     = colour.new(0.60, 0.70, 0.78, 1.0),
      text      = colour.new(0.95, 0.97, 1.00, 1.0),
      frame     = colour.new(0.35, 0.45, 0.50, 0.9),
      barBack   = colour.new(0.12, 0.14, 0.17, 0.9),
      shield    = colour.new(0.25, 0.55, 0.95, 0.9),
      armour    = colour.new(0.75, 0.65, 0.45, 0.9),
      energy    = colour.new(0.35, 0.85, 0.45, 0.9),
      fuel      = colour.new(0.85, 0.55, 0.20, 0.9),
      speed     = colour.new(0.55, 0.60, 0.85, 0.9),
      heat      = colour.new(0.90, 0.30, 0.20, 0.9),
      ready     = colour.new(0.40, 0.80, 0.90, 0.9),
      cool      = colour.new(0.60, 0.75, 0.95, 0.9),
      friend    = colour.new(0.30, 0.85, 0.35, 1.0),
      neutral   = colour.new(0.90, 0.85, 0.30, 1.0),
      hostile   = colour.new(0.95, 0.30, 0.25, 1.0),
      inert     = colour.new(0.60, 0.60, 0.60, 1.0),
      radarBack = colour.new(0.02, 0.05, 0.08, 0.9),
      radarRim  = colour.new(0.30, 0.60, 0.70, 0.9),
   }

   -- Layout: the bottom strip, the radar in its middle, the navigation panel top right.
   -- On a narrow screen the status panel gives up some of its width, which its
   -- bars can spare, so that the weapons panel keeps room for its rows.
   local cx = math.floor(W / 2)
   local sw = math.max(240, math.min(300, math.floor(W * 0.235)))
   L.status  = rect(0, 0, sw, BAR_H)
   L.weapons = rect(sw, 0, cx - RADAR_R - PAD - sw, BAR_H)
   L.radar   = { x = cx, y = math.floor(BAR_H / 2) }
   L.target  = rect(cx + RADAR_R + PAD, 0, math.floor((W - cx - RADAR_R - PAD) * 0.6), BAR_H)
   L.cargo   = rect(L.target.x + L.target.w, 0, W - L.target.x - L.target.w, BAR_H)
   L.nav     = rect(W - NAV_W, H - NAV_H, NAV_W, NAV_H)
   L.menu    = rect(8, H - 30, 64, 22)
   L.strip   = rect(0, 0, W, BAR_H)

   -- The game view lies above the strip; texts placed from it.
   gui.viewport(0, BAR_H, W, H - BAR_H)
   gui.fpsPos(84, H - BAR_H - 26)
   gui.osdInit(30, H - 44, 230, 300)
   gui.mesgInit(math.min(W - 2 * NAV_W, 640), 20, BAR_H + 12, 5)
   gui.omsgInit(math.floor(W * 0.6), cx, math.floor((H - BAR_H) * 0.7))
   gui.radarInit(true, RADAR_R)
   -- The overlay map lies in the game view, which already ends above the
   -- strip: only the navigation box at the top is kept clear.
   gui.setMapOverlayBounds(NAV_H, 0, 0, 0)
   gui.mouseClickEnable(true)
   gui.mouseMoveEnable(true)

   refresh_ship()
   refresh_target()
   refresh_nav()
   refresh_cargo()
   refresh_system()
end

function update_ship() refresh_ship() end
function update_target() refresh_target() end
function update_nav() refresh_nav() end
-- The engine tells of every change of the hold (a mission may add thousands of
-- cargos in one call): the panel reads the hold once, when it is next drawn.
function update_cargo() hold_stale = true end
function update_system() refresh_system(); refresh_nav() end
function update_faction()
   refresh_nav()
end

local function render_status(p)
   local r = L.status
   panel(r, "status", ship.name .. "  ·  " .. ship.class)
   local x, w = r.x + PAD, r.w - 2 * PAD
   local y = r.y + r.h - 36
   local armour, shield, stress = p:health()
   local energy = p:energy()
   local fuel, per = player.fuel()
   local jumps = player.jumps() or 0
   local speed = p:vel():mod()
   local temp = p:temp()

   bar(x, y, w, _("Shield"), shield / 100, string.format("%.0f%%", shield), C.shield); y = y - 18
   local atext = string.format("%.0f%%", armour)
   if stress and stress > 0 then atext = atext .. string.format("  (%.0f%% stress)", stress) end
   bar(x, y, w, _("Armour"), armour / 100, atext, C.armour); y = y - 18
   bar(x, y, w, _("Energy"), energy / 100, string.format("%.0f%%", energy), C.energy); y = y - 18
   local fmax = math.max(fuel or 0, (per or 0) * math.max(jumps, 1), 1)
   -- The speed bar is full at the speed the ship really reaches (its drift
   -- beyond the rated speed included), never past it.
   local smax = 400
   if p.stats ~= nil then
      local ok, st = pcall(p.stats, p)
      if ok and st and st.fuel_max then fmax = math.max(st.fuel_max, 1) end
      if ok and st and st.speed_max then smax = math.max(st.speed_max, 1) end
   end
   bar(x, y, w, _("Fuel"), (fuel or 0) / fmax,
       string.format(n_("%.0f (%d jump)", "%.0f (%d jumps)", jumps), fuel or 0, jumps), C.fuel); y = y - 18
   bar(x, y, w, _("Speed"), math.min(speed / smax, 1), string.format("%.0f", speed), C.speed); y = y - 18
   -- Heat: 250 K is a cold hull, 1100 K the point where systems fail.
   bar(x, y, w, _("Heat"), (temp - 250) / 850, string.format("%.0f K", temp), C.heat)
end

-- The weapon rows: identical outfits of one firing group share a row with
-- their count, their ammunition (or fighters) summed, the least-ready one's
-- cooldown and the best lock, so that a ship's every mount shows in the panel.
local function weapon_rows(list)
   local rows, by_key = {}, {}
   for _k, wpn in ipairs(list) do
      local key = wpn.name .. "\0" .. tostring(wpn.level)
      local row = by_key[key]
      if row == nil then
         row = { name = wpn.name, level = wpn.level, n = 0, cooldown = 1 }
         by_key[key] = row
         rows[#rows + 1] = row
      end
      row.n = row.n + 1
      row.cooldown = math.min(row.cooldown, wpn.cooldown or 1)
      if wpn.left ~= nil then
         row.left = (row.left or 0) + wpn.left
         row.max_ammo = (row.max_ammo or 0) + (wpn.max_ammo or wpn.left)
      end
      if wpn.lockon ~= nil then
         row.lockon = math.max(row.lockon or 0, wpn.lockon)
      end
   end
   return rows
end

-- A text's width in the small font.
local function width(text)
   return gfx.printDim(true, text)
end

local WPN_MARK = 8 -- the level mark left of a row's texts
local WPN_GAP = 10 -- between a row's name and its numbers
local WPN_COLGAP = 6 -- between columns

-- Places the weapon rows in `cols` columns of the area w wide with room for
-- `lines` lines per column: each row's name at the left and its numbers
-- (ammunition, lock) at the right of one line when both fit the column, else
-- the numbers on a line of their own below the name. Sets each row's col,
-- line (its first) and n (its lines, 1 or 2); returns the column width, the
-- width of the texts in it and the number of rows placed (in order, the first
-- ones), or nil when a column is narrower than `widest` (the widest name or
-- numbers text).
local function weapon_place(rows, w, cols, lines, widest)
   local cw = math.floor(w / cols)
   local tw = cw - ((cols > 1) and WPN_COLGAP or 0) - WPN_MARK
   if tw < widest then
      return nil
   end
   local col, used = 1, 0
   for i, row in ipairs(rows) do
      local n = 1
      if row.right and row.name_w + WPN_GAP + row.right_w > tw then
         n = 2
      end
      if used + n > lines then
         col, used = col + 1, 0
      end
      if col > cols or n > lines then
         return cw, tw, i - 1
      end
      row.col, row.line, row.n = col, used, n
      used = used + n
   end
   return cw, tw, #rows
end

local function render_weapons(p)
   local r = L.weapons
   local title = ship.setname or string.format(_("Weapon set %d"), ship.set or 1)
   panel(r, "weapons", title)
   local x = r.x + PAD
   local w = r.w - 2 * PAD
   local fh = gfx.fontSize(true)
   local line = fh + 3 -- a line of text and the cooldown bar under it

   -- The credits line at the bottom, the missile locks at its right. When both
   -- do not fit one line the amount goes without its label (its sign tells
   -- what it is), and when even that is too long the locks take the line above.
   local credits, amount = player.credits(2)
   amount = amount or fmt_int(credits or 0)
   local ctext = string.format(_("Credits: %s"), amount)
   local bottom = r.y + 8 + line
   local locks = p:lockon()
   if locks and locks > 0 then
      local ltext = string.format(n_("%d missile lock", "%d missile locks", locks), locks)
      local lw = width(ltext)
      local ly = r.y + 6
      if width(ctext) + WPN_GAP + lw > w then
         ctext = amount
      end
      if width(ctext) + WPN_GAP + lw > w then
         ly = bottom
         bottom = bottom + line
      end
      gfx.print(true, ltext, x + w - lw, ly, C.hostile)
   end
   gfx.print(true, ctext, x, r.y + 6, C.text)

   -- Rows run from below the title down to above the credits line: they close
   -- up to fit (never tighter than a line) and fill more columns when even
   -- that is not enough.
   local top = r.y + r.h - 27 - fh
   if #ship.weapons == 0 then
      gfx.print(true, string.format(_("Active set: %d"), p:activeWeapset()), x, top, C.label)
      return
   end
   local rows = weapon_rows(ship.weapons)
   local widest = 0
   for _k, wpn in ipairs(rows) do
      wpn.name = _(wpn.name)
      if wpn.n > 1 then
         wpn.name = string.format(_("%d × %s"), wpn.n, wpn.name)
      end
      wpn.right = nil
      if wpn.left ~= nil then
         wpn.right = string.format("%d/%d", wpn.left, wpn.max_ammo)
      end
      if wpn.lockon ~= nil then
         wpn.right = (wpn.right and (wpn.right .. " ") or "") .. string.format(_("lock %.0f%%"), 100 * wpn.lockon)
      end
      wpn.name_w = width(wpn.name)
      wpn.right_w = wpn.right and width(wpn.right) or 0
      widest = math.max(widest, wpn.name_w, wpn.right_w)
   end
   local lines = math.floor((top - bottom) / line) + 1
   -- The fewest columns that hold every row whole; when none does, one column
   -- with the rows that fit and a last line that tells how many more there are.
   local cw, tw, placed
   for cols = 1, #rows do
      cw, tw, placed = weapon_place(rows, w, cols, lines, widest)
      if cw == nil or placed == #rows then
         break
      end
   end
   local more = nil
   if cw == nil or placed < #rows then
      cw, tw, placed = weapon_place(rows, w, 1, lines - 1, 0)
      more = #rows - placed
   end
   local used = more and 1 or 0
   for i = 1, placed do
      used = math.max(used, rows[i].line + rows[i].n + (more and 1 or 0))
   end
   local step = math.max(16, line)
   if used > 1 then
      step = math.min(step, math.floor((top - bottom) / (used - 1)))
   end
   for i = 1, placed do
      local wpn = rows[i]
      local cx = x + (wpn.col - 1) * cw
      local y = top - wpn.line * step
      local frac = wpn.cooldown
      local col = (frac >= 1) and C.ready or C.cool
      gfx.renderRect(cx, y - 2, 4, 12, (wpn.level == 1) and C.friend or ((wpn.level == 2) and C.neutral or C.inert))
      gfx.print(true, wpn.name, cx + WPN_MARK, y, col)
      local last = y - (wpn.n - 1) * step
      if wpn.right then
         gfx.print(true, wpn.right, cx + WPN_MARK + tw - wpn.right_w, last, C.text)
      end
      gfx.renderRect(cx + WPN_MARK, last - 4, tw * math.max(0, math.min(1, frac)), 1, col)
   end
   if more then
      gfx.print(true, string.format(n_("and %d more", "and %d more", more), more), x + WPN_MARK,
                top - (used - 1) * step, C.label)
   end
end

local function render_radar()
   local r = L.radar
   gfx.renderCircle(r.x, r.y, RADAR_R + 4, C.radarBack)
   gui.radarRender(r.x, r.y)
   gfx.renderCircle(r.x, r.y, RADAR_R + 4, C.radarRim, true)
   gfx.renderCircle(r.x, r.y, RADAR_R * 0.5, C.frame, true)
end

local function render_target(p)
   local r = L.target
   panel(r, "target", _("Target"))
   local x, y = r.x + PAD, r.y + r.h - 38
   local w = r.w - 2 * PAD
   if tgt == nil or not tgt.p:exists() then
      gfx.print(true, _("No target"), x, y, C.inert)
      return
   end
   local t = tgt.p
   -- Asked each frame: a bribe or an attack changes it without a GUI event.
   gfx.print(false, tgt.name, x, y - 2, relation_colour(t), w)
   y = y - 20
   gfx.print(true, string.format("%s  ·  %s", _(tgt.class), tgt.faction), x, y, C.label, w)
   y = y - 20
   local armour, shield, _s, disabled = t:health()
   bar(x, y, w, _("Shield"), shield / 100, string.format("%.0f%%", shield), C.shield); y = y - 18
   bar(x, y, w, _("Armour"), armour / 100, string.format("%.0f%%", armour), C.armour); y = y - 20
   local dist = p:pos():dist(t:pos())
   local state = disabled and _("Disabled") or _("Active")
   gfx.print(true, string.format(_("Distance: %s"), fmt_int(dist)), x, y, C.text)
   gfx.print(true, state, x + w - 90, y, disabled and C.inert or C.friend, 90)
end

local function render_cargo()
   if hold_stale then
      refresh_cargo()
   end
   local r = L.cargo
   panel(r, "cargo", _("Hold"))
   local x, y = r.x + PAD, r.y + r.h - 38
   local w = r.w - 2 * PAD
   gfx.print(true, string.format(_("%d kt used, %d kt free"), hold.used or 0, hold.free or 0), x, y, C.text, w)
   y = y - 18
   for i, c in ipairs(hold.goods or {}) do
      if i > 5 or y < r.y + 6 then break end
      gfx.print(true, string.format(_("%s  %d kt"), c.name, c.q), x, y, C.label, w)
      y = y - 16
   end
end

local function render_nav()
   local r = L.nav
   panel(r, "nav", sys.name)
   local x, y = r.x + PAD, r.y + r.h - 36
   local w = r.w - 2 * PAD
   gfx.print(true, time.get():str(), x, y, C.label, w)
   y = y - 18
   if nav.planet then
      gfx.print(true, string.format(_("Land: %s"), nav.planet), x, y, C.text, w - 120)
      gfx.print(true, nav.landing, x + w - 118, y, nav.landcol, 118)
   else
      gfx.print(true, _("Land: none"), x, y, C.inert, w)
   end
   y = y - 18
   if nav.jump then
      local jumps = player.jumps() or 0
      gfx.print(true, string.format(_("Jump: %s"), nav.jump), x, y, C.text, w - 120)
      gfx.print(true, string.format(n_("%d jump left", "%d jumps left", jumps), jumps),
                x + w - 118, y, (jumps > 0) and C.friend or C.hostile, 118)
   else
      gfx.print(true, _("Jump: none"), x, y, C.inert, w)
   end
   y = y - 18
   local mode = {}
   if player.autonav() then mode[#mode + 1] = _("Autonav") end
   local tc = player.dt_mod()
   if tc > 1.01 then mode[#mode + 1] = string.format(_("Time ×%.1f"), tc) end
   if #mode > 0 then gfx.print(true, table.concat(mode, "  ·  "), x, y, C.neutral, w) end
end

local function render_menu()
   local r = L.menu
   gfx.renderRect(r.x, r.y, r.w, r.h, C.panel)
   gfx.renderRect(r.x, r.y, r.w, r.h, (hover == "menu") and C.rimHover or C.rim, true)
   gfx.print(true, _("Menu"), r.x, r.y + 6, C.title, r.w, true)
end

function render(dt, dt_mod)
   local p = pp()
   if p == nil or not p:exists() then return end
   gfx.renderRect(L.strip.x, L.strip.y, L.strip.w, L.strip.h, C.panel)
   render_status(p)
   render_weapons(p)
   render_radar()
   render_target(p)
   render_cargo()
   render_nav()
   render_menu()
end

function render_cooldown(frac, seconds)
   local W, H = gfx.dim()
   local w, h = 320, 16
   local x, y = math.floor((W - w) / 2), math.floor(BAR_H + (H - BAR_H) * 0.3)
   gfx.renderRect(x - 4, y - 20, w + 8, h + 26, C.panel)
   gfx.renderRect(x, y, w, h, C.barBack)
   gfx.renderRect(x, y, w * math.max(0, math.min(1, frac)), h, C.cool)
   gfx.renderRect(x, y, w, h, C.frame, true)
   gfx.print(true, string.format(_("Cooling down: %.1f s"), seconds), x, y - 16, C.text, w, true)
   cool = frac
end

function end_cooldown()
   cool = nil
end

-- Mouse positions come relative to the game view's corner: back to the screen.
local function to_screen(x, y)
   return x, y + BAR_H
end

local function panel_at(x, y)
   for _k, key in ipairs({ "menu", "status", "weapons", "target", "cargo", "nav" }) do
      if inside(L[key], x, y) then return key end
   end
   return nil
end

function mouse_move(x, y)
   hover = panel_at(to_screen(x, y))
end

local computer_tab = { status = "ship", weapons = "weapons", cargo = "cargo" }

function mouse_click(button, x, y, pressed)
   if button ~= 2 then return false end  -- the left button only
   local key = panel_at(to_screen(x, y))
   if key == "menu" then
      if pressed then gui.menuSmall() end
      return true
   end
   local tab = computer_tab[key]
   if tab ~= nil then
      if pressed then gui.menuInfo(tab) end
      return true
   end
   return false
end
