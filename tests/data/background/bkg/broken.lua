-- Does not parse.
function background (
