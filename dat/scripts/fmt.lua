-- Texts every script writes the same way. Load it with
--    local fmt = require "fmt"
local fmt = {}

-- An amount of credits as the game writes them everywhere: digits grouped by
-- thousands, a no-break space and the credit sign ("12,500 ¢").
function fmt.credits(amount)
   local n = math.floor(amount)
   local sign = ""
   if n < 0 then
      sign, n = "-", -n
   end
   local digits = string.format("%.0f", n)
   local grouped = digits:reverse():gsub("(%d%d%d)", "%1,"):reverse()
   grouped = grouped:gsub("^,", "")
   return sign .. grouped .. "\194\160\194\162"
end

return fmt
