-- Raises while it is being run.
function init() end
error("broken on purpose")
