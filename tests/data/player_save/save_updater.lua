-- Updater of the saved-player tests: one answer of each kind.
local outfit_lib, ship_lib = outfit, ship

function outfit( name )
   if name == "Old Ember" then return "Ember Cannon" end
   if name == "Misnamed" then return "No Such Outfit" end
   if name == "Object Form" then return outfit_lib.get("Surge Afterburner") end
   if name == "Thousand" then return 1000 end
   if name == "Half" then return 2.5 end
   if name == "Broken" then error("broken row") end
   return {}
end

function ship( name )
   if name == "Old Dart" then return "Dart" end
   if name == "Object Ship" then return ship_lib.get("Kestrel") end
   if name == "Retired Hull" then return 5000 end
   return {}
end
