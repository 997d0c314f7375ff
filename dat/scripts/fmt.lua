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

-- A number with two decimals as the engine's C formatting writes it: the
-- double's exact value rounded to the nearest, an exact half to the even last
-- digit ("1.62" for 1.625). string.format here rounds an exact half up. The
-- doubles whose third decimal is an exact half are the odd multiples of 1/8
-- (.125, .375, .625, .875); for them x * 100 is exact and rounded here, for
-- every other number string.format is right. Amounts of credits come here
-- below 1000 or whole, far inside the range where x * 100 stays exact.
local function two_decimals(x)
   local eighths = x * 8
   if eighths % 2 ~= 1 or math.abs(x) >= 2^40 then
      return string.format("%.2f", x)
   end
   local sign = (x < 0) and "-" or ""
   local c = math.floor(math.abs(x) * 100) -- the hundredths below the half
   if c % 2 == 1 then
      c = c + 1
   end
   return string.format("%s%d.%02d", sign, math.floor(c / 100), c % 100)
end

-- An amount of credits as the game writes them everywhere (the engine's money
-- texts, two decimals): the amount in the largest scale it reaches, a no-break
-- space, the scale letter and the credit sign ("12.50 k¢", "999.00 ¢").
-- Negative amounts are never scaled ("-5000.00 ¢").
function fmt.credits(amount)
   -- Credits are whole: the fraction is cut as the engine cuts it, toward zero
   -- (and a negative fraction is 0, never "-0.00").
   local n = (amount < 0) and math.ceil(amount) or math.floor(amount)
   if n == 0 then
      n = 0
   end
   for _i, s in ipairs(scales) do
      if n >= s[2] then
         return two_decimals(n / s[1]) .. "\194\160" .. s[3] .. "\194\162"
      end
   end
   return two_decimals(n) .. "\194\160\194\162"
end

return fmt
