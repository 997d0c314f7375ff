-- Default background: a far galaxy, the system's star and bright stars of
-- several sizes and colours over the star field. The choices follow the
-- system's name (bkg/lib/sky.lua), so each system keeps a sky of its own.
local sky = require "bkg/lib/sky"

function background ()
   local r = sky.rng()
   sky.galaxy( r )
   sky.sun( r )
   sky.stars( r, math.floor( r( 55, 80 ) ) )
   sky.farGalaxy( r )
end
