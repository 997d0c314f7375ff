-- Deep space far from any star: the distant galaxy and the bright stars over
-- the star field, as in a system whose sun burnt out long ago.
local sky = require "bkg/lib/sky"

function background ()
   local r = sky.rng()
   sky.galaxy( r )
   sky.stars( r, math.floor( r( 70, 95 ) ) )
   sky.farGalaxy( r )
end
