equipped = 0
function equip_generic(p) equipped = equipped + 1 end
