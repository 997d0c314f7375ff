-- Asks for a timer of 0/0 seconds, then for one of infinite seconds.
function create()
   local ok, err = pcall(hook.timer, 0 / 0, "rang")
   record(tostring(ok), tostring(err))
   hook.timer(math.huge, "rang")
end
function rang()
   record("rang")
end
