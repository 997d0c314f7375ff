-- Texts every script writes the same way. Load it with
--    local fmt = require "fmt"
local fmt = {}

-- The scales of an amount of credits, from the largest down: the scale, the
-- least amount written in it (with two decimals an amount that would round up
-- to 1000 of a scale is already written in the next one) and its letter.
local scales = {
   { 1e18, 1e18 - 5e14, "E" },
   { 1e15, 1e15 - 5e11, "P" },
   { 1e12, 1e12 - 5e8, "T" },
   { 1e9, 1e9 - 5e5, "G" },
   { 1e6, 1e6 - 5e2, "M" },
   { 1e3, 1e3, "k" },
}

-- An amount of credits as the game writes them everywhere (the engine's money
-- texts, two decimals): the amount in the largest scale it reaches, a no-break
-- space, the scale letter and the credit sign ("12.50 k¢", "999.00 ¢").
-- Negative amounts are never scaled ("-5000.00 ¢").
function fmt.credits(amount)
   -- Credits are whole: the fraction is cut as the engine cuts it, toward zero.
   local n = (amount < 0) and math.ceil(amount) or math.floor(amount)
   for _i, s in ipairs(scales) do
      if n >= s[2] then
         return string.format("%.2f\194\160%s\194\162", n / s[1], s[3])
      end
   end
   return string.format("%.2f\194\160\194\162", n)
end

return fmt
