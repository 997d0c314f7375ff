-- Every instance starts the event twice from its create (two hundred starts
-- in all, counted in script variables the instances share and cleared by the
-- outermost one), so the starts past the nesting bound are refused again and
-- again; each refusal is recorded.
function create()
   local depth = (var.peek("twin_depth") or 0) + 1
   local starts = (var.peek("twin_starts") or 0) + 1
   var.push("twin_depth", depth)
   var.push("twin_starts", starts)
   record("create")
   if starts < 200 then
      for i = 1, 2 do
         if not corv.eventStart("Twin") then
            record("refused")
         end
      end
   end
   if depth == 1 then
      var.pop("twin_depth")
      var.pop("twin_starts")
   else
      var.push("twin_depth", depth - 1)
   end
end
