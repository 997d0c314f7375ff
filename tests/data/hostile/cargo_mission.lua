-- Loads the hold with what it is asked to; a refusal is recorded.
function create()
   misn.accept()
end
function load(quantity)
   local ok, err = pcall(misn.cargoAdd, "Ore", quantity)
   record(ok and "added" or tostring(err))
end
