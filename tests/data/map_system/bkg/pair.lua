function background ()
   bkg.image( tex.open( "gfx/bkg/far.png" ), 0, 0, 0.02, 1 )
   bkg.image( tex.open( "gfx/bkg/sun.png" ), 100, 0, 0.05, 1 )
   bkg.image( tex.open( "gfx/bkg/dwarf.png" ), 200, 0, 0.05, 1 )
end
