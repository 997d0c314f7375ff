// Damage types: reading "damagetype.xml", lookups, and the split of a damage into
// shield damage, armour damage and knockback.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <SDL.h>
#include <physfs.h>

#include "damagetype.hpp"
#include "shipstats.hpp"
#include "velk.hpp"

namespace {

// Fixture that starts PhysFS and clears the quit flag for each test; TearDown frees the loaded
// types before shutting PhysFS down.
class DamageTypes : public ::testing::Test {
protected:
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      // The quit flag is cleared because loading can set it, as QuitRequestEndsLoading shows.
      quit = 0;
   }
   void TearDown() override {
      dtype_free();
      PHYSFS_deinit();
      quit = 0;
   }
   // Mounts dir, runs dtype_load and returns everything it wrote to stderr. The return code goes
   // to ret when ret is given.
   static std::string loadFrom(const std::string& dir, int* ret = nullptr) {
      EXPECT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0) << dir;
      ::testing::internal::CaptureStderr();
      int r = dtype_load();
      if (ret != nullptr)
         *ret = r;
      return ::testing::internal::GetCapturedStderr();
   }
};

}  // namespace

TEST_F(DamageTypes, DataPackHasTheTypesTheEngineNeeds) {
   // The real data pack loads without writing anything to stderr.
   EXPECT_EQ(loadFrom(VELK_SOURCE_DAT), "");
   for (const char* name : {"normal", "explosion_splash", "nebula"})
      EXPECT_GE(dtype_get(name), 0) << name;

   // Nebula damage is resisted by the nebula statistics on both sides.
   ShipStats s;
   ss_statsReset(&s);
   s.nebu_absorb_shield = 0.5;
   s.nebu_absorb_armour = 0.25;
   // Worked example with 10 damage and absorb 1: the shield gets 10 × (1 − 0.5) = 5 and the armour
   // gets 10 × (1 − 0.25) = 7.5.
   Damage d{dtype_get("nebula"), 0., 10., 0.};
   double sh, ar;
   dtype_calcDamage(&sh, &ar, 1., nullptr, &d, &s);
   EXPECT_DOUBLE_EQ(sh, 5.);
   EXPECT_DOUBLE_EQ(ar, 7.5);
}

TEST_F(DamageTypes, FixtureEntriesAndWarnings) {
   // This fixture loads despite its faults: each problem gives a warning instead of stopping the
   // load.
   std::string err = loadFrom(VELK_TEST_DATA "/damagetype/good");
   for (const char* w : {"[dtype_load] 'damagetype.xml' has unknown node 'weird'.",
                         "[ss_typeFromName] ss_typeFromName: No ship stat matching 'warp_factor'",
                         "[DTYPE_parse] Unknown node of type 'colour' in damage node 'odd'.",
                         "[DTYPE_parse] DTYPE 'odd' invalid 'shield' element",
                         "[DTYPE_parse] DTYPE 'odd' invalid 'armour' element",
                         "[DTYPE_parse] DTYPE 'odd' invalid 'knockback' element",
                         "[DTYPE_parse] 'damagetype.xml' has a damage type without a name; it is skipped."})
      EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;

   // File order, the nameless type left out; a repeated name finds the first.
   EXPECT_EQ(dtype_count(), 5);
   // "split" is at index 0 and is also the name at index 2, so the repeated name looks up the
   // first entry.
   EXPECT_EQ(dtype_get("split"), 0);
   EXPECT_EQ(dtype_get("normal"), 1);
   EXPECT_EQ(dtype_get("odd"), 3);
   EXPECT_EQ(dtype_get("bare"), 4);
   EXPECT_STREQ(dtype_name(2), "split");

   ::testing::internal::CaptureStderr();
   // Lookup is case-sensitive. A miss returns -1 and logs a warning.
   EXPECT_EQ(dtype_get("Normal"), -1);
   EXPECT_EQ(::testing::internal::GetCapturedStderr(),
             "Warning: [dtype_get] Damage type 'Normal' not found in stack.\n");
}

TEST_F(DamageTypes, CalcDamage) {
   loadFrom(VELK_TEST_DATA "/damagetype/good");
   ShipStats none;
   ss_statsReset(&none);
   struct Case {
      const char* type;
      double resist;  // nebu_absorb_armour of the target; NaN: no statistics given
      double absorb;
      double shield, armour, knockback;
   };
   // With 10 damage, "split" gives 15 shield, 5 armour and 0.25 knockback when unresisted. A
   // resistance r scales shield and armour by 1 − r, floored at zero, and absorb scales them
   // again: 0.2 and 0.5 give 15 × 0.8 × 0.5 = 6.
   const Case cases[] = {
      {"split", NAN, 1., 15., 5., 0.25},
      {"split", 0., 1., 15., 5., 0.25},
      {"split", 0.2, 1., 12., 4., 0.25},
      {"split", 1.3, 1., 0., 0., 0.25},     // resisting more than all cancels it
      {"split", -0.5, 1., 22.5, 7.5, 0.25},  // a negative resistance adds to it
      {"split", 0.2, 0.5, 6., 2., 0.25},
      {"normal", 0.9, 1., 10., 10., 0.},    // no resisting statistic
      {"odd", NAN, 1., -10., -20., -0.5},    // invalid values were kept
      {"bare", NAN, 1., 0., 0., 0.},
   };
   for (const Case& c : cases) {
      ShipStats s = none;
      // A NaN resistance means no statistics pointer is passed. Otherwise only nebu_absorb_armour
      // differs from the reset stats.
      s.nebu_absorb_armour = std::isnan(c.resist) ? 0. : c.resist;
      Damage d{dtype_get(c.type), 0., 10., 0.};
      // Starting the outputs at -1 shows whether the call wrote them.
      double sh = -1., ar = -1., kb = -1.;
      dtype_calcDamage(&sh, &ar, c.absorb, &kb, &d, std::isnan(c.resist) ? nullptr : &s);
      EXPECT_DOUBLE_EQ(sh, c.shield) << c.type << " " << c.resist;
      EXPECT_DOUBLE_EQ(ar, c.armour) << c.type << " " << c.resist;
      EXPECT_DOUBLE_EQ(kb, c.knockback) << c.type << " " << c.resist;
   }

   // Shield and knockback outputs are optional.
   Damage d{0, 0., 10., 0.};
   double ar = -1.;
   // Type 0 is "split", and its armour share without statistics is 5.
   dtype_calcDamage(nullptr, &ar, 1., nullptr, &d, nullptr);
   EXPECT_DOUBLE_EQ(ar, 5.);
}

TEST_F(DamageTypes, InvalidTypeWritesZeros) {
   loadFrom(VELK_TEST_DATA "/damagetype/good");
   // -1 is below the range, 5 equals the count and so is one past the last index, and 99 is far
   // out.
   for (int type : {-1, 5, 99}) {
      Damage d{type, 0.5, 10., 3.};
      double sh = -1., ar = -1., kb = -1.;
      ::testing::internal::CaptureStderr();
      dtype_calcDamage(&sh, &ar, 1., &kb, &d, nullptr);
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, "Warning: [dtype_calcDamage] Damage type '" + std::to_string(type) + "' is invalid.\n");
      EXPECT_EQ(sh, 0.) << type;
      EXPECT_EQ(ar, 0.) << type;
      EXPECT_EQ(kb, 0.) << type;
      ::testing::internal::CaptureStderr();
      // With the optional outputs null, the armour output is still zeroed.
      dtype_calcDamage(nullptr, &ar, 1., nullptr, &d, nullptr);
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(ar, 0.) << type;
   }
}

TEST_F(DamageTypes, QuitRequestEndsLoading) {
   // A quit request waiting in the event queue is seen before the first entry.
   ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
   SDL_Event ev{};
   ev.type = SDL_QUIT;
   SDL_PushEvent(&ev);
   int ret;
   // Loading ends quietly: it returns 0, sets quit and keeps no types.
   EXPECT_EQ(loadFrom(VELK_TEST_DATA "/damagetype/good", &ret), "");
   SDL_Quit();
   EXPECT_EQ(ret, 0);
   EXPECT_EQ(quit, 1);
   EXPECT_EQ(dtype_count(), 0);
}

TEST_F(DamageTypes, MissingFileLeavesAnEmptyTable) {
   int ret;
   // This directory has no damagetype.xml of its own, so loading returns -1 and the error names
   // the file.
   std::string err = loadFrom(VELK_TEST_DATA "/damagetype", &ret);
   EXPECT_EQ(ret, -1);
   EXPECT_NE(err.find("damagetype.xml"), std::string::npos) << err;
   EXPECT_EQ(dtype_count(), 0);
}

TEST_F(DamageTypes, MalformedFilesAreFatal) {
   struct Case {
      const char* dir;
      const char* error;
   };
   const Case cases[] = {
      {"badroot", "Malformed 'damagetype.xml' file: missing root element 'dtypes'"},
      {"empty", "Malformed 'damagetype.xml' file: does not contain elements"},
   };
   for (const Case& c : cases) {
      std::string dir = std::string(VELK_TEST_DATA "/damagetype/") + c.dir;
      // EXPECT_DEATH runs the block in a child process, so the fatal error ends only the child.
      // The mount is done inside the block so the child has it.
      EXPECT_DEATH(
         {
            PHYSFS_mount(dir.c_str(), nullptr, 1);
            dtype_load();
         },
         c.error)
         << c.dir;
   }
}
