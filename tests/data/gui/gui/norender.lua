function create() end
