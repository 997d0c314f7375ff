// The real start-up on the default data pack loads the catalogue basics (slot
// properties, damage types, the ship-statistics check) before the outfits, and
// what the engine itself needs of them is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "damagetype.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "array.hpp"
#include "collision.hpp"
#include "harness.hpp"
#include "opengl_tex.hpp"
#include "load.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "slots.hpp"

namespace {

std::vector<std::string> steps;

::testing::Environment* const harness_env = [] {
   load_stepHook = [](const char* step) { steps.push_back(step); };
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());
}();

}  // namespace

// That start-up logs no warning is checked once for the suite (e2e_test_universe).
TEST(Catalogue, BasicsLoadBeforeWhatNamesThem) {
   load_stepHook = nullptr;
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << harness_stderr();
   // Slot properties come before the catalogues, damage types after the effects
   // and before the outfits that name them.
   auto at = [](const char* step) {
      size_t i = std::find(steps.begin(), steps.end(), step) - steps.begin();
      EXPECT_LT(i, steps.size()) << "no step " << step;
      return i;
   };
   for (const char* later : {"commodities", "spfx", "damagetypes", "outfits", "ships"})
      EXPECT_LT(at("slots"), at(later)) << later;
   EXPECT_LT(at("spfx"), at("damagetypes"));
   EXPECT_LT(at("damagetypes"), at("outfits"));
}

TEST(Catalogue, EngineTypesAndCoreSlotsArePresent) {
   for (const char* name : {"normal", "explosion_splash", "nebula"})
      EXPECT_GE(dtype_get(name), 0) << name;
   int required = 0;
   for (unsigned int id = 1; sp_display(id) != nullptr; id++)
      required += sp_required(id);
   EXPECT_GE(required, 1);
}

TEST(Catalogue, OutfitsAreComplete) {
   ASSERT_GT(array_size(outfit_stack), 0);
   for (int i = 0; i < array_size(outfit_stack); i++) {
      const Outfit* o = &outfit_stack[i];
      EXPECT_NE(o->type, OUTFIT_TYPE_NULL) << o->name;
      EXPECT_NE(o->summary, nullptr) << o->name;
      EXPECT_NE(o->gfx_store, nullptr) << o->name;
      // Projectiles carry a polygon per cell of their sheet.
      const glTexture* gfx = nullptr;
      const CollisionPolygon* poly = nullptr;
      if (outfit_isBolt(o)) {
         gfx = o->u.blt.gfx_space;
         poly = o->u.blt.polygon;
      } else if (outfit_isAmmo(o)) {
         gfx = o->u.amm.gfx_space;
         poly = o->u.amm.polygon;
      }
      if (outfit_isBolt(o) || outfit_isAmmo(o)) {
         ASSERT_NE(gfx, nullptr) << o->name;
         EXPECT_EQ(array_size(poly), (int)(gfx->sx * gfx->sy)) << o->name;
      }
      // Launchers and fighter bays found what they name.
      if (outfit_isLauncher(o)) {
         EXPECT_NE(o->u.lau.ammo, nullptr) << o->name;
      }
      if (outfit_isFighterBay(o)) {
         EXPECT_NE(o->u.bay.ammo, nullptr) << o->name;
      }
   }
}

// The pack carries an outfit of every kind, the three kinds of guidance, and both an
// activated and a passive modification whose scripts loaded and define callbacks.
TEST(Catalogue, PackHasEveryKindOfOutfit) {
   bool type[OUTFIT_TYPE_SENTINEL] = {};
   bool guidance[3] = {};
   bool scriptedActive = false, scriptedPassive = false;
   for (int i = 0; i < array_size(outfit_stack); i++) {
      const Outfit* o = &outfit_stack[i];
      type[o->type] = true;
      if (outfit_isAmmo(o) && o->u.amm.ai >= 0 && o->u.amm.ai <= 2)
         guidance[o->u.amm.ai] = true;
      if (outfit_isMod(o) && o->u.mod.lua_env != VLUA_NOENV) {
         EXPECT_NE(o->u.mod.lua_init, VLUA_NOENV) << o->name;
         EXPECT_NE(o->u.mod.lua_update, VLUA_NOENV) << o->name;
         (o->u.mod.active ? scriptedActive : scriptedPassive) = true;
      }
   }
   for (int t = OUTFIT_TYPE_BOLT; t < OUTFIT_TYPE_SENTINEL; t++)
      EXPECT_TRUE(type[t]) << "no outfit of type " << t;
   for (int ai = 0; ai < 3; ai++)
      EXPECT_TRUE(guidance[ai]) << "no ammunition with guidance " << ai;
   EXPECT_TRUE(scriptedActive);
   EXPECT_TRUE(scriptedPassive);
}

// A limit group is matched by its exact name: two spellings of one group would
// let a ship fit one outfit of each.
TEST(Catalogue, LimitGroupsAreSpelledAlike) {
   std::map<std::string, std::string> spelling; // lower case → the first spelling met
   for (int i = 0; i < array_size(outfit_stack); i++) {
      const Outfit* o = &outfit_stack[i];
      if (o->limit.empty())
         continue;
      std::string key = o->limit;
      for (char& c : key)
         c = (char)std::tolower((unsigned char)c);
      auto it = spelling.emplace(key, o->limit).first;
      EXPECT_EQ(it->second, o->limit) << o->name;
   }
   EXPECT_TRUE(spelling.count("afterburner"));
}

// Every outfit and ship name shows whole in the cells of the outfitter and the
// shipyard (128 pixels at the small font of the default settings); narrower
// grids end a longer name with an ellipsis.
TEST(Catalogue, NamesFitTheShopCells) {
   const int cell = 128;
   std::string wide;
   for (int i = 0; i < array_size(outfit_stack); i++) {
      const char* name = _(outfit_stack[i].name.c_str());
      int w = gl_printWidthRaw(&gl_smallFont, name);
      if (w > cell)
         wide += std::string(name) + " (" + std::to_string(w) + " px)\n";
   }
   for (int i = 0; i < array_size(ship_stack); i++) {
      const char* name = _(ship_stack[i].name.c_str());
      int w = gl_printWidthRaw(&gl_smallFont, name);
      if (w > cell)
         wide += std::string(name) + " (" + std::to_string(w) + " px)\n";
   }
   EXPECT_EQ(wide, "");
}
