-- Starts the mission Tock, which starts this event again.
function create()
   record("tick")
   corv.missionStart("Tock")
end
