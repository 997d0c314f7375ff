// Lua library "ship" over the fixture classes: arguments and their errors,
// equality, the slot list and the fit rule, prices with default outfits,
// images and statistics.
#include <gtest/gtest.h>

#include <string>

#include "ship_lua_test.hpp"

namespace {

using VluaShip = ShipLuaTest;

TEST_F(VluaShip, ArgumentsAndQueries) {
   const Case cases[] = {
      {"ship.get('Hull A'):nameRaw()", "Hull A"},
      {"ship.get('Hull A')", "Hull A"}, // __tostring
      {"ship.name('Hull A')", "Hull A"},
      {"ship.baseType('Hull A')", "Hull"},
      {"ship.class('Test Hull')", "Fighter"},
      {"ship.rarity('Hull A')", "1"},
      {"ship.cpu('Hull A')", "25"},
      {"ship.description('Hull A')", "The first hull."},
      {"ship.get('Nowhere')", "ERROR: Ship 'Nowhere' not found!"},
      {"ship.name('Nowhere')", "ERROR: Ship is invalid."},
      {"ship.name({})", "ERROR: bad argument #1 to 'name' (ship expected, got table)"},
      {"ship.name(outfit.get('Test Bolt'))", "ERROR: bad argument #1 to 'name' (ship expected, got userdata)"},
      // A number is taken as a name.
      {"ship.nameRaw(321)", "321"},
      {"ship.get('Hull A') == ship.get('Hull A')", "true"},
      {"ship.get('Hull A') == ship.get('Test Hull')", "false"},
      // Lua 5.1 never calls __eq for values of different types ...
      {"ship.get('Hull A') == 'Hull A'", "false"},
      // ... so the metamethod's own check is seen only in a direct call.
      {"ship.__eq(ship.get('Hull A'), 'x')", "ERROR: bad argument #2 to '__eq' (ship expected, got string)"},
      {"ship.__eq('Hull A', ship.get('Hull A'))", "ERROR: bad argument #1 to '__eq' (ship expected, got string)"},
      {"ship.__eq(ship.get('Hull A'), ship.get('Hull A'))", "true"},
   };
   check(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(VluaShip, GetAllInStoreOrder) {
   EXPECT_EQ(run("local t = ship.getAll() local s = {} for i, v in ipairs(t) do s[i] = v:nameRaw() end "
                 "return #t, table.concat(s, ',')"),
             "");
   EXPECT_EQ(lua_tonumber(lua->L, 1), 3.);
   EXPECT_STREQ(lua_tostring(lua->L, 2), "Hull A,321,Test Hull");
}

TEST_F(VluaShip, SlotsNumberingAndFit) {
   const Case cases[] = {
      // Weapon, utility, structure counts.
      {"select('#', ship.slots('Hull A'))", "3"},
      {"table.concat({ship.slots('Hull A')}, ',')", "4,3,2"},
      {"table.concat({ship.slots('Test Hull')}, ',')", "0,0,0"},
      {"#ship.getSlots('Hull A')", "9"},
      // Structure first, then utility, then weapons (6 to 9).
      {"ship.getSlots('Hull A')[1].type", "structure"},
      {"ship.getSlots('Hull A')[3].type", "utility"},
      {"ship.getSlots('Hull A')[5].type", "utility"},
      {"ship.getSlots('Hull A')[6].type", "weapon"},
      {"ship.getSlots('Hull A')[9].type", "weapon"},
      {"ship.getSlots('Hull A')[7].size", "Medium"},
      {"ship.getSlots('Hull A')[2].size", "Large"},
      // The core slot: its property's name and own flags, and its default outfit.
      {"ship.getSlots('Hull A')[1].property", "Core Bay"},
      {"ship.getSlots('Hull A')[1].exclusive", "true"},
      {"ship.getSlots('Hull A')[1].required", "true"},
      {"ship.getSlots('Hull A')[1].outfit == outfit.get('Test Part')", "true"},
      {"ship.getSlots('Hull A')[4].property", "Mast"},
      {"ship.getSlots('Hull A')[4].exclusive", "false"},
      {"ship.getSlots('Hull A')[2].property", "nil"},
      {"ship.getSlots('Hull A')[2].exclusive", "nil"},
      {"ship.getSlots('Hull A')[2].required", "false"},
      {"ship.getSlots('Hull A')[2].outfit", "nil"},
      {"ship.getSlots('Hull A')[6].outfit:nameRaw()", "Test Bolt"},
      // Fits: kind, property and size.
      {"ship.fitsSlot('Hull A', 6, 'Test Bolt')", "true"},
      {"ship.fitsSlot('Hull A', 7, outfit.get('Test Bolt'))", "true"},  // smaller fits
      {"ship.fitsSlot('Hull A', 6, 'Test Launcher')", "false"},         // medium into small
      {"ship.fitsSlot('Hull A', 7, 'Test Launcher')", "true"},
      {"ship.fitsSlot('Hull A', 3, 'Test Bolt')", "false"},             // weapon into utility
      {"ship.fitsSlot('Hull A', 1, 'Test Part')", "true"},              // its own property
      {"ship.fitsSlot('Hull A', 2, 'Test Part')", "false"},             // property elsewhere
      {"ship.fitsSlot('Hull A', 4, 'Test Sensor')", "true"},            // non-exclusive property
      {"ship.fitsSlot('Hull A', 3, 'Test License')", "false"},          // never mounted
      {"ship.fitsSlot('Hull A', 10, 'Test Bolt')", "false"},
      {"ship.fitsSlot('Hull A', 0, 'Test Bolt')", "false"},
      {"ship.fitsSlot('Hull A', -1, 'Test Bolt')", "false"},
      {"ship.fitsSlot('Hull A', 6, 'Nothing')", "ERROR: Outfit is invalid."},
      {"ship.fitsSlot('Hull A', 6, {})", "ERROR: bad argument #3 to 'fitsSlot' (outfit expected, got table)"},
   };
   check(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(VluaShip, PriceImagesAndStats) {
   const Case cases[] = {
      // Default outfits: a bolt of 30, an afterburner of 40 and a part of 50.
      {"select('#', ship.price('Hull A'))", "2"},
      {"table.concat({ship.price('Hull A')}, ',')", "1120,1000"},
      {"table.concat({ship.price('Test Hull')}, ',')", "300,300"},
      // No sheet: no value at all.
      {"select('#', ship.gfx('Hull A'))", "0"},
      {"select('#', ship.gfxTarget('Hull A'))", "0"},
      // A sheet: each call gives the script its own share.
      {"table.concat({ship.gfx('Test Hull'):dim()}, ',', 1, 2)", "64,64"},
      {"table.concat({ship.gfxTarget('Test Hull'):dim()}, ',', 1, 2)", "8,8"},
      {"ship.shipstat('Hull A', 'speed_mod')", "10"},
      {"ship.shipstat('Hull A', 'speed_mod', true)", "1.1"},
      {"ship.shipstat('Test Hull', 'speed_mod')", "0"},
      {"ship.shipstat('Hull A', 'no_such_stat')", "nil"},
      {"type(ship.shipstat('Hull A'))", "table"},
      {"ship.shipstat('Hull A').speed_mod", "10"},
   };
   ::testing::internal::CaptureStderr();
   check(cases, sizeof(cases) / sizeof(cases[0]));
   std::string w = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(w.find("Unable to get ship graphic for 'Hull A'."), std::string::npos) << w;
   EXPECT_NE(w.find("Unable to get ship target graphic for 'Hull A'."), std::string::npos) << w;
}

} // namespace
