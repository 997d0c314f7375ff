-- Test music script: records every situation it is asked about; "a" and "b"
-- start the fixture tracks, "short" the one shorter than a buffer.
chosen = {}
local tracks = { a = "long_a", b = "long_b", short = "short" }
function choose( situation )
   chosen[ #chosen + 1 ] = situation
   local t = tracks[ situation ]
   if t ~= nil then
      music.load( t )
      music.play()
   end
end
