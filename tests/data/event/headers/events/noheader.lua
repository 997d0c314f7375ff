-- no header here, only the closing tag </event>
function create() end
