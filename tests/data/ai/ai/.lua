function control() end
function control_manual() end
function refuel() end
function create() end
function attacked() end
