--[[
   "Slim", the plain flight HUD of Corvane, for pilots who want the sky.

   No panels: a column of thin bars in the lower-left corner (shield, armour,
   energy, fuel), the radar in the lower-right corner with the target's name
   and health above it, and one line of navigation along the top edge. The
   game view covers the whole screen.

   Only functions and constants at top level: the engine's libraries arrive
   after this chunk has run.
--]]

local RADAR_R = 56
local PAD     = 14
local BAR_W   = 180

local C = {}
local ship = {}
local tgt = nil
local nav = {}
local sysname = ""

local function pp()
   return player.pilot()
end

-- A thin bar with its label above it.
local function bar(x, y, label, frac, text, col)
   frac = math.max(0, math.min(1, frac or 0))
   gfx.print(true, label, x, y + 6, C.label)
   gfx.print(true, text, x + 64, y + 6, C.text, BAR_W - 64)
   gfx.renderRect(x, y, BAR_W, 3, C.back)
   if frac > 0 then gfx.renderRect(x, y, BAR_W * frac, 3, col) end
end

local function refresh_ship()
   local p = pp()
   ship.name = player.ship() or ""
   ship.set = p:activeWeapset()
end

local function refresh_target()
   local t = pp():target()
   if t == nil or not t:exists() then
      tgt = nil
      return
   end
   tgt = { p = t, name = t:name() }
end

local function refresh_nav()
   local planet, jumpsys = pp():nav()
   nav.planet = planet and planet:name() or nil
   nav.jump = jumpsys and jumpsys:name() or nil
end

local function refresh_system()
   local s = system.cur()
   sysname = s and s:name() or ""
end

--[[ Engine callbacks ]]
function create()
   local W, H = gfx.dim()
   C = {
      label  = colour.new(0.62, 0.70, 0.74, 0.9),
      text   = colour.new(0.92, 0.95, 0.97, 1.0),
      back   = colour.new(0.20, 0.22, 0.25, 0.7),
      shield = colour.new(0.35, 0.62, 0.98, 0.95),
      armour = colour.new(0.82, 0.72, 0.50, 0.95),
      energy = colour.new(0.40, 0.88, 0.52, 0.95),
      fuel   = colour.new(0.90, 0.60, 0.25, 0.95),
      rim    = colour.new(0.40, 0.55, 0.60, 0.6),
      inert  = colour.new(0.55, 0.55, 0.55, 0.9),
   }
   gui.viewport(0, 0, W, H)
   gui.fpsPos(PAD, H - 58)
   gui.osdInit(PAD, H - 80, 230, 260)
   gui.mesgInit(math.min(W - 2 * (BAR_W + 2 * PAD), 620), BAR_W + 2 * PAD, PAD, 4)
   gui.omsgInit(math.floor(W * 0.6), math.floor(W / 2), math.floor(H * 0.7))
   gui.radarInit(true, RADAR_R)
   gui.setMapOverlayBounds(44, 0, 0, 0)
   refresh_ship()
   refresh_target()
   refresh_nav()
   refresh_system()
end

function update_ship() refresh_ship() end
function update_target() refresh_target() end
function update_nav() refresh_nav() end
function update_cargo() end
function update_system() refresh_system(); refresh_nav() end
function update_faction() end

function render(dt, dt_mod)
   local p = pp()
   if p == nil or not p:exists() then return end
   local W, H = gfx.dim()

   -- Bars, bottom up.
   local armour, shield = p:health()
   local energy = p:energy()
   local fuel = player.fuel() or 0
   local jumps = player.jumps() or 0
   local x, y = PAD, PAD
   bar(x, y, _("Fuel"), jumps > 0 and 1 or 0,
       string.format(n_("%.0f (%d jump)", "%.0f (%d jumps)", jumps), fuel, jumps), C.fuel); y = y + 26
   bar(x, y, _("Energy"), energy / 100, string.format("%.0f%%", energy), C.energy); y = y + 26
   bar(x, y, _("Armour"), armour / 100, string.format("%.0f%%", armour), C.armour); y = y + 26
   bar(x, y, _("Shield"), shield / 100, string.format("%.0f%%", shield), C.shield); y = y + 26
   gfx.print(true, string.format(_("%s  ·  set %d"), ship.name or "", p:activeWeapset()), x, y + 4, C.text)

   -- Radar and target.
   local rx, ry = W - RADAR_R - PAD, RADAR_R + PAD
   gui.radarRender(rx, ry)
   gfx.renderCircle(rx, ry, RADAR_R + 2, C.rim, true)
   if tgt ~= nil and tgt.p:exists() then
      local ta, ts = tgt.p:health()
      gfx.print(true, tgt.name, rx - RADAR_R - 60, ry + RADAR_R + 24, C.text, 2 * RADAR_R + 60, true)
      gfx.print(true, string.format(_("shield %.0f%%  armour %.0f%%"), ts, ta),
                rx - RADAR_R - 60, ry + RADAR_R + 8, C.label, 2 * RADAR_R + 60, true)
   end

   -- Navigation along the top.
   local line = sysname
   if nav.planet then line = line .. "  ·  " .. string.format(_("Land: %s"), nav.planet) end
   if nav.jump then line = line .. "  ·  " .. string.format(_("Jump: %s"), nav.jump) end
   gfx.print(true, line, PAD, H - 20, C.text, W - 2 * PAD)
   gfx.print(true, time.get():str(), PAD, H - 38, C.label, W - 2 * PAD)
end

function render_cooldown(frac, seconds)
   local W, H = gfx.dim()
   gfx.print(true, string.format(_("Cooling down: %.1f s"), seconds), 0, math.floor(H * 0.3), C.text, W, true)
end

function end_cooldown() end
