// Ship classes: the fixture pack's ship files (graphics names and fallbacks,
// polygons, slots and their flags, statistics, warnings), prices, the shop order
// and the target and store images cut from the sheet.
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "collision.hpp"
#include "gl_fixture.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "slots.hpp"
#include "spfx.hpp"
#include "threadpool.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

const char* const PACK = VELK_TEST_DATA "/ship/pack";

// The fixture pack alone is mounted while these tests run; loading happens once.
class ShipLoad : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_NE(PHYSFS_unmount(VELK_SOURCE_DAT), 0);
      ASSERT_NE(PHYSFS_mount(PACK, nullptr, 0), 0);
      // As in the game, the loaders decode the images they name on the thread pool.
      if (!threadpool_running())
         threadpool_init();
      if (velkL == nullptr)
         vlua_init();
      sp_load();
      spfx_load();
      outfit_load();
      ::testing::internal::CaptureStderr();
      ships_load();
      log = new std::string(::testing::internal::GetCapturedStderr());
   }
   static void TearDownTestSuite() {
      ships_free();
      outfit_free();
      spfx_free();
      sp_cleanup();
      delete log;
      log = nullptr;
      PHYSFS_unmount(PACK);
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
   }
   static size_t count(const std::string& w) {
      size_t n = 0;
      for (size_t at = log->find(w); at != std::string::npos; at = log->find(w, at + 1))
         n++;
      return n;
   }
   static bool warned(const std::string& w) { return count(w) > 0; }
   static const Ship* get(const char* name) {
      for (int i = 0; i < array_size(ship_stack); i++)
         if (ship_stack[i].name == name)
            return &ship_stack[i];
      return nullptr;
   }
   static std::string* log;
};
std::string* ShipLoad::log = nullptr;

TEST_F(ShipLoad, OnlyShipFilesOfTheFolderLoad) {
   // Listing order; another root, another extension and a nested folder are left
   // out without a message.
   ASSERT_EQ(array_size(ship_stack), 4) << *log;
   EXPECT_EQ(ship_stack[0].name, "");
   EXPECT_EQ(ship_stack[1].name, "Courier");
   EXPECT_EQ(ship_stack[2].name, "Courier Mk2");
   EXPECT_EQ(ship_stack[3].name, "Plain");
   EXPECT_FALSE(warned("Not A Ship")) << *log;
   EXPECT_EQ(ship_getAll(), ship_stack);

   EXPECT_EQ(ship_get("Courier"), &ship_stack[1]);
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(ship_get("Deep"), nullptr);
   EXPECT_EQ(ship_get("Backup"), nullptr);
   std::string miss = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(miss.find("Warning: [ship_get] Ship Deep does not exist"), std::string::npos) << miss;
}

TEST_F(ShipLoad, GraphicsNamesFromGFX) {
   struct Case {
      const char* ship;
      const char* space;
      const char* engine; // null: none
      const char* comm;
   };
   const Case cases[] = {
      // The folder is the name up to its first "_"; ".webp" first.
      {"Courier", "gfx/ship/courier/courier.webp", "gfx/ship/courier/courier_engine.webp",
       "gfx/ship/courier/courier_comm.webp"},
      // Only a ".png" sheet: the engine and comm names follow it.
      {"Courier Mk2", "gfx/ship/courier/courier_mk2.png", "gfx/ship/courier/courier_mk2_engine.png",
       "gfx/ship/courier/courier_mk2_comm.png"},
      {"Plain", "gfx/ship/plain/plain.png", nullptr, "gfx/ship/plain/plain_comm.png"},
   };
   for (const Case& c : cases) {
      const Ship* s = get(c.ship);
      ASSERT_NE(s, nullptr) << c.ship;
      ASSERT_NE(s->gfx_space, nullptr) << c.ship;
      EXPECT_EQ(s->gfx_space->name, c.space);
      EXPECT_EQ(s->gfx_space->sx, 8.);
      EXPECT_EQ(s->gfx_space->sy, 8.);
      EXPECT_FALSE(s->gfx_space->collision.empty()) << c.ship;
      if (c.engine == nullptr)
         EXPECT_EQ(s->gfx_engine, nullptr) << c.ship;
      else {
         ASSERT_NE(s->gfx_engine, nullptr) << c.ship;
         EXPECT_EQ(s->gfx_engine->name, c.engine);
         EXPECT_EQ(s->gfx_engine->sx, 8.);
      }
      EXPECT_EQ(s->gfx_comm, c.comm);
      EXPECT_DOUBLE_EQ(s->frame_angle, 2. * M_PI / 64.);
      EXPECT_EQ(s->model, nullptr);
   }
   // "noengine" asks for no engine sheet: no warning about it.
   EXPECT_FALSE(warned("does not have an engine sprite")) << *log;
   EXPECT_DOUBLE_EQ(get("Courier")->model_scale, 2.5);
   EXPECT_DOUBLE_EQ(get("Plain")->model_scale, 1.);
}

TEST_F(ShipLoad, PolygonCountMustMatchTheGrid) {
   const Ship* courier = get("Courier");
   ASSERT_NE(courier->polygons, nullptr);
   EXPECT_EQ(array_size(courier->polygons), 64);
   // Fewer polygons than frames: one warning with both numbers, and none kept.
   EXPECT_EQ(get("Courier Mk2")->polygons, nullptr);
   EXPECT_EQ(count("Warning: [ship_loadPLG] Ship 'Courier Mk2': the number of collision polygons is wrong.\n"
                   "                     npolygon = 3 and sx*sy = 64"),
             1u)
      << *log;
   // No polygon file at all: its own warning, then the count of 0.
   EXPECT_EQ(get("Plain")->polygons, nullptr);
   EXPECT_TRUE(warned("gfx/ship_polygon/plain.xml xml collision polygon does not exist!")) << *log;
   EXPECT_EQ(count("Warning: [ship_loadPLG] Ship 'Plain': the number of collision polygons is wrong.\n"
                   "                     npolygon = 0 and sx*sy = 64"),
             1u)
      << *log;
   EXPECT_EQ(count("the number of collision polygons is wrong"), 2u) << *log;
}

TEST_F(ShipLoad, TextsAndNumbers) {
   const Ship* s = get("Courier");
   EXPECT_EQ(s->base_type, "Courier");
   EXPECT_EQ(s->class_, "Courier");
   EXPECT_EQ(s->license, "Light Ships");
   EXPECT_EQ(s->fabricator, "Fixture Works");
   EXPECT_EQ(s->description, "A test courier.");
   EXPECT_EQ(s->gui, "default");
   EXPECT_EQ(s->price, 1000);
   EXPECT_EQ(s->rarity, 2);
   EXPECT_DOUBLE_EQ(s->rdr_scale, 0.8);
   EXPECT_DOUBLE_EQ(s->time_mod, 1.);
   // Degrees and percent in the file.
   EXPECT_DOUBLE_EQ(s->turn, M_PI);
   EXPECT_DOUBLE_EQ(s->absorb, 0.2);
   EXPECT_DOUBLE_EQ(s->thrust, 300.);
   EXPECT_DOUBLE_EQ(s->speed, 200.);
   EXPECT_DOUBLE_EQ(s->armour, 100.);
   EXPECT_DOUBLE_EQ(s->energy_regen, 3.);
   EXPECT_DOUBLE_EQ(s->fuel_regen, 0.5);
   EXPECT_DOUBLE_EQ(s->cargo, 12.);
   EXPECT_DOUBLE_EQ(s->rdr_jump_range, 3000.);
   EXPECT_TRUE(warned("Warning: [ship_parse] Ship 'Courier' has unknown movement node 'warp'.")) << *log;

   // The trail of an unknown style is left out after the style's warning.
   ASSERT_EQ(array_size(s->trails), 1);
   EXPECT_EQ(s->trails[0].x, -4.);
   EXPECT_EQ(s->trails[0].y, 2.);
   EXPECT_EQ(s->trails[0].h, 1.);
   EXPECT_EQ(s->trails[0].always_under, 1);
   EXPECT_EQ(s->trails[0].always_over, 0);
   ASSERT_NE(s->trails[0].trail_spec, nullptr);
   EXPECT_EQ(s->trails[0].trail_spec->name, "default");
   EXPECT_TRUE(warned("Trail type 'no_such_style' not found in stack")) << *log;

   // A repeated element replaces the first.
   EXPECT_EQ(get("Courier Mk2")->gui, "other");
   EXPECT_TRUE(warned("Node 'GUI' already loaded and being replaced from 'default' to 'other'")) << *log;
}

TEST_F(ShipLoad, TwoStatsBlocksMakeOneList) {
   const Ship* s = get("Courier");
   const ShipStatsType expect[] = {ss_typeFromName("speed_mod"), ss_typeFromName("armour"),
                                   ss_typeFromName("cargo_mod")};
   const ShipStatList* ll = s->stats;
   for (ShipStatsType t : expect) {
      ASSERT_NE(ll, nullptr);
      EXPECT_EQ(ll->type, t);
      ll = ll->next;
   }
   EXPECT_EQ(ll, nullptr);
   EXPECT_DOUBLE_EQ(s->stats_record.speed_mod, 1.1);
   EXPECT_DOUBLE_EQ(s->stats_record.armour, 5.);
   EXPECT_DOUBLE_EQ(s->stats_record.cargo_mod, 0.8);
   ASSERT_FALSE(s->stats_desc.empty());
   EXPECT_NE(s->stats_desc[0], '\n');
   EXPECT_EQ(get("Plain")->stats, nullptr);
   EXPECT_TRUE(get("Plain")->stats_desc.empty());
   EXPECT_TRUE(warned("Ship 'Courier' has unknown stat 'no_such_stat'.")) << *log;
}

TEST_F(ShipLoad, SlotsMountsAndFlags) {
   const Ship* s = get("Courier");
   ASSERT_EQ(array_size(s->slots_weapon), 2);
   ASSERT_EQ(array_size(s->slots_utility), 2);
   ASSERT_EQ(array_size(s->slots_structure), 3);

   // Weapon mounts: y times √2.
   EXPECT_EQ(s->slots_weapon[0].mount.x, 3.);
   EXPECT_EQ(s->slots_weapon[0].mount.y, 14.142135623730951);
   EXPECT_EQ(s->slots_weapon[0].mount.h, 1.);
   EXPECT_EQ(s->slots_weapon[0].slot.type, OUTFIT_SLOT_WEAPON);
   EXPECT_EQ(s->slots_weapon[1].slot.size, OUTFIT_SLOT_SIZE_LARGE);
   // Utility slots are never mounted, whatever their attributes say.
   for (int i = 0; i < 2; i++) {
      EXPECT_EQ(s->slots_utility[i].mount.x, 0.);
      EXPECT_EQ(s->slots_utility[i].mount.y, 0.);
      EXPECT_EQ(s->slots_utility[i].mount.h, 0.);
      EXPECT_EQ(s->slots_utility[i].slot.type, OUTFIT_SLOT_UTILITY);
   }
   // No size: small, with a warning.
   EXPECT_EQ(s->slots_utility[1].slot.size, OUTFIT_SLOT_SIZE_SMALL);
   EXPECT_EQ(count("Ship 'Courier' has implicit slot size, setting to 'Small'"), 1u) << *log;
   EXPECT_EQ(s->slots_utility[1].slot.spid, sp_get("mast"));
   EXPECT_EQ(s->slots_utility[1].required, 0);

   struct Case {
      int index;
      unsigned int spid;
      int required, exclusive;
      bool outfit;
   };
   const Case cases[] = {
      {0, sp_get("core"), 1, 1, true},   // the property's flags are copied
      {1, sp_get("core"), 0, 0, false},  // the slot's attributes override them
      {2, 0, 1, 0, false},               // required by attribute, unknown default outfit
   };
   for (const Case& c : cases) {
      const ShipOutfitSlot& sl = s->slots_structure[c.index];
      EXPECT_EQ(sl.slot.spid, c.spid) << c.index;
      EXPECT_EQ(sl.required, c.required) << c.index;
      EXPECT_EQ(sl.slot.exclusive, c.exclusive) << c.index;
      EXPECT_EQ(sl.data != nullptr, c.outfit) << c.index;
      EXPECT_EQ(sl.slot.type, OUTFIT_SLOT_STRUCTURE) << c.index;
   }
   EXPECT_EQ(s->slots_structure[0].data, outfit_get("Test Part"));
   EXPECT_TRUE(warned("Ship 'Courier' has default outfit 'No Such Part' which does not exist.")) << *log;
   EXPECT_EQ(count("Ship 'Courier' has required slot without a default outfit."), 1u) << *log;
   EXPECT_TRUE(warned("Ship 'Courier' has unknown slot node 'hangar'.")) << *log;
}

TEST_F(ShipLoad, MissingElementsWarnInOrder) {
   const char* const elements[] = {"name", "base_type", "GFX", "GUI", "class", "rdr_scale", "price", "time_mod",
                                   "fabricator", "description", "armour", "mass", "fuel_consumption",
                                   "rdr_range", "rdr_jump_range"};
   EXPECT_TRUE(warned("Ship in ships/ has invalid or no name")) << *log;
   size_t at = 0;
   for (const char* e : elements) {
      std::string w = std::string("Warning: [ship_parse] Ship '' missing '") + e + "' element";
      size_t next = log->find(w, at);
      EXPECT_NE(next, std::string::npos) << w << "\n" << *log;
      if (next != std::string::npos)
         at = next;
   }
   // Sprite grids without cells are refused, so the class has no sheet at all.
   for (const char* w : {"Ship '': gfx_space element has an invalid sprite grid 0 x 8 and is ignored.",
                         "Ship '': GFX element has an invalid sprite grid 8 x 0 and is ignored.",
                         "Ship '': gfx_engine element has an invalid sprite grid -2 x 8 and is ignored."})
      EXPECT_EQ(count(std::string("Warning: [ship_parse] ") + w), 1u) << w << "\n" << *log;
   EXPECT_EQ(ship_stack[0].gfx_space, nullptr);
   EXPECT_EQ(ship_stack[0].gfx_engine, nullptr);
   EXPECT_EQ(ship_stack[0].gfx_target, nullptr);
   EXPECT_TRUE(ship_stack[0].gfx_comm.empty());
   // The complete classes miss nothing (Plain has no rarity, which may be 0).
   EXPECT_FALSE(warned("Ship 'Courier' missing")) << *log;
   EXPECT_FALSE(warned("Ship 'Courier Mk2' missing")) << *log;
   EXPECT_FALSE(warned("Ship 'Plain' missing")) << *log;
}

TEST_F(ShipLoad, PricesCountDefaultOutfits) {
   // 1000 plus two default outfits of 50.
   EXPECT_EQ(ship_buyPrice(get("Courier")), 1100);
   EXPECT_EQ(ship_basePrice(get("Courier")), 1000);
   // A negative base price counts as 0, with a warning.
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(ship_buyPrice(get("Plain")), 50);
   std::string w = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(w.find("Negative ship base price!"), std::string::npos) << w;
}

TEST_F(ShipLoad, TargetImageIsFrameFortyCentredInStore) {
   const Ship* s = get("Courier");
   ASSERT_NE(s->gfx_target, nullptr);
   ASSERT_NE(s->gfx_store, nullptr);
   EXPECT_EQ(s->gfx_target->w, 8.);
   EXPECT_EQ(s->gfx_target->h, 8.);
   EXPECT_EQ(s->gfx_store->w, 128.);
   EXPECT_EQ(s->gfx_store->h, 128.);
   EXPECT_EQ(s->gfx_target->name, "Courier_gfx_target");
   EXPECT_EQ(s->gfx_store->name, "Courier_gfx_store");

   // Frame k of the fixture sheet is rgb(4k, 255 - 4k, 128): frame 40 is column 0,
   // row 5.
   gl_blitTexture(s->gfx_target, 10., 10., 64., 64., 0., 0., 1., 1., nullptr, 0.);
   gl_blitTexture(s->gfx_store, 200., 10., 128., 128., 0., 0., 1., 1., nullptr, 0.);
   auto near = [](GLPixel p, int r, int g, int b) {
      return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
   };
   for (int x : {12, 40, 72})
      for (int y : {12, 40, 72}) {
         GLPixel p = gl_fixturePixel(x, y);
         EXPECT_TRUE(near(p, 160, 95, 128)) << x << "," << y << ": " << (int)p.r << " " << (int)p.g << " " << (int)p.b;
      }
   // The store image holds the frame at (60, 60) to (67, 67) and nothing else.
   for (int d : {60, 63, 67}) {
      GLPixel p = gl_fixturePixel(200 + d, 10 + d);
      EXPECT_TRUE(near(p, 160, 95, 128)) << d << ": " << (int)p.r << " " << (int)p.g << " " << (int)p.b;
   }
   for (int d : {0, 59, 68, 127}) {
      GLPixel p = gl_fixturePixel(200 + d, 10 + 63);
      EXPECT_TRUE(near(p, 0, 0, 0)) << d;
      p = gl_fixturePixel(200 + 63, 10 + d);
      EXPECT_TRUE(near(p, 0, 0, 0)) << d;
   }
}

// Shop order over constructed classes.
TEST(ShipOrder, RarityPriceMassThenName) {
   struct Case {
      int rarity_a, rarity_b;
      int64_t price_a, price_b;
      double mass_a, mass_b;
      const char *name_a, *name_b;
      int sign; // of compare(a, b)
   };
   const Case cases[] = {
      {3, 1, 10, 99, 1., 9., "b", "a", -1},    // rarer first
      {1, 1, 99, 10, 1., 9., "b", "a", -1},    // then dearer
      {1, 1, 10, 10, 9., 1., "b", "a", -1},    // then heavier
      {1, 1, 10, 10, 5., 5., "Alpha", "Beta", -1}, // then by name
      {1, 1, 10, 10, 5., 5., "Beta", "Alpha", 1},
      {1, 1, 10, 10, 5., 5., "Same", "Same", 0},
   };
   for (const Case& c : cases) {
      Ship a, b;
      a.rarity = c.rarity_a;
      b.rarity = c.rarity_b;
      a.price = c.price_a;
      b.price = c.price_b;
      a.mass = c.mass_a;
      b.mass = c.mass_b;
      a.name = c.name_a;
      b.name = c.name_b;
      const Ship* pa = &a;
      const Ship* pb = &b;
      int r = ship_compareTech(&pa, &pb);
      EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.name_a << " " << c.name_b;
      r = ship_compareTech(&pb, &pa);
      EXPECT_EQ((r > 0) - (r < 0), -c.sign) << c.name_a << " " << c.name_b;
   }
   // Sorting a list with qsort uses the same order.
   Ship s[3];
   s[0].name = "Gamma";
   s[1].name = "Alpha";
   s[2].name = "Beta";
   const Ship* list[3] = {&s[0], &s[1], &s[2]};
   qsort(list, 3, sizeof(list[0]), ship_compareTech);
   EXPECT_EQ(list[0]->name, "Alpha");
   EXPECT_EQ(list[1]->name, "Beta");
   EXPECT_EQ(list[2]->name, "Gamma");
}

} // namespace
