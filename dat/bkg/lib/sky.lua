-- What the background scripts share: a random stream of the system's own, so
-- that every system keeps the same sky on each visit and differs from the
-- others, and the placing of galaxies, suns and bright stars.
--
-- The engine draws an image at its pixel size times its scale, shifted by
-- (position - camera) times its move. Positions here are given on screen, in
-- pixels from the view's centre when the camera is at the system's centre,
-- and turned into game units by dividing by the move. No picture is drawn
-- larger than its file (scales at most 1), so none is blurred by magnifying.
-- The first back image (the smallest move) is the system's picture in the
-- system map; the back images after it are its suns. Bright stars and small
-- far galaxies go into the front list, which the map does not count.

local sky = {}

local M = 2147483647

-- A Park-Miller stream: exact in doubles, the same on every platform.
local function stream( seed )
   local s = seed % M
   if s <= 0 then s = s + M - 1 end
   return function( a, b )
      s = (s * 16807) % M
      local r = s / M
      if a == nil then
         return r
      end
      return a + (b - a) * r
   end
end

-- The stream of the current system (its untranslated name), or a random one
-- when no system is current.
function sky.rng()
   local cur = system.cur()
   local h = 7
   local name = cur and cur:nameRaw() or nil
   if name == nil then
      h = math.floor( rnd.rnd() * (M - 2) ) + 1
   else
      for i = 1, #name do
         h = (h * 131 + name:byte(i)) % M
      end
   end
   local r = stream( h )
   r() r() r() r() -- the first draws of a fresh stream follow the seed too closely
   return r
end

function sky.pick( r, list )
   return list[ math.min( #list, math.floor( r() * #list ) + 1 ) ]
end

-- An image at screen offset (sx, sy) pixels for the move, never magnified.
function sky.place( t, sx, sy, move, scale, col, front )
   scale = math.min( scale, 1 )
   if col then
      return bkg.image( t, sx / move, sy / move, move, scale, col, front )
   end
   return bkg.image( t, sx / move, sy / move, move, scale, front )
end

sky.galaxies = {
   { "gfx/bkg/galaxy_spiral.png", 0.35, 0.6 },
   { "gfx/bkg/galaxy_tilted.png", 0.35, 0.6 },
   { "gfx/bkg/galaxy_edge.png", 0.35, 0.6 },
   { "gfx/bkg/galaxy_elliptical.png", 0.35, 0.55 },
}

-- The far galaxy, the system's picture: it barely follows the camera.
function sky.galaxy( r )
   local g = sky.pick( r, sky.galaxies )
   local t = tex.open( g[1] )
   local a = r( 0.75, 1 )
   local side = (r() < 0.5) and -1 or 1
   return sky.place( t, side * r( 150, 480 ), r( -300, 300 ), 0.006, r( g[2], g[3] ),
      colour.new( 1, 1, 1, a ) )
end

-- The system's own star, nearer than the galaxy.
function sky.sun( r, path, smin, smax )
   local t = tex.open( path or "gfx/bkg/star.png" )
   local sx, sy = r( -500, 500 ), r( -320, 320 )
   sky.place( t, sx, sy, 0.05, r( smin or 0.45, smax or 0.7 ) )
   return sx, sy
end

-- Star colours from hot to cool; the white and yellow ones are the common ones.
local tints = {
   { 0.7, 0.8, 1.0 }, { 0.85, 0.9, 1.0 }, { 1.0, 1.0, 1.0 }, { 1.0, 1.0, 1.0 },
   { 1.0, 0.95, 0.82 }, { 1.0, 0.9, 0.72 }, { 1.0, 0.78, 0.55 }, { 1.0, 0.62, 0.48 },
}

-- n bright stars of several sizes and colours, at slightly different depths,
-- spread wider than the screen so that the camera's travel across a system
-- does not empty the view.
function sky.stars( r, n )
   local t = tex.open( "gfx/bkg/star_point.png" )
   for i = 1, n do
      local c = sky.pick( r, tints )
      -- Most stars are small and faint; a few are large.
      local big = r() ^ 3
      local move = r( 0.012, 0.035 )
      sky.place( t, r( -1250, 1250 ), r( -850, 850 ), move, 0.35 + 0.65 * big,
         colour.new( c[1], c[2], c[3], 0.45 + 0.55 * r() ), true )
   end
end

-- Now and then one more far galaxy, small, among the stars.
function sky.farGalaxy( r )
   if r() < 0.5 then
      return
   end
   local g = sky.pick( r, sky.galaxies )
   sky.place( tex.open( g[1] ), r( -900, 900 ), r( -600, 600 ), 0.008, r( 0.12, 0.22 ),
      colour.new( 1, 1, 1, 0.8 ), true )
end

return sky
