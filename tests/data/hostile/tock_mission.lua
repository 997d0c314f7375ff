-- Starts the event Tick, which starts this mission again.
function create()
   record("tock")
   corv.eventStart("Tick")
end
