function create() error("no panels today") end
function render() end
