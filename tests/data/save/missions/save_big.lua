--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="Save Big">
 <avail><location>None</location></avail>
</mission>
--]]
-- A game as large as long play makes it: 1,500 hooks, 20 ships with CJK names,
-- a table nested past the depth a saved game keeps, 2,000 rows of journal and
-- variables with long names.
function create()
   misn.accept()
   for i = 1, 1500 do
      hook.land("landed")
   end
   local deep = {}
   local t = deep
   for i = 1, 300 do
      t.next = { depth = i }
      t = t.next
   end
   journal = { __save = true, deep = deep }
   for i = 1, 2000 do
      journal[i] = { system = "Sefari", when = i, note = "A line of the journal." }
   end
   for i = 1, 20 do
      player.addShip("Citadel", "星艦" .. i, true)
   end
   for i = 1, 200 do
      var.push(string.rep("v", 200) .. i, i)
   end
end

function landed()
end
