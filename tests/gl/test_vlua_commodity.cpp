// The Lua library "commodity" on the universe of tests/data/universe: lookups by
// value and name, mission-made commodities, the standard list and prices.
#include <gtest/gtest.h>

#include "commodity.hpp"
#include "universe_test.hpp"

using CommodityLua = UniverseTest;

TEST_F(CommodityLua, LookupsAndErrors) {
   EXPECT_EQ(eval("commodity.get('Ore')"), "Ore");
   // An unknown name makes get raise an error, while name reports the commodity as invalid.
   EXPECT_NE(run("commodity.get('Nope')").find("Commodity 'Nope' not found!"), std::string::npos);
   EXPECT_NE(run("commodity.name('Nope')").find("Commodity is invalid."), std::string::npos);
   EXPECT_NE(run("commodity.name({})").find("commodity expected"), std::string::npos);
   EXPECT_EQ(eval("commodity.get('Ore') == commodity.get('Ore')"), "true");
   EXPECT_EQ(eval("commodity.get('Ore') == commodity.get('Gems')"), "false");
   // __eq given a string raises a type error instead of returning false.
   EXPECT_NE(run("return commodity.__eq(commodity.get('Ore'), 'Ore')").find("commodity expected"),
             std::string::npos);
   // 900 is the price of Gems in the test universe's data.
   EXPECT_EQ(eval("commodity.price('Gems')"), "900");
   EXPECT_EQ(eval("commodity.nameRaw(commodity.get('Gems'))"), "Gems");
   // getStandard lists exactly two commodities, Ore and then Water.
   EXPECT_EQ(run("local s = commodity.getStandard() assert(#s == 2 and s[1]:nameRaw() == 'Ore' and "
                 "s[2]:nameRaw() == 'Water')"),
             "");
}

TEST_F(CommodityLua, MissionMadeCommodities) {
   // The check stops a second run in the same process from creating the temporary commodity again.
   if (commodity_getW("Secret Parcel") == nullptr)
      commodity_newTemp("Secret Parcel", "Do not open.");
   EXPECT_EQ(eval("commodity.get('Secret Parcel'):name()"), "Secret Parcel");
   EXPECT_EQ(eval("commodity.price('Secret Parcel')"), "0");
   warnings();
   // A commodity with no known price gives 0 and a warning, not a Lua error.
   EXPECT_EQ(eval("commodity.priceAt('Secret Parcel', 'Aster')"), "0");
   EXPECT_NE(warnings().find("Price for commodity 'Secret Parcel' not known."), std::string::npos);
}

TEST_F(CommodityLua, PricesOnPlanetsOfSystemsOnly) {
   EXPECT_EQ(eval("commodity.priceAt('Ore', 'Aster') > 0"), "true");
   // priceAtTime at the current time agrees with priceAt.
   EXPECT_EQ(eval("commodity.priceAtTime('Ore', 'Aster', time.get()) == commodity.priceAt('Ore', 'Aster')"), "true");
   // A plain number is not accepted in place of a time value.
   EXPECT_NE(run("commodity.priceAtTime('Ore', 'Aster', 5)").find("time expected"), std::string::npos);
   // Newport is a planet that no system holds, so the price lookup fails.
   EXPECT_NE(run("commodity.priceAt('Ore', 'Newport')").find("Planet 'Newport' does not belong to a system."),
             std::string::npos);
}
