-- Deep space far from any star: only the distant galaxy over the star field,
-- as in a system whose sun burnt out long ago.

function background ()
   local galaxy = tex.open( "gfx/bkg/galaxy.png" )
   if galaxy then
      local r = rnd.rnd()
      bkg.image( galaxy, 2000 * (r - 0.5), 1200 * (rnd.rnd() - 0.5), 0.02, 1.8 + r )
   end
end
