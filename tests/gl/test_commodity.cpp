// Commodities and money texts: the credit and price texts at every scale, the
// catalogue read from a fixture folder (defaults, warnings, a broken file between
// good ones, a quit request), run-time commodities, and the "cargo" effects of
// jettisoned cargo.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "commodity.hpp"
#include "gl_fixture.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "velk.hpp"

namespace {

const char* const FIXTURES = VELK_TEST_DATA "/commodity";

// U+00A0 (no-break space) and U+00A2 (cent sign) in UTF-8.
#define NBSP "\xC2\xA0"
#define CENT "\xC2\xA2"

std::string credits(credits_t c, int decimals, int* ret = nullptr) {
   char buf[ECON_CRED_STRLEN];
   int r = credits2str(buf, c, decimals);
   if (ret != nullptr)
      *ret = r;
   return buf;
}

TEST(CommodityMoney, CreditsAtEveryScale) {
   struct Case {
      credits_t amount;
      int decimals;
      const char* text;
   };
   const Case cases[] = {
      {999, 2, "999.00" NBSP CENT},
      {1000, 2, "1.00" NBSP "k" CENT},
      {999499, 2, "999.50" NBSP "k" CENT}, // still the k scale
      {999500, 2, "1.00" NBSP "M" CENT},
      {999499999, 2, "999.50" NBSP "M" CENT},
      {999500000, 2, "1.00" NBSP "G" CENT},
      {999500000000LL, 2, "1.00" NBSP "T" CENT},
      {999500000000000LL, 2, "1.00" NBSP "P" CENT},
      {999500000000000000LL, 2, "1.00" NBSP "E" CENT},
      {INT64_MAX, 2, "9.22" NBSP "E" CENT},
      {1500, -1, "1500" NBSP CENT}, // no scale below 0 decimals
      {123456789, -5, "123456789" NBSP CENT},
      {-5000, 2, "-5000.00" NBSP CENT}, // negative amounts are never scaled
      {0, 0, "0" NBSP CENT},
      {949, 0, "949" NBSP CENT},
      {950, 0, "1" NBSP "k" CENT}, // would round to 1000 with no decimals
      {1234, 3, "1.234" NBSP "k" CENT},
   };
   for (const Case& c : cases) {
      int ret = 0;
      std::string s = credits(c.amount, c.decimals, &ret);
      EXPECT_EQ(s, c.text) << c.amount << " with " << c.decimals;
      EXPECT_EQ(ret, (int)s.size()) << c.amount;
   }
}

TEST(CommodityMoney, LongTextReportsItsFullLength) {
   int ret = 0;
   std::string s = credits(1, 2000, &ret);
   EXPECT_EQ(s.size(), (size_t)ECON_CRED_STRLEN - 1);
   EXPECT_GT(ret, ECON_CRED_STRLEN);
}

TEST(CommodityMoney, PriceMarkedWhenUnaffordable) {
   struct Case {
      credits_t price, credits;
      const char* text;
   };
   const Case cases[] = {
      {100, 99, "#X* 100.00" NBSP CENT "#0"},
      {100, 100, "100.00" NBSP CENT},
      {1500000, 2000000, "1.50" NBSP "M" CENT},
      {-10, -20, "#X* -10.00" NBSP CENT "#0"},
   };
   for (const Case& c : cases) {
      char buf[ECON_CRED_STRLEN];
      price2str(buf, c.price, c.credits, 2);
      EXPECT_STREQ(buf, c.text) << c.price << " against " << c.credits;
   }

   // A text too long for the buffer warns and is still cut to fit, mark included.
   char buf[ECON_CRED_STRLEN];
   ::testing::internal::CaptureStderr();
   price2str(buf, 5, 0, 2000);
   std::string log = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(log.find("Warning: [price2str] Credits output was truncated: 5.000"), std::string::npos) << log;
   EXPECT_EQ(strncmp(buf, "#X* 5.000", 9), 0);
   EXPECT_EQ(strlen(buf), (size_t)ECON_CRED_STRLEN - 1);
}

// The catalogue of the fixture folder alone: the pack's dat/ is set aside while
// these tests run, so the fixture's own fallback images are the ones found.
class CommodityLoad : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_NE(PHYSFS_unmount(VELK_SOURCE_DAT), 0);
      ASSERT_NE(PHYSFS_mount(FIXTURES, nullptr, 0), 0);
   }
   static void TearDownTestSuite() {
      PHYSFS_unmount(FIXTURES);
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
   }
   void SetUp() override {
      GLTest::SetUp();
      quit = 0;
      ::testing::internal::CaptureStderr();
      commodity_load();
      log = ::testing::internal::GetCapturedStderr();
   }
   void TearDown() override {
      commodity_free();
      quit = 0;
      GLTest::TearDown();
   }
   bool warned(const std::string& w) const { return log.find(w) != std::string::npos; }
   std::string log;
};

TEST_F(CommodityLoad, BrokenFileIsSkippedAndTheRestLoad) {
   // Files in listing order; the broken one leaves no record, and the nested
   // folder is not read.
   ASSERT_EQ(array_size(commodity_stack), 4) << log;
   EXPECT_EQ(commodity_stack[0].name, "Test Grain");
   EXPECT_EQ(commodity_stack[1].name, "Test Scrap");
   EXPECT_EQ(commodity_stack[2].name, "Test Junk");
   EXPECT_EQ(commodity_stack[3].name, "");
   EXPECT_TRUE(warned("Unable to parse document 'commodities/b_broken.xml'")) << log;
   EXPECT_EQ(commodity_getW("Test Broken"), nullptr);
   EXPECT_EQ(commodity_getW("Test Nested"), nullptr);

   // Only priced commodities have a price model.
   ASSERT_EQ(array_size(econ_comm), 2);
   EXPECT_EQ(econ_comm[0], 0);
   EXPECT_EQ(econ_comm[1], 1);
   // The pickup store exists, empty.
   ASSERT_NE(gatherable_stack, nullptr);
   EXPECT_EQ(array_size(gatherable_stack), 0);
}

TEST_F(CommodityLoad, ElementsAndModifiers) {
   const Commodity* c = commodity_get("Test Grain");
   ASSERT_NE(c, nullptr);
   EXPECT_EQ(c->description, "Sacks of grain.");
   EXPECT_EQ(c->price, 100.);
   EXPECT_EQ(c->standard, 1);
   EXPECT_EQ(c->population_modifier, 1.5);
   EXPECT_EQ(c->period, 90.);
   EXPECT_EQ(c->temporary, 0);
   ASSERT_NE(c->gfx_store, nullptr);
   EXPECT_EQ(c->gfx_store->name, "gfx/commodity/t_box.webp");
   ASSERT_NE(c->gfx_space, nullptr);
   EXPECT_EQ(c->gfx_space->name, "gfx/commodity/space/t_box.webp");

   // Newest first; the modifier without "type" is left out with a warning.
   ASSERT_NE(c->planet_modifier, nullptr);
   EXPECT_EQ(c->planet_modifier->name, "K");
   EXPECT_EQ(c->planet_modifier->value, 2.f);
   ASSERT_NE(c->planet_modifier->next, nullptr);
   EXPECT_EQ(c->planet_modifier->next->name, "M");
   EXPECT_EQ(c->planet_modifier->next->value, 0.5f);
   EXPECT_EQ(c->planet_modifier->next->next, nullptr);
   ASSERT_NE(c->faction_modifier, nullptr);
   EXPECT_EQ(c->faction_modifier->name, "Traders");
   EXPECT_EQ(c->faction_modifier->value, 1.25f);
   EXPECT_TRUE(warned("Warning: [commodity_parse] Commodity 'Test Grain' has 1 modifiers without 'type'; they are ignored.")) << log;
   EXPECT_FALSE(warned("Commodity 'Test Grain' missing")) << log;
}

TEST_F(CommodityLoad, DefaultsAndMissingElements) {
   // Priced without images: both fallbacks, one warning about the store image.
   const Commodity* scrap = commodity_getW("Test Scrap");
   ASSERT_NE(scrap, nullptr);
   ASSERT_NE(scrap->gfx_store, nullptr);
   ASSERT_NE(scrap->gfx_space, nullptr);
   EXPECT_EQ(scrap->gfx_store->name, "gfx/commodity/_default.webp");
   EXPECT_EQ(scrap->gfx_space->name, "gfx/commodity/space/_default.webp");
   EXPECT_EQ(scrap->period, 200.);
   EXPECT_TRUE(warned("Warning: [commodity_parse] No <gfx_store> node found, using default texture for commodity \"Test Scrap\""))
      << log;
   EXPECT_FALSE(warned("Commodity 'Test Scrap' missing")) << log;
   // Every holder shares one cached fallback.
   EXPECT_GE(gl_texCacheUses(scrap->gfx_store), 2);

   // Unpriced: an empty "gfx_store" still takes the store fallback, no space image;
   // the later "name" wins.
   const Commodity* junk = commodity_getW("Test Junk");
   ASSERT_NE(junk, nullptr);
   EXPECT_EQ(commodity_getW("Old Junk"), nullptr);
   ASSERT_NE(junk->gfx_store, nullptr);
   EXPECT_EQ(junk->gfx_store->name, "gfx/commodity/_default.webp");
   EXPECT_EQ(junk->gfx_space, nullptr);

   for (const char* w : {
           "Node 'name' already loaded and being replaced from 'Old Junk' to 'Test Junk'",
           "Commodity 'Test Junk' missing 'price' element",
           "Commodity from commodities/ has invalid or no name",
           "Commodity '' missing 'name' element",
           "Commodity '' missing 'description' element",
           "Commodity '' missing 'price' element",
           "Commodity '' missing 'gfx_store' element",
        })
      EXPECT_TRUE(warned(std::string("Warning: [commodity_parse] ") + w)) << w << "\n" << log;
   EXPECT_FALSE(warned("Commodity 'Test Junk' missing 'gfx_store'")) << log;
}

TEST_F(CommodityLoad, RunTimeCommoditiesAreFoundByName) {
   EXPECT_EQ(commodity_temp, nullptr);
   Commodity* parcel = commodity_newTemp("Sealed Parcel", "Do not open.");
   ASSERT_NE(parcel, nullptr);
   EXPECT_EQ(parcel->temporary, 1);
   EXPECT_EQ(parcel->price, 0.);
   EXPECT_EQ(parcel->gfx_store, nullptr);
   EXPECT_EQ(commodity_get("Sealed Parcel"), parcel);
   EXPECT_EQ(commodity_getW("Sealed Parcel"), parcel);
   EXPECT_EQ(array_size(econ_comm), 2); // no price model

   // The catalogue is searched first.
   commodity_newTemp("Test Grain", "A mission's own grain.");
   EXPECT_EQ(commodity_getW("Test Grain"), &commodity_stack[0]);

   ::testing::internal::CaptureStderr();
   EXPECT_EQ(commodity_getW("Nothing Such"), nullptr);
   std::string quiet = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(quiet, "");
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(commodity_get("Nothing Such"), nullptr);
   EXPECT_EQ(commodity_get(nullptr), nullptr);
   std::string loud = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(loud.find("Warning: [commodity_get] Commodity 'Nothing Such' not found in stack"), std::string::npos) << loud;
}

TEST_F(CommodityLoad, QuitRequestStopsReading) {
   commodity_free();
   quit = 1;
   commodity_load();
   EXPECT_EQ(array_size(commodity_stack), 0);
   EXPECT_NE(commodity_stack, nullptr);
   EXPECT_NE(econ_comm, nullptr);
}

// Jettisoned cargo in front of the pack's own effects.
class CommodityJettison : public GLTest {
 protected:
   void SetUp() override {
      GLTest::SetUp();
      spfx_load();
      commodity_jettisonStep();
      rng_seed(11);
      vect_cset(&ship.solid.pos, 100., -50.);
      vect_cset(&ship.solid.vel, 10., 0.);
      ship.id = PLAYER_ID;
      player.p = &ship;
   }
   void TearDown() override {
      player.p = nullptr;
      array_free(pilot_stack);
      pilot_stack = nullptr;
      spfx_free();
      GLTest::TearDown();
   }
   static int added() { return array_size(spfx_stack_back); }
   Pilot ship;
};

TEST_F(CommodityJettison, EffectCountGrowsWithQuantity) {
   int cargo = spfx_get("cargo");
   ASSERT_GE(cargo, 0);

   commodity_Jettison(PLAYER_ID, nullptr, 3); // 3/10 = 3/5 = 0, still one
   ASSERT_EQ(added(), 1);
   const Spfx& s = spfx_stack_back[0];
   EXPECT_EQ(s.effect, cargo);
   EXPECT_DOUBLE_EQ(s.pos.x, 100.);
   EXPECT_DOUBLE_EQ(s.pos.y, -50.);
   EXPECT_LE(std::hypot(s.vel.x - 10., s.vel.y), 12.5 + 1e-9);
   EXPECT_EQ(array_size(spfx_stack_front), 0);
   EXPECT_EQ(array_size(spfx_stack_middle), 0);

   // 50 kt: from 5 to 10 effects, both ends drawn.
   bool seen[11] = {};
   for (int i = 0; i < 300; i++) {
      array_clear(spfx_stack_back);
      commodity_jettisonStep(); // each a step of its own
      commodity_Jettison(PLAYER_ID, nullptr, 50);
      int n = added();
      ASSERT_GE(n, 5);
      ASSERT_LE(n, 10);
      seen[n] = true;
      for (int j = 0; j < n; j++)
         ASSERT_LE(std::hypot(spfx_stack_back[j].vel.x - 10., spfx_stack_back[j].vel.y), 12.5 + 1e-9);
   }
   EXPECT_TRUE(seen[5]);
   EXPECT_TRUE(seen[10]);

   // Nothing to throw still shows one; a negative quantity does not upset the draw.
   for (int q : {0, -50}) {
      array_clear(spfx_stack_back);
      commodity_jettisonStep();
      commodity_Jettison(PLAYER_ID, nullptr, q);
      EXPECT_EQ(added(), 1) << q;
   }
}

// One jettison shows at most COMMODITY_JETTISON_MAX_EFFECTS effects: a hold of a
// million tonnes gives no more than the largest of a ship of the pack.
TEST_F(CommodityJettison, EffectCountStopsAtTheCap) {
   struct Case {
      int quantity, lo, hi;
   } cases[] = {
      {1000, 100, 200}, // as many as the quantity asks for, up to the cap itself
      {2000, COMMODITY_JETTISON_MAX_EFFECTS, COMMODITY_JETTISON_MAX_EFFECTS},
      {1000000, COMMODITY_JETTISON_MAX_EFFECTS, COMMODITY_JETTISON_MAX_EFFECTS},
   };
   ASSERT_EQ(COMMODITY_JETTISON_MAX_EFFECTS, 200);
   for (const Case& c : cases) {
      for (int round = 0; round < 20; round++) {
         array_clear(spfx_stack_back);
         commodity_jettisonStep();
         commodity_Jettison(PLAYER_ID, nullptr, c.quantity);
         ASSERT_GE(added(), c.lo) << c.quantity;
         ASSERT_LE(added(), c.hi) << c.quantity;
      }
   }
}

// The jettisons of one step share the cap: a script throwing out thousands of
// mission cargos one by one shows no more than one large spill, and the next
// step shows its own again.
TEST_F(CommodityJettison, OneStepsJettisonsShareTheCap) {
   for (int i = 0; i < 3000; i++)
      commodity_Jettison(PLAYER_ID, nullptr, 10);
   EXPECT_EQ(added(), COMMODITY_JETTISON_MAX_EFFECTS);
   commodity_jettisonStep();
   commodity_Jettison(PLAYER_ID, nullptr, 3);
   EXPECT_EQ(added(), COMMODITY_JETTISON_MAX_EFFECTS + 1);
}

TEST_F(CommodityJettison, OnlyLivePilotsJettison) {
   Pilot other;
   other.id = 7;
   vect_cset(&other.solid.pos, -3., 4.);
   pilot_stack = array_create<Pilot*>();
   array_push_back(&pilot_stack, &other);

   commodity_Jettison(7, nullptr, 1);
   ASSERT_EQ(added(), 1);
   EXPECT_DOUBLE_EQ(spfx_stack_back[0].pos.x, -3.);

   array_clear(spfx_stack_back);
   commodity_Jettison(8, nullptr, 30); // no such pilot
   pilot_setFlag(&other, PILOT_DELETE); // being removed counts as gone
   commodity_Jettison(7, nullptr, 30);
   player.p = nullptr;                 // no player's pilot
   commodity_Jettison(PLAYER_ID, nullptr, 30);
   EXPECT_EQ(added(), 0);
}

} // namespace
