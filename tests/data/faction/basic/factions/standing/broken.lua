function faction_hit(
