// The Lua pilot module's rows for hostility, health, fuel, cooldown, outfits,
// script-given statistics and money, on ship classes and outfits made in code.
#include <gtest/gtest.h>

#include <cmath>

#include "colour.hpp"
#include "player.hpp"
#include "vlua_pilot_test.hpp"

namespace {

// Both hooks zero player.enemies and player.disabled_enemies, because setHostile changes these
// global counts and a leftover count would leak into the next test. makeP rebinds the Lua global p
// each time it is called.
struct PilotOutfitRows : LuaPilotFixture {
   Ship* hull = nullptr;
   Pilot* p = nullptr;

   void SetUp() override {
      LuaPilotFixture::SetUp();
      player.enemies = player.disabled_enemies = 0;
      hull = ship("Hull");
   }
   void TearDown() override {
      player.enemies = player.disabled_enemies = 0;
      LuaPilotFixture::TearDown();
   }
   Pilot* makeP(const Ship* s) { return p = bind("p", make(s, id("Alpha"))); }
};

TEST_F(PilotOutfitRows, HostilityCountsOnce) {
   makeP(hull);
   // Setting a pilot hostile twice counts it once, so player.enemies goes from 0 to 1 and not to
   // 2.
   ASSERT_EQ(run("p:setHostile() p:setHostile(true)"), "");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HOSTILE));
   EXPECT_EQ(player.enemies, 1);
   EXPECT_EQ(eval("p:hostile()"), "true");
   // setFriendly swaps the hostile flag for the friendly one and takes the enemy count back down
   // to 0.
   ASSERT_EQ(run("p:setFriendly()"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HOSTILE));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_FRIENDLY));
   EXPECT_EQ(player.enemies, 0);
   // setHostile(false) clears both relation flags and does not restore the friendly one.
   ASSERT_EQ(run("p:setHostile() p:setHostile(false)"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_FRIENDLY));
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HOSTILE));
   EXPECT_EQ(player.enemies, 0);
   EXPECT_EQ(eval("p:flags().hostile"), "false");
}

TEST_F(PilotOutfitRows, DisableIsPermanentUnlessAsked) {
   makeP(hull);
   // Without an argument the disable is permanent: the shield drops to 0 and stress is raised to
   // match the armour. disable(true) sets only the plain flag.
   ASSERT_EQ(run("p:disable()"), "");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_DISABLED));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_DISABLED_PERM));
   EXPECT_EQ(p->shield, 0.);
   EXPECT_EQ(p->stress, p->armour);
   Pilot* q = bind("q", make(hull, id("Alpha")));
   ASSERT_EQ(run("q:disable(true)"), "");
   EXPECT_TRUE(pilot_isFlag(q, PILOT_DISABLED));
   EXPECT_FALSE(pilot_isFlag(q, PILOT_DISABLED_PERM));
}

TEST_F(PilotOutfitRows, CooldownBrakesFirstAndCancelsOnlyTheCooldown) {
   makeP(hull);
   vect_cset(&p->solid.vel, 100., 0.);
   // While the pilot moves at 100, setCooldown starts braking and marks that braking as being for
   // the cooldown, but the cooldown itself has not begun. setCooldown(false) cancels only that
   // mark, so the brake stays on.
   ASSERT_EQ(run("p:setCooldown()"), "");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_BRAKE));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_COOLDOWN_BRAKE));
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COOLDOWN));
   ASSERT_EQ(run("p:setCooldown(false)"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COOLDOWN_BRAKE));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_BRAKE));
   // Stopped: at once.
   vect_cset(&p->solid.vel, 0., 0.);
   ASSERT_EQ(run("p:setCooldown(true)"), "");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_COOLDOWN));
   ASSERT_EQ(run("p:setCooldown(false)"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COOLDOWN));
}

TEST_F(PilotOutfitRows, OutfitAddHonoursCpuUnlessBypassed) {
   for (int i = 0; i < 3; i++)
      slot(hull, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_SMALL);
   // Hungry changes CPU by -30 per unit against the pilot's 50, so one unit fits (50 - 30 = 20). A
   // second unit would need 30, which the remaining 20 cannot cover.
   Outfit* hungry = outfit("Hungry", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY, 1., -30.);
   Outfit* big = outfit("Big", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   bindOutfit("hungry", hungry);
   bindOutfit("big", big);
   makeP(hull);
   ASSERT_EQ(p->cpu, 50);
   EXPECT_EQ(eval("p:outfitAdd(hungry, 3)"), "1");
   EXPECT_EQ(p->cpu, 20);
   // 30 needed, 20 free: nothing more.
   EXPECT_EQ(eval("p:outfitAdd(hungry, 2)"), "0");
   // A third argument of true skips the CPU test: two more units take 20 - 60 = -40, and stats
   // reports that negative value as it stands.
   EXPECT_EQ(eval("p:outfitAdd(hungry, 2, true)"), "2");
   EXPECT_EQ(p->cpu, -40);
   EXPECT_EQ(eval("p:stats().cpu"), "-40");
   // A structure outfit fits no utility slot, even with the slot test bypassed.
   ASSERT_EQ(run("p:outfitRm(hungry, 3)"), "");
   EXPECT_EQ(eval("p:outfitAdd(big, 1, true)"), "0");
   EXPECT_EQ(eval("p:outfitAdd(big, 1, true, true)"), "0");
   EXPECT_EQ(eval("#p:outfits()"), "0");
}

TEST_F(PilotOutfitRows, OutfitRmCountsSlotsAndAmmunition) {
   Outfit* plate = outfit("Plate", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   Outfit* core = outfit("Core", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   for (int i = 0; i < 4; i++)
      slot(hull, OUTFIT_SLOT_STRUCTURE);
   // A large required slot is added, holding Core as its default outfit.
   ShipOutfitSlot* req = slot(hull, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_LARGE, core);
   req->required = 1;
   bindOutfit("plate", plate);
   makeP(hull);
   ASSERT_EQ(eval("p:outfitAdd(plate, 2)"), "2");
   // Four slots that are not required, two of them empty.
   EXPECT_EQ(eval("p:outfitRm('all')"), "4");
   EXPECT_EQ(eval("#p:outfits()"), "1");
   EXPECT_EQ(eval("p:outfitRm('cores')"), "1");
   EXPECT_EQ(eval("#p:outfits()"), "0");
   ASSERT_EQ(run("p:outfitEquipDefaults()"), "");
   // outfitByID counts from 1 while the C array counts from 0, so ID 5 is outfits[4], the required
   // slot, which outfitEquipDefaults fills again with Core.
   EXPECT_EQ(eval("p:outfits()[1] == p:outfitByID(5)"), "true");
   EXPECT_EQ(p->outfits[4]->outfit, core);
   EXPECT_TRUE(raises("p:outfitRm('nothing of the sort')", "Outfit is invalid."));
}

// A count is "up to q": one past the int's range means as many as there are.
// Read with a cast, 2^32 + 1 added one, 2^32 and 1e300 none and -2^32 + 1 one;
// NaN is refused as player.outfitAdd refuses it.
TEST_F(PilotOutfitRows, CountsPastTheIntsRangeAreClamped) {
   for (int i = 0; i < 3; i++)
      slot(hull, OUTFIT_SLOT_STRUCTURE);
   bindOutfit("plate", outfit("Plate", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE));
   makeP(hull);
   struct Case {
      const char* q;
      const char* changed; // by outfitAdd, then outfitRm
   } cases[] = {
      {"2^32 + 1", "3"}, {"2^32", "3"}, {"1e300", "3"}, {"1/0", "3"}, {"2^31", "3"},
      {"2.9", "2"},      {"-2^32 + 1", "0"}, {"-1/0", "0"}, {"-0.5", "0"},
   };
   for (const Case& c : cases) {
      const std::string q = c.q;
      EXPECT_EQ(eval("p:outfitAdd(plate, " + q + ")"), c.changed) << q;
      EXPECT_EQ(eval("p:outfitRm(plate, " + q + ")"), c.changed) << q;
      // Every row resets through 'all', which reports 3 even when outfitRm has already emptied the
      // slots, because it counts slots rather than outfits taken out. Fractions are cut toward
      // zero, so 2.9 moves 2, and any negative count moves none.
      ASSERT_EQ(eval("p:outfitRm('all')"), "3") << q;
   }
   EXPECT_TRUE(raises("p:outfitAdd(plate, 0/0)", "Invalid parameter for pilotL_outfitAdd."));
   EXPECT_TRUE(raises("p:outfitRm(plate, 0/0)", "Invalid parameter for pilotL_outfitRm."));
   EXPECT_EQ(eval("#p:outfits()"), "0");
}

TEST_F(PilotOutfitRows, LauncherComesLoadedAndGivesUpAmmunition) {
   slot(hull, OUTFIT_SLOT_WEAPON);
   Outfit* ammo = outfit("Dart Round", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA, 0.);
   Outfit* lau = outfit("Tube", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
   lau->u.lau.ammo = ammo;
   // The launcher's ammunition is bought with it: adding one Tube loads 6 Dart Rounds. Removing 4
   // rounds leaves 2, and fillAmmo brings the count back up to 6.
   lau->u.lau.amount = 6;
   bindOutfit("lau", lau);
   bindOutfit("ammo", ammo);
   makeP(hull);
   ASSERT_EQ(eval("p:outfitAdd(lau)"), "1");
   EXPECT_EQ(p->outfits[0]->quantity, 6);
   EXPECT_EQ(eval("p:ammo()[1].name .. p:ammo()[1].quantity"), "Dart Round6");
   EXPECT_EQ(eval("p:outfitRm(ammo, 4)"), "4");
   EXPECT_EQ(p->outfits[0]->quantity, 2);
   ASSERT_EQ(run("p:fillAmmo()"), "");
   EXPECT_EQ(p->outfits[0]->quantity, 6);
}

TEST_F(PilotOutfitRows, FuelTakesBooleansAndClampedNumbers) {
   makeP(hull);
   const struct {
      const char* arg;
      double fuel;
   } cases[] = {{"false", 0.}, {"true", 300.}, {"-5", 0.}, {"120.5", 120.5}, {"1e9", 300.}};
   for (const auto& c : cases) {
      EXPECT_EQ(std::stod(eval(std::string("p:setFuel(") + c.arg + ")")), c.fuel) << c.arg;
      EXPECT_EQ(p->fuel, c.fuel) << c.arg;
   }
   EXPECT_TRUE(raises("p:setFuel('x')", "Invalid parameter for pilotL_setFuel."));
   EXPECT_TRUE(raises("p:setFuel()", "Invalid parameter for pilotL_setFuel."));
   // A ship that burns no fuel has no jump count.
   EXPECT_EQ(eval("p:stats().jumps"), "-1");
   // With 300 fuel left by the last row and 100 burnt per jump, 300 / 100 gives 3 jumps.
   p->fuel_consumption = 100.;
   EXPECT_EQ(eval("p:stats().jumps"), "3");
}

TEST_F(PilotOutfitRows, PayStopsAtTwoToTheFiftyThird) {
   makeP(hull);
   // Credits are clamped to [0, 2^53]. 2^53 (9007199254740992) is the point past which a double
   // can no longer hold every integer. A fractional amount moves three in either direction here:
   // 10 - 2.5 gives 7 and 10 + 2.5 gives 13.
   const struct {
      int64_t before;
      const char* amount;
      int64_t after;
   } cases[] = {
      {0, "1e300", 9007199254740992LL},
      {9007199254740990LL, "5", 9007199254740992LL},
      {3, "-5", 0},
      {10, "-2.5", 7},
      {10, "2.5", 13},
      {10, "-1e300", 0},
      {10, "0", 10},
      {10, "math.huge", 9007199254740992LL},
   };
   for (const auto& c : cases) {
      p->credits = c.before;
      ASSERT_EQ(run(std::string("p:pay(") + c.amount + ")"), "") << c.amount;
      EXPECT_EQ(p->credits, c.after) << c.amount;
   }
   p->credits = 10;
   // NaN is refused before anything changes, so the credits stay at 10.
   EXPECT_TRUE(raises("p:pay(0/0)", "Invalid parameter for pilotL_pay."));
   EXPECT_EQ(p->credits, 10);
}

TEST_F(PilotOutfitRows, SetHealthRevivesADyingPilot) {
   makeP(hull);
   for (int f : {PILOT_DEAD, PILOT_DEATH_SOUND, PILOT_EXPLODED, PILOT_DISABLED, PILOT_DISABLED_PERM})
      pilot_setFlag(p, f);
   p->armour = 0.;
   // Restoring health also clears every death and disable flag set above and zeroes the stress,
   // which brings a dead pilot back.
   ASSERT_EQ(run("p:setHealth(50, 100)"), "");
   EXPECT_EQ(p->armour, 50.);
   EXPECT_EQ(p->shield, 50.);
   EXPECT_EQ(p->stress, 0.);
   for (int f : {PILOT_DEAD, PILOT_DEATH_SOUND, PILOT_EXPLODED, PILOT_DISABLED, PILOT_DISABLED_PERM})
      EXPECT_FALSE(pilot_isFlag(p, f)) << f;
   // Stress up to the armour disables.
   ASSERT_EQ(run("p:setHealth(40, 0, 100)"), "");
   EXPECT_EQ(p->stress, 40.);
   EXPECT_TRUE(pilot_isFlag(p, PILOT_DISABLED));
   EXPECT_EQ(eval("select(4, p:health())"), "true");
}

TEST_F(PilotOutfitRows, IntrinsicStatisticsSetReadAndReset) {
   makeP(hull);
   double speed = p->speed;
   // The single-name form sets 10. The table form adds a further 10 that compounds, 1.1 × 1.1 =
   // 1.21, so the value reads 21 and the speed scales by 1.21. A third argument of true replaces
   // the value, giving 5. intrinsicReset brings the speed back to its start.
   ASSERT_EQ(run("p:intrinsicSet('speed_mod', 10)"), "");
   EXPECT_EQ(eval("p:intrinsicGet('speed_mod')"), "10");
   ASSERT_EQ(run("p:intrinsicSet({speed_mod = 10})"), "");
   // Percentages compound.
   EXPECT_EQ(eval("p:intrinsicGet('speed_mod')"), "21");
   EXPECT_EQ(eval("p:shipstat('speed_mod')"), "21");
   EXPECT_NEAR(p->speed, speed * 1.21, 1e-9);
   ASSERT_EQ(run("p:intrinsicSet({speed_mod = 5}, nil, true)"), "");
   EXPECT_EQ(eval("p:intrinsicGet().speed_mod"), "5");
   EXPECT_TRUE(raises("p:intrinsicSet({speed_mod = 'fast'})", "statistic values must be numbers"));
   EXPECT_TRUE(raises("p:intrinsicSet('speed_mod')", "number expected, got no value"));
   ASSERT_EQ(run("p:intrinsicReset()"), "");
   EXPECT_EQ(eval("p:intrinsicGet('speed_mod')"), "0");
   EXPECT_NEAR(p->speed, speed, 1e-9);
}

TEST_F(PilotOutfitRows, StatsWorthSpeedLimitAndColour) {
   makeP(hull);
   EXPECT_EQ(eval("p:stats().armour"), "100");
   // speed_max is the base speed plus thrust / (3 × mass), and the thrust in stats is divided by
   // the mass.
   EXPECT_NEAR(std::stod(eval("p:stats().speed_max")), p->speed + p->thrust / (3. * p->solid.mass), 1e-9);
   EXPECT_NEAR(std::stod(eval("p:stats().thrust")), p->thrust / p->solid.mass, 1e-9);
   EXPECT_EQ(eval("p:value()"), "1000");
   // A limit of 50 sets the flag and caps the speed at 50; a limit of 0 removes it.
   ASSERT_EQ(run("p:setSpeedLimit(50)"), "");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_SPEED_LIMIT));
   EXPECT_LE(p->speed, 50.);
   ASSERT_EQ(run("p:setSpeedLimit(0)"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_SPEED_LIMIT));
   // The colour follows the relation; without the player nothing hides it.
   auto colour = [&]() {
      lua_settop(lua->L, 0);
      EXPECT_EQ(run("c = p:colour()"), "");
      vlua_getenv(lua->env, "c");
      // The colour is read as userdata from the global c, and "none" stands in when there is no
      // userdata, so that each relation state yields a string that can be compared.
      const glColour* c = static_cast<const glColour*>(lua_touserdata(lua->L, -1));
      std::string s = (c != nullptr) ? std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b) : "none";
      lua_settop(lua->L, 0);
      return s;
   };
   std::string neutral = colour();
   ASSERT_EQ(run("p:setHostile()"), "");
   std::string hostile = colour();
   EXPECT_NE(hostile, neutral);
   ASSERT_EQ(run("p:disable()"), "");
   EXPECT_NE(colour(), hostile);
}

} // namespace
