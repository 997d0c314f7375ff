function background ()
   bkg.image( tex.open( "gfx/bkg/far.png" ), 0, 0, 0.02, 1 )
end
