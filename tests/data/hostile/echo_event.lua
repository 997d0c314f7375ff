-- Every instance starts the next one from its create.
function create()
   record("create")
   corv.eventStart("Echo")
end
