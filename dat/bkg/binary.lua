-- A binary system: the far galaxy behind a bright primary and its smaller red
-- companion, which sits nearer the primary than chance would put it.
local sky = require "bkg/lib/sky"

function background ()
   local r = sky.rng()
   sky.galaxy( r )
   local x, y = sky.sun( r, "gfx/bkg/star.png", 0.5, 0.7 )
   local a = 2 * math.pi * r()
   sky.place( tex.open( "gfx/bkg/star_red.png" ), x + 70 * math.cos(a), y + 70 * math.sin(a), 0.05, r( 0.6, 0.8 ) )
   sky.stars( r, math.floor( r( 55, 80 ) ) )
   sky.farGalaxy( r )
end
