-- Equipment of Bastion Fleet Command's pilots: military ships fly fully armed
-- with the fleet's standard kit. equip(p) is called for each new pilot of the
-- faction; it fits nothing until pilots can take outfits from scripts.
standard_kit = {
   weapon = { "heavy", "medium" },
   utility = { "shield", "sensor" },
   structure = { "armour", "armour" },
}

function equip(_p)
   -- The kit is fitted here once the pilot library offers outfit changes.
end
