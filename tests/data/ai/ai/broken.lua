function control( end
