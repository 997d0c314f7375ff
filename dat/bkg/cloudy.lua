-- A system wrapped in thin gas: tinted clouds at several depths, one of them
-- in front of the dust, over the default star field.

function background ()
   local cloud = tex.open( "gfx/bkg/cloud.png" )
   if not cloud then
      return
   end
   local tint = colour.new( 0.7, 0.55, 0.9, 0.8 )
   for i = 1, 4 do
      local move = 0.02 + 0.03 * i
      bkg.image( cloud, 3000 * (rnd.rnd() - 0.5), 3000 * (rnd.rnd() - 0.5), move, 2 + rnd.rnd(), tint )
   end
   bkg.image( cloud, 0, 0, 0.3, 4, colour.new( 0.6, 0.5, 0.8, 0.3 ), true )
end
