--[[
Saved games name ships and outfits by name. When a ship or outfit of this data
pack is renamed or removed, old saves still name it, and the engine asks this
script about every name it no longer knows:

   outfit( name ) and ship( name ) return
      a string        the name it has now,
      a number        credits refunded per item (the item is dropped),
      nil             the item is dropped with a warning.

Whoever renames or removes a ship or outfit adds its row below (a test checks
that every name given here exists in the pack).
--]]

-- Outfits renamed while the pack took shape: old name = current name.
outfit_renames = {
   ["Ember Blaster"]          = "Ember Cannon",
   ["Sparrow Repeater"]       = "Sparrow Cannon",
   ["Glint Lance"]            = "Glint Ion Lance",
   ["Harrier Launcher"]       = "Harrier Missile Rack",
   ["Aegis Shield Projector"] = "Aegis Shield",
   ["Kindle Booster"]         = "Kindle Afterburner",
   ["Keelbeam Hull Frame"]    = "Keelbeam Frame",
   ["Galactic Survey Map"]    = "Galactic Chart",
   -- Shortened to show whole in the shops' cells.
   ["Local System Survey"]      = "System Survey",
   ["Meridian Lanes Chart"]     = "Meridian Chart",
   ["Galactic Survey Chart"]    = "Galactic Chart",
   ["Adaptive Hull Weave"]      = "Adaptive Weave",
   ["Reinforced Bulkheads"]     = "Heavy Bulkheads",
   ["Aegis Shield Generator"]   = "Aegis Shield",
   ["Overcharge Capacitor"]     = "Overcharge Cell",
   ["Shield Capacitor Array"]   = "Capacitor Array",
   ["Torchline Afterburner"]    = "Torch Afterburner",
   ["Wideband Sensor Suite"]    = "Wideband Sensors",
   ["Cinder Plasma Driver"]     = "Cinder Driver",
   ["Ember Plasma Turret"]      = "Ember Turret",
   ["Hammerhead Slug Cannon"]   = "Hammerhead Gun",
   ["Shackle Ion Repeater"]     = "Shackle Repeater",
   ["Sparrow Pulse Cannon"]     = "Sparrow Cannon",
   ["Warden Torpedo Turret"]    = "Warden Launcher",
}

-- Outfits taken out of the pack, with what the player gets back for each.
outfit_refunds = {
   ["Pulse Mine Layer"]     = 18000,
   ["Pulse Mine"]           = 90,
   ["Basic Sensor Array"]   = 6000,
   ["Reflex Gyroscope"]     = 11500,
   ["Hull Patch Kit"]       = 2500,
}

-- Licences are renamed like outfits; a licence that was simply retired has
-- no resale value and is dropped quietly (no ship needs it any more).
licence_renames = {
   ["Capital Ship License"]    = "Capital Hull License",
   ["Heavy Weapons License"]   = "Ordnance License",
   ["Heavy Ordnance License"]  = "Ordnance License",
}

-- Ship classes renamed: old name = current name.
ship_renames = {
   ["Barge"]        = "Ironbarge",
   ["Kestrel Mk I"] = "Kestrel",
}

-- Ship classes taken out of the pack, with their refund.
ship_refunds = {
   ["Tern"]    = 95000,
   ["Heron"]   = 310000,
}

local function is_licence( name )
   return string.find( name, " Licen[cs]e$" ) ~= nil
end

function outfit( name )
   local new = outfit_renames[name] or licence_renames[name]
   if new then
      return new
   end
   local refund = outfit_refunds[name]
   if refund then
      return refund
   end
   if is_licence( name ) then
      return 0
   end
   return nil
end

function ship( name )
   return ship_renames[name] or ship_refunds[name]
end
