function land(p) return true, "Welcome." end
