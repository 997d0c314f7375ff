-- Each planet's land function gives one kind of answer.
function land(p) return true, "Welcome to " .. p:nameRaw() .. "." end
function refuse_price(p) return false, "No.", 5000.7, "Pay up.", "Paid." end
function price_only(p) return false, "No.", 300 end
function allow_string(p) return true, "Fine.", "No bribes needed." end
function refuse_string(p) return false, "Go away.", "We take no money." end
function bad_types(p) return 1, {}, {} end
function write_attempt(p) p:landOverride(true) return true, "Never reached." end
