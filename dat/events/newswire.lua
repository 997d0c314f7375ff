--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Reach Newswire">
 <trigger>none</trigger>
 <notes>Started with every new game by "Home Port". Lives for the whole game and is
 saved with it: once a period it publishes one article of the reach's news, for
 everybody or for one faction's worlds, and keeps only the latest dozen.</notes>
</event>
--]]
--[[
   The Reach Newswire is the relay feed every spaceport bar of the Corvane reach
   runs on its wall screens. Its articles carry the tag "newswire" so that the wire
   can find its own among the articles other scripts publish.
--]]

local tag = "newswire"
local keep = 12         -- articles of the wire kept at once; older ones are removed
local shelf_life = 40   -- periods an article stays on the wire at most

-- Stories for every spaceport of the reach.
local generic = {
   { _("Ion Squall Season Opens"),
     _("The relay beacons of the southern lanes report the first ion squalls of the season. The Lantern Line asks pilots to carry spare relay keys and to log any beacon found dark.") },
   { _("Ice Prices Climb on the Frontier"),
     _("Ice core shipments from Tessaly and Ilvane fell for a third period running as Driftborn crews hold their cargo back for the cold months. Core traders expect better prices in Verrin and Calder.") },
   { _("Derelict Sighted Drifting Toward Ashmere"),
     _("A hulk of the old age, half a kilometre long and silent, has been seen drifting through the outer lanes of Ashmere. Salvage crews are warned that the Compact claims anything within a day's flight of the crossroads.") },
   { _("Lantern Line Seeks Pilots"),
     _("The guild that keeps the reach's relay beacons lit is taking on independent pilots again. Its dispatch office pays for beacon sweeps and relay keys flown to dark lanterns.") },
   { _("Medigel Shortage Eases"),
     _("Three freighters of Hydroponic Greens and Medigel reached the Bastion border this period, ending a shortage that had grounded two hospital ships at Ironhold.") },
   { _("Shipwrights Report Record Orders"),
     _("Tarrow Yard and Marrow Deep both report more keels laid this cycle than in any year since the lanes were charted. The Drover freighter remains the reach's best seller.") },
}

-- Stories only the worlds of one faction carry, by the faction's internal name.
local by_faction = {
   Meridian = {
      { _("Compact Renews the Lane Charter"),
        _("The Meridian Compact renewed the charter of the express lanes from Verrin for another cycle. Couriers keep their tax-free passage; freighters pay the usual toll at Pellow.") },
      { _("Patrols Doubled Around Ashmere"),
        _("After two Reaver raids on the crossroads, the Compact doubled its patrols between Ashmere and Brannock. Pilots are asked to answer hails promptly.") },
   },
   Guild = {
      { _("Kell Exchange Opens a New Ring"),
        _("The Free Traders' Guild opened a fourth docking ring at Kell Exchange, the largest station of the east. Berths are free for the first ten days to members in good standing.") },
      { _("Guild Posts Bounties on Quillon Raiders"),
        _("The Guild has posted bounties on the raiders that struck the Quillon Depot convoy. Proof of a kill may be brought to any Guild station.") },
   },
   Bastion = {
      { _("Ironhold Drills the Citadel Fleet"),
        _("Bastion Fleet Command ran its Citadel carriers through a full readiness drill off Kethra. Civilian traffic was held at Palisade for half a period.") },
      { _("Palisade Belt Cleared Again"),
        _("Bastion gunboats finished clearing the belt around Tiber Watch. The refuelling station is open to all traffic again.") },
   },
   Driftborn = {
      { _("Frostmoot Holds the Cold Market"),
        _("The Driftborn crews of Ilvane gathered at Frostmoot for the cold market, where salvage changes hands by handshake and nobody asks where a hull was found.") },
      { _("Lumen Hollow Lights Its Docks"),
        _("The black market of Lumen Hollow strung new lanterns along its docking arms, a gift of the Lantern Line for the Driftborn pilots who brought its keepers through the last squall.") },
   },
   Reavers = {
      { _("Cinderhold Raises Its Landing Price"),
        _("The masters of Cinderhold have doubled what they ask for a landing. Captains grumble and pay, as ever.") },
   },
}

-- The pools of stories, in a fixed order so that a saved game continues the same way.
local function pools()
   local p = { { faction = "Generic", list = generic } }
   for _i, name in ipairs({ "Meridian", "Guild", "Bastion", "Driftborn", "Reavers" }) do
      p[#p + 1] = { faction = name, list = by_faction[name] }
   end
   return p
end

function create()
   -- The wire outlives every landing: it is written into saved games.
   evt.save()
   issue = 0
   -- The first issue is for every spaceport, so the first bar has news.
   publish(1)
   hook.date(time.create(0, 1, 0), "publish")
end

-- Publishes the next story of a pool (chosen at random unless given) and trims
-- the wire.
function publish(which)
   issue = (issue or 0) + 1
   local p = pools()
   local pool = p[which or rnd.rnd(1, #p)]
   local story = pool.list[(issue - 1) % #pool.list + 1]
   local gone = time.get() + time.create(0, shelf_life, 0)
   local article = news.add(pool.faction, story[1], story[2], gone)
   news.bind(article, tag)

   -- Newest first: everything past the dozen goes.
   local mine = news.get(tag)
   for i = keep + 1, #mine do
      news.rm(mine[i])
   end
end
