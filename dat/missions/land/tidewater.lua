--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Tidewater Storm Warning">
 <avail>
  <location>Land</location>
  <chance>10</chance>
  <planet>Orison</planet>
 </avail>
 <notes>Colour for Orison's floating harbours: now and then a harbour pilot meets
 the player at the pier with the weather. Only a dialogue; nothing is offered and
 nothing stays.</notes>
</mission>
--]]

local speakers = {
   _("An old harbour pilot in an oilskin coat"),
   _("A deckhand from one of the green-runners"),
}

function create()
   local who = speakers[rnd.rnd(1, #speakers)]
   tk.msg(_("Port Anselm"), string.format(
      _([[%s catches you at the end of the pier while your ship is made fast. "Storm's building out past the islands. The harbours will ride it, they always do, but if you're flying cargo to Pellow, lift before the swell gets up. Nobody wants to load greens on a pier that moves three metres."]]),
      who))
   misn.finish(false)
end
