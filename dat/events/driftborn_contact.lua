--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Driftborn Contact">
 <trigger>land</trigger>
 <chance>100</chance>
 <cond>planet.cur():faction() == faction.get("Driftborn") and not faction.get("Driftborn"):known()</cond>
 <flags><unique/></flags>
 <notes>The Driftborn keep to themselves: their ships and worlds show as unknown
 until the player first sets down at one of their ports. The first landing
 makes the faction known for good. (A pilot who starts in their space knows them
 from the start: "Home Port".)</notes>
</event>
--]]

function create()
   -- No dialogue: the landing window already introduces the port and its owners;
   -- from now on the map and the standings list show the Collective as known.
   faction.get("Driftborn"):setKnown(true)
   player.msg(_("#nThe Driftborn Collective now lists your ship in its dock registry.#0"))
   evt.finish(true)
end
