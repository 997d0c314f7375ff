-- A custom hook that triggers its own stack twice each time it runs, so the
-- runs it queues double every step for as long as nothing stops them.
function create()
   hook.custom("fork", "fork")
   corv.hookTrigger("fork")
end
function fork()
   corv.hookTrigger("fork")
   corv.hookTrigger("fork")
end
