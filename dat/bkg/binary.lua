-- A binary system: the far galaxy behind a bright primary and its smaller red
-- companion, which sits nearer the primary than chance would put it.

function background ()
   local galaxy = tex.open( "gfx/bkg/galaxy.png" )
   local star   = tex.open( "gfx/bkg/star.png" )
   local dwarf  = tex.open( "gfx/bkg/star_red.png" )
   if galaxy then
      local r = rnd.rnd()
      bkg.image( galaxy, 2000 * (r - 0.5), 1200 * (rnd.rnd() - 0.5), 0.02, 1.5 + r )
   end
   local x, y = 3000 * (rnd.rnd() - 0.5), 3000 * (rnd.rnd() - 0.5)
   if star then
      bkg.image( star, x, y, 0.05, 0.8 + 0.3 * rnd.rnd() )
   end
   if dwarf then
      local a = 2 * math.pi * rnd.rnd()
      bkg.image( dwarf, x + 600 * math.cos(a), y + 600 * math.sin(a), 0.05, 0.6 + 0.2 * rnd.rnd() )
   end
end
