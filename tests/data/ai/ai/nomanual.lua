function control() end
function refuel() end
