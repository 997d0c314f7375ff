-- Default background: a far galaxy and a nearby star glow over the star field.
-- Positions are drawn at random so each system looks a little different.

function background ()
   local galaxy = tex.open( "gfx/bkg/galaxy.png" )
   local star   = tex.open( "gfx/bkg/star.png" )
   if galaxy then
      local r = rnd.rnd()
      bkg.image( galaxy, 2000 * (r - 0.5), 1200 * (rnd.rnd() - 0.5), 0.02, 1.5 + r )
   end
   if star then
      bkg.image( star, 4000 * (rnd.rnd() - 0.5), 4000 * (rnd.rnd() - 0.5), 0.05, 0.6 + 0.4 * rnd.rnd() )
   end
end
