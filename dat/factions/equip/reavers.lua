-- Equipment of the Ashen Reavers' pilots: whatever they took last, heavy on
-- guns and light on armour. equip(p) is called for each new pilot of the
-- faction; it fits nothing until pilots can take outfits from scripts.
raider_kit = {
   weapon = { "medium", "medium", "light" },
   utility = { "afterburner" },
   structure = { "cargo" },
}

function equip(_p)
   -- The kit is fitted here once the pilot library offers outfit changes.
end
