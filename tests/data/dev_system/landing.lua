function land(p) return true, "Welcome." end
function dock(p) return true, "Dock at the ring." end
