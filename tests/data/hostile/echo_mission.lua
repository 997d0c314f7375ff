-- Every instance starts the next one from its create; a start that fails is
-- caught and recorded.
function create()
   record("create")
   local ok, err = pcall(corv.missionStart, "Echo Mission")
   if not ok then
      record("refused: " .. tostring(err))
   end
end
