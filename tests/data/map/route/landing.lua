-- No planet lies in this universe; the planet loader reads the landing script all the same.
function land(p) return true, "Cleared." end
