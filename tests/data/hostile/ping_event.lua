-- A custom hook that triggers its own stack each time it runs (fifty times at
-- most, so that a fault shows as a count rather than a game that never ends).
runs = 0
function create()
   hook.custom("ping", "ping")
   corv.hookTrigger("ping")
end
function ping()
   runs = runs + 1
   record("ping")
   if runs < 50 then
      corv.hookTrigger("ping")
   end
end
