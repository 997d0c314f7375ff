-- Equipment of pilots whose faction has no script of its own. equip_generic(p)
-- runs for each new pilot; ships keep the outfits of their class until pilots
-- can take outfits from scripts.
function equip_generic(_p)
end
