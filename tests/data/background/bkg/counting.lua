-- Counts its render calls; renderfg fails every frame; no renderov.
bg_calls = 0
fg_calls = 0
function background ()
   local t = tex.open( "gfx/bkg/star.png" )
   bkg.image( t, 0, 0, 0.8, 1 )
   bkg.image( t, 0, 0, 0.2, 1 )
   bkg.image( t, 0, 0, 0.5, 1, true )
end
function renderbg( dt )
   bg_calls = bg_calls + 1
   last_dt = dt
end
function renderfg( dt )
   fg_calls = fg_calls + 1
   error( "fg broke" )
end
