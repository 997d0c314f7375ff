-- Clears the background from its own background() call.
function background ()
   bkg.clear()
end
function renderbg( dt )
   error( "must not run after bkg.clear" )
end
