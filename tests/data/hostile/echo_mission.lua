-- Every instance starts the next one from its create (forty deep at most,
-- counted in a script variable the instances share, so that a fault shows as a
-- count rather than a game that never ends, and cleared by the outermost one);
-- a start that fails is recorded.
function create()
   local depth = (var.peek("echo_depth") or 0) + 1
   var.push("echo_depth", depth)
   record("create")
   if depth < 40 and not corv.missionStart("Echo Mission") then
      record("refused")
   end
   if depth == 1 then
      var.pop("echo_depth")
   else
      var.push("echo_depth", depth - 1)
   end
end
