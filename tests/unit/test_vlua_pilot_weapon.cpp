// The Lua pilot module's rows for weapon sets, activated outfits, ammunition and
// mounted outfits, on ship classes and outfits made in code.
#include <gtest/gtest.h>

#include "pilot_weapon.hpp"
#include "vlua_pilot_rows.hpp"
#include "vlua_pilot_test.hpp"

namespace {

// Fixture: a hull with three weapon slots and then three utility slots, which the tests address as
// outfits[0..2] and outfits[3..5]. The gun sits in 0 and the launcher in 1, slot 2 stays empty, a
// Booster sits in 3 and 5 and the Burner in 4. Tests add set entries through add() and then read
// pilot p's rows from Lua.
struct PilotWeaponRows : LuaPilotFixture {
   Ship* hull = nullptr;
   Pilot* p = nullptr;
   Outfit *gun = nullptr, *tube = nullptr, *dumb = nullptr, *seeker = nullptr, *mod = nullptr, *ab = nullptr;

   void SetUp() override {
      LuaPilotFixture::SetUp();
      hull = ship("Hull");
      for (int i = 0; i < 3; i++)
         slot(hull, OUTFIT_SLOT_WEAPON);
      slot(hull, OUTFIT_SLOT_UTILITY);
      slot(hull, OUTFIT_SLOT_UTILITY);
      slot(hull, OUTFIT_SLOT_UTILITY);
      gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
      // A 2 s delay: the readiness test sets the reload timer to 1 s and expects a cooldown of
      // 0.5.
      gun->u.blt.delay = 2.;
      dumb = outfit("Slug", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA, 0.);
      dumb->u.amm.ai = AMMO_AI_UNGUIDED;
      seeker = outfit("Hunter", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA, 0.);
      seeker->u.amm.ai = AMMO_AI_SEEK;
      tube = outfit("Tube", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
      tube->u.lau.ammo = dumb;
      // Four rounds per launcher is what max_ammo reads back. A 2 s lock-on with lockon_timer at
      // 0.5 reads 0.75, which is 1 − 0.5 / 2.
      tube->u.lau.amount = 4;
      tube->u.lau.delay = 1.;
      tube->u.lau.lockon = 2.;
      mod = outfit("Booster", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
      mod->u.mod.active = 1;
      // Duration 10 and cooldown 8 divide the actives' timers: stimer 5 while on gives duration
      // 0.5, and stimer 2 in cooldown gives cooldown 0.25.
      mod->u.mod.duration = 10.;
      mod->u.mod.cooldown = 8.;
      ab = outfit("Burner", OUTFIT_TYPE_AFTERBURNER, OUTFIT_SLOT_UTILITY);
      // With heat_T at 400 the Burner's active row reads temp 0.5, which fits (400 − 300) / 200.
      ab->u.afb.heat_base = 300.;
      ab->u.afb.heat_cap = 200.;
      // bind exposes the pilot to the Lua chunks as the global p.
      p = bind("p", make(hull, id("Alpha")));
      // Gun, launcher and an empty weapon slot; two modifications and an afterburner.
      pilot_addOutfitRaw(p, gun, p->outfits[0]);
      pilot_addOutfitRaw(p, tube, p->outfits[1]);
      pilot_addOutfitRaw(p, mod, p->outfits[3]);
      pilot_addOutfitRaw(p, ab, p->outfits[4]);
      pilot_addOutfitRaw(p, mod, p->outfits[5]);
      pilot_calcStats(p);
      // Marks the three utility slots active; the actives test lists all three of them.
      for (int i : {3, 4, 5})
         p->outfits[i]->active = 1;
      p->target = p->id;
   }
   // The set's rows: (set index, slot index, level).
   void add(int set, int slot, int level) {
      pilot_weapSetAdd(p, set, p->outfits[slot], level);
      p->outfits[slot]->level = level;
   }
};

// Lua set numbers count from 1. Both 0 and 1 reach set index 0, 15 and 20 reach the last index 14,
// and a numeric string counts as its number. Set 7 (index 6) has no entries, and its first result
// is the name "Unused".
TEST_F(PilotWeaponRows, SetNumbersAreClamped) {
   add(0, 0, 0);
   add(14, 1, 1);
   EXPECT_EQ(eval("select(2, p:weapset(0))[1].name"), "Gun");
   EXPECT_EQ(eval("select(2, p:weapset(1))[1].name"), "Gun");
   EXPECT_EQ(eval("select(2, p:weapset('1'))[1].name"), "Gun");
   EXPECT_EQ(eval("select(2, p:weapset(20))[1].name"), "Tube");
   EXPECT_EQ(eval("select(2, p:weapset(15))[1].name"), "Tube");
   EXPECT_EQ(eval("#select(2, p:weapset(7))"), "0");
   EXPECT_EQ(eval("p:weapset(7)"), "Unused");
   EXPECT_TRUE(raises("p:weapset(nil)", "Invalid parameter for pilotL_weapset."));
   EXPECT_TRUE(raises("p:weapset({})", "Invalid parameter for pilotL_weapset."));
   EXPECT_TRUE(raises("p:weapset('one')", "Invalid parameter for pilotL_weapset."));
}

// However far past the ends, a set number selects the first or the last set:
// read with a cast, -2^32, -1e300 and -inf selected the last set. NaN names none.
TEST_F(PilotWeaponRows, SetNumbersFarPastTheEndsAreClamped) {
   add(0, 0, 0);
   add(14, 1, 1);
   p->weapon_sets[0].type = WEAPSET_TYPE_WEAPON;
   p->weapon_sets[14].type = WEAPSET_TYPE_ACTIVE;
   p->outfits[0]->heat_T = 800.;
   p->outfits[1]->heat_T = 1100.;
   const std::string heat1 = eval("table.concat({p:weapsetHeat(1)}, ',')");
   const std::string heat15 = eval("table.concat({p:weapsetHeat(15)}, ',')");
   // Guards the loop below: unless the first and last sets differ in heat, a clamp to the wrong
   // end would go unnoticed.
   ASSERT_NE(heat1, heat15);
   // Each case is a Lua expression and whether it must reach the first set. The case 1.9 reaches
   // set 1 rather than the empty set 2, so fractions are not rounded up.
   struct Case {
      const char* n;
      bool first;
   } cases[] = {
      {"-2^32", true},      {"-2^31 - 1", true}, {"-1e300", true}, {"-1/0", true}, {"1.9", true},
      {"2^32 + 1", false},  {"2^31", false},     {"1e300", false}, {"1/0", false}, {"15.5", false},
   };
   for (const Case& c : cases) {
      const std::string n = c.n;
      EXPECT_EQ(eval("select(2, p:weapset(" + n + "))[1].name"), c.first ? "Gun" : "Tube") << n;
      EXPECT_EQ(eval("p:weapsetType(" + n + ")"), c.first ? "weapon" : "active") << n;
      EXPECT_EQ(eval("table.concat({p:weapsetHeat(" + n + ")}, ',')"), c.first ? heat1 : heat15) << n;
   }
   // NaN is refused by all three bindings, each naming itself in the message.
   for (const char* fn : {"weapset", "weapsetType", "weapsetHeat"})
      EXPECT_TRUE(raises(std::string("p:") + fn + "(0/0)", std::string("Invalid parameter for pilotL_") + fn + "."))
         << fn;
}

// The gun is entered at level 1 and the launcher at level 0. p:weapset(true) lists every weapon
// with level-0 entries first and reports levels one higher, so Tube reads 1 and Gun reads 2. With
// true, the first result matches the active set's, which is set index 0 here.
TEST_F(PilotWeaponRows, AllWeaponsPrimariesFirst) {
   add(0, 0, 1);
   add(0, 1, 0);
   p->active_set = 0;
   EXPECT_EQ(eval("select(1, p:weapset(true))"), eval("select(1, p:weapset())"));
   EXPECT_EQ(eval("#select(2, p:weapset(true))"), "2");
   EXPECT_EQ(eval("select(2, p:weapset(true))[1].name"), "Tube");
   EXPECT_EQ(eval("select(2, p:weapset(true))[1].level"), "1");
   EXPECT_EQ(eval("select(2, p:weapset(true))[2].name"), "Gun");
   EXPECT_EQ(eval("select(2, p:weapset(true))[2].level"), "2");
}

TEST_F(PilotWeaponRows, EntriesShowReadinessAmmunitionAndLockOn) {
   add(0, 0, 0);
   add(0, 1, 0);
   run("w = nil");
   // field(k, f) reads field f of entry k of Lua set 1. It evaluates afresh on each call, so
   // changes made to the pilot in between show up.
   auto field = [&](int k, const char* f) {
      return eval("select(2, p:weapset(1))[" + std::to_string(k) + "]." + f);
   };
   // Ready, and halfway through a reload.
   EXPECT_EQ(field(1, "cooldown"), "1");
   p->outfits[0]->timer = 1.;
   EXPECT_EQ(field(1, "cooldown"), "0.5");
   EXPECT_EQ(field(1, "type"), "Bolt Cannon");
   // A bolt cannon reports track −1 and no ammunition.
   EXPECT_EQ(field(1, "track"), "-1");
   EXPECT_EQ(field(1, "ammo"), "nil");
   // Loaded but empty: left 0.
   p->outfits[1]->u.ammo = dumb;
   p->outfits[1]->quantity = 0;
   EXPECT_EQ(field(2, "ammo"), "Slug");
   EXPECT_EQ(field(2, "max_ammo"), "4");
   EXPECT_EQ(field(2, "left"), "0");
   EXPECT_EQ(field(2, "left_p"), "0");
   // Unguided rounds have no lock-on; guided ones do.
   EXPECT_EQ(field(2, "lockon"), "nil");
   EXPECT_EQ(field(2, "in_arc"), "nil");
   // The slot's loaded u.ammo is still Slug, yet switching the launcher's ammunition to the
   // seeking kind makes lockon and in_arc appear.
   tube->u.lau.ammo = seeker;
   p->outfits[1]->lockon_timer = 0.5;
   EXPECT_EQ(field(2, "lockon"), "0.75");
   EXPECT_EQ(field(2, "in_arc"), "false");
   // An instant set holding the launcher.
   p->weapon_sets[4].type = WEAPSET_TYPE_WEAPON;
   pilot_weapSetAdd(p, 4, p->outfits[1], 0);
   EXPECT_EQ(field(2, "instant"), "5");
   EXPECT_EQ(field(1, "instant"), "nil");
}

// The expected values are 0 at 500 K and below, rise by 0.5 per 100 K from 800 K to 1100 K, and
// stay at 2 above that.
TEST_F(PilotWeaponRows, HeatOfSlotsAndSets) {
   const struct {
      double T, h;
   } cases[] = {{250., 0.}, {500., 0.}, {800., 0.5}, {950., 1.25}, {1100., 2.}, {3000., 2.}};
   for (const auto& c : cases)
      EXPECT_DOUBLE_EQ(pilotL_heat(c.T), c.h) << c.T;
   add(0, 0, 0);
   add(0, 1, 1);
   p->outfits[0]->heat_T = 800.;
   p->outfits[1]->heat_T = 1100.;
   EXPECT_EQ(eval("select(2, p:weapset(1))[1].temp"), "0.5");
   // weapsetHeat gives two values. With slot heats of 0.5 (800 K) and 2 (1100 K), these are 1.25,
   // the mean, and 2, the highest. Empty set 9 gives 0,0, as does fighter_bay on a pilot with no
   // bays.
   EXPECT_EQ(eval("table.concat({p:weapsetHeat(1)}, ',')"), "1.25,2");
   EXPECT_EQ(eval("table.concat({p:weapsetHeat(9)}, ',')"), "0,0");
   EXPECT_EQ(eval("table.concat({p:weapsetHeat('fighter_bay')}, ',')"), "0,0");
   EXPECT_EQ(eval("table.concat({p:weapsetHeat('all')}, ',')"), "1.25,2");
   // All slots: the modifications and the afterburner do not count.
   p->outfits[3]->heat_T = 2000.;
   EXPECT_EQ(eval("table.concat({p:weapsetHeat(true)}, ',')"), "1.25,2");
   // An unknown set name raises an error naming it; nil is refused as an invalid parameter.
   EXPECT_TRUE(raises("p:weapsetHeat('x')", "'x' is not a valid weapon set name."));
   EXPECT_TRUE(raises("p:weapsetHeat(nil)", "Invalid parameter for pilotL_weapsetHeat."));
}

// A set of type weapon with no entries reads nil, and once it holds the gun it reads its type.
// With no argument the active set is used. Unlike weapset, weapsetType refuses a string.
TEST_F(PilotWeaponRows, KindsOfSets) {
   p->weapon_sets[2].type = WEAPSET_TYPE_WEAPON;
   EXPECT_EQ(eval("p:weapsetType(3)"), "nil");
   pilot_weapSetAdd(p, 2, p->outfits[0], 0);
   EXPECT_EQ(eval("p:weapsetType(3)"), "weapon");
   p->weapon_sets[2].type = WEAPSET_TYPE_ACTIVE;
   EXPECT_EQ(eval("p:weapsetType(3)"), "active");
   p->active_set = 2;
   EXPECT_EQ(eval("p:weapsetType()"), "active");
   EXPECT_TRUE(raises("p:weapsetType('x')", "number expected, got string"));
}

// Set indices 2 and 6 are reported as weapsets 3 and 7, and the Burner has none and reads nil.
// With no argument the rows follow slot order 3, 4, 5. With true they are ordered by set number,
// with the one that has no set last.
TEST_F(PilotWeaponRows, ActivesInSlotOrSetOrder) {
   p->outfits[5]->weapset = 2;
   p->outfits[3]->weapset = 6;
   p->outfits[3]->state = PILOT_OUTFIT_ON;
   p->outfits[3]->stimer = 5.;
   p->outfits[5]->state = PILOT_OUTFIT_COOLDOWN;
   p->outfits[5]->stimer = 2.;
   p->outfits[4]->heat_T = 400.;
   auto names = [&](const char* arg) {
      return eval(std::string("(function() local t = {} for _, a in ipairs(p:actives(") + arg +
                  ")) do t[#t + 1] = a.name .. ':' .. a.state .. ':' .. tostring(a.weapset) end "
                  "return table.concat(t, ' ') end)()");
   };
   EXPECT_EQ(names(""), "Booster:on:7 Burner:off:nil Booster:cooldown:3");
   EXPECT_EQ(names("true"), "Booster:cooldown:3 Booster:on:7 Burner:off:nil");
   EXPECT_EQ(eval("p:actives()[1].duration"), "0.5");
   EXPECT_EQ(eval("p:actives()[3].cooldown"), "0.25");
   EXPECT_EQ(eval("p:actives()[2].temp"), "0.5");
}

TEST_F(PilotWeaponRows, OutfitsAndSlotsById) {
   // Five counts only the filled slots, so the empty weapon slot 2 is left out. 'weapon' and
   // 'utility' count by slot type, and 'engine' is not a name accepted here.
   EXPECT_EQ(eval("#p:outfits()"), "5");
   EXPECT_EQ(eval("#p:outfits('weapon')"), "2");
   EXPECT_EQ(eval("#p:outfits('utility')"), "3");
   EXPECT_EQ(eval("#p:outfits('structure')"), "0");
   EXPECT_TRUE(raises("p:outfits('engine')", "Unknown slot type 'engine'"));
   // IDs count from 1: ID 2 is slot index 1, the launcher, and ID 3 is the empty slot, which gives
   // nil. Errors show the index, ID − 1, so 0 reports −1 and 7 reports 6, which is past the last
   // index, 5.
   EXPECT_EQ(eval("p:outfitByID(2) == p:outfits()[2]"), "true");
   EXPECT_EQ(eval("p:outfitByID(3)"), "nil");
   EXPECT_TRUE(raises("p:outfitByID(0)", "Pilot 'Hull' outfit ID '-1' is out of range!"));
   EXPECT_TRUE(raises("p:outfitByID(7)", "outfit ID '6' is out of range!"));
   // Slot numbers are whole: read with a cast, 2^32 + 2 and 2.5 named slot 2.
   const char* not_whole[] = {"2^32 + 2", "2.5", "0/0", "1/0", "-2^31", "2^31"};
   for (const char* n : not_whole)
      EXPECT_TRUE(raises(std::string("p:outfitByID(") + n + ")",
                         "is not a whole number from -2147483647 to 2147483647."))
         << n;
   EXPECT_TRUE(raises("p:outfitByID(2^32 + 2)", "Outfit slot 4294967298 is not a whole number"));
   // The whole-number check allows values down to −2147483647. Subtracting 1 then gives
   // −2147483648, which is refused as out of range, as is 2^31 − 1, which becomes 2147483646.
   EXPECT_TRUE(raises("p:outfitByID(-2^31 + 1)", "outfit ID '-2147483648' is out of range!"));
   EXPECT_TRUE(raises("p:outfitByID(2^31 - 1)", "outfit ID '2147483646' is out of range!"));
   // Only the launcher holds ammunition, so the list has one entry.
   EXPECT_EQ(eval("#p:ammo()"), "1");
}

} // namespace
