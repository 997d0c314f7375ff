-- No create, and a spawn whose timer is not a number.
function spawn(used, max)
   return "soon"
end
