function create(max)
   error("cannot create")
end
function spawn(used, max)
   error("cannot spawn")
end
function decrease(used, max, timer)
   return nil
end
