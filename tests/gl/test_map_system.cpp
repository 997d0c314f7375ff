// The system map on tests/data/map_system: rows and their keys and clicks, the
// split of the image arrays, the texts of the system and its planets, item
// details, star cycling from the background script, and the images released
// when it closes.
#include <gtest/gtest.h>

#include <physfs.h>

#include <string>

#include "array.hpp"
#include "background.hpp"
#include "commodity.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "fixture_universe.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "map.hpp"
#include "map_system.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "tk/widget/imagearray.hpp"
#include "toolkit.hpp"
#include "vlua.hpp"

namespace {

// Window width and height given to map_system_open; the expected row pitch and the click positions
// below are worked out from them.
constexpr int WW = 800, WH = 600;

// The suite loads the fonts, the toolkit and the map_system universe once. Each test then sets a
// player pilot, makes Pair and Lone known, makes Lone the current system and loads its graphics
// and background.
class MapSystemTest : public GLTest {
 public:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
      toolkit_init();
      fixtureUniverse_load("map_system");
      // fixtureUniverse_load can record a fatal failure of its own; returning here leaves log
      // copying off when the universe failed to load.
      if (HasFatalFailure())
         return;
      log_copy(1);
   }
   static void TearDownTestSuite() {
      // Log copying is turned off before the windows, background and universe are torn down, the
      // reverse of the setup order.
      log_copy(0);
      toolkit_destroyAll();
      background_clear();
      fixtureUniverse_free("map_system");
   }

 protected:
   Pilot pilot;
   Ship ship;
   Outfit outfit;

   // The pilot is the player with 1000 credits. Flagging both systems, their planets and their
   // jumps as known lets the map list them, which gives Pair three rows and a jump list.
   void SetUp() override {
      GLTest::SetUp();
      pilot.id = PLAYER_ID;
      pilot.credits = 1000;
      player.p = &pilot;
      for (const char* s : {"Pair", "Lone"}) {
         StarSystem* sys = system_get(s);
         sys_setFlag(sys, SYSTEM_KNOWN);
         for (int i = 0; i < array_size(sys->planets); i++)
            planet_setFlag(sys->planets[i], PLANET_KNOWN);
         for (int i = 0; i < array_size(sys->jumps); i++)
            jp_setFlag(&sys->jumps[i], JP_KNOWN);
      }
      cur_system = system_get("Lone");
      // Loading Lone's graphics gives Hermit a space image, which the closing test needs as the
      // current system's image.
      space_gfxLoad(cur_system);
      background_load("lone");
   }
   // Closes the map and runs a toolkit update so the closed window is gone before the next test.
   // It frees Quay's tech group from stockQuay and every planet image of both systems.
   void TearDown() override {
      map_system_close();
      toolkit_update();
      background_clear();
      Planet* q = planet_get("Quay");
      tech_groupFree(q->tech);
      q->tech = nullptr;
      for (const char* s : {"Pair", "Lone"}) {
         StarSystem* sys = system_get(s);
         for (int i = 0; i < array_size(sys->planets); i++) {
            gl_freeTexture(sys->planets[i]->space_image);
            sys->planets[i]->space_image = nullptr;
         }
      }
      cur_system = nullptr;
      player.p = nullptr;
      GLTest::TearDown();
   }
   // Returns the id of "wdwSystemMap", or 0 when no map window is open.
   static unsigned int open(const char* name) {
      map_system_open(system_get(name), WW, WH);
      return window_get("wdwSystemMap");
   }
   // Quay sells one outfit and one ship made here.
   void stockQuay(double cpu) {
      outfit.name = "Scanner";
      outfit.description = "Finds things.";
      outfit.price = 2500;
      outfit.license = "Survey";
      ship.name = "Skiff";
      ship.class_ = "Courier";
      ship.fabricator = "Yard";
      ship.price = 40000;
      ship.cpu = cpu;
      ship.mass = 30;
      ship.thrust = 200;
      ship.speed = 300;
      ship.turn = 1.;
      ship.time_mod = 1.;
      ship.shield = 100;
      ship.shield_regen = 2;
      ship.fuel = 400;
      ship.fuel_consumption = 100;
      ship.rdr_range = 2000;
      ship.rdr_jump_range = 3000;
      Planet* q = planet_get("Quay");
      q->tech = tech_groupNew();
      TechItem* it = tech_itemGrow(q->tech);
      it->type = TECH_TYPE_OUTFIT;
      it->u.outfit = &outfit;
      it = tech_itemGrow(q->tech);
      it->type = TECH_TYPE_SHIP;
      it->u.ship = &ship;
   }
   // Each call draws one frame into a 760 by 500 area, inset 20 from the left and 60 from the
   // bottom. Star cycling is counted in these frames.
   static void render(int times = 1) {
      for (int i = 0; i < times; i++)
         map_system_render(20., 60., WW - 40., WH - 100., nullptr);
   }
   static std::string describe() {
      char buf[1024];
      map_system_describe(buf, sizeof(buf));
      return buf;
   }
};

TEST_F(MapSystemTest, RowsFollowUpDownClicksAndM) {
   unsigned int wid = open("Pair");
   ASSERT_NE(wid, 0u);
   // There are three rows: the system row 0, then Quay and Cinder. The pitch is min(800/5, 500/3)
   // = min(160, 166) = 160.
   EXPECT_EQ(map_system_rows(), 3);
   EXPECT_EQ(map_system_pitch(), std::min(WW / 5, (WH - 100) / 3));
   struct {
      SDL_Keycode key;
      int row;
      const char* planet;
   } steps[] = {{SDLK_DOWN, 1, "Quay"}, {SDLK_DOWN, 2, "Cinder"}, {SDLK_DOWN, 2, "Cinder"},
                {SDLK_UP, 1, "Quay"},   {SDLK_UP, 0, nullptr},    {SDLK_UP, 0, nullptr}};
   for (auto& s : steps) {
      EXPECT_EQ(map_system_keyHandler(wid, s.key, KMOD_NONE), 1);
      EXPECT_EQ(cur_planet_sel, s.row);
      const Planet* p = map_system_selectedPlanet();
      EXPECT_EQ(p ? p->name : std::string("-"), s.planet ? s.planet : "-");
   }
   // A key the map does not use returns 0, so the toolkit can handle it elsewhere.
   EXPECT_EQ(map_system_keyHandler(wid, SDLK_x, KMOD_NONE), 0);

   // Clicks: only the icon column selects, by row from the top.
   int pitch = map_system_pitch();
   double h = WH - 100.;
   SDL_Event ev{};
   ev.type = SDL_MOUSEBUTTONDOWN;
   // The row is counted from the top, with y measured up from the bottom: row = (h - y) / pitch.
   // Here that is (500 - 260) / 160 = 1.5, so row 1, but x = 170 lies outside the icon column, so
   // nothing changes.
   EXPECT_EQ(map_system_mouse(wid, &ev, pitch + 10., h - 1.5 * pitch, WW - 40., h, 0., 0., nullptr), 0);
   EXPECT_EQ(cur_planet_sel, 0);
   // (500 - 100) / 160 = 2.5 gives row 2, Cinder.
   EXPECT_EQ(map_system_mouse(wid, &ev, pitch / 2., h - 2.5 * pitch, WW - 40., h, 0., 0., nullptr), 1);
   EXPECT_EQ(cur_planet_sel, 2);
   ev.type = SDL_MOUSEMOTION;
   // A motion event at a row-0 position returns 0 and keeps the selection.
   EXPECT_EQ(map_system_mouse(wid, &ev, pitch / 2., h - 0.5 * pitch, WW - 40., h, 0., 0., nullptr), 0);
   EXPECT_EQ(cur_planet_sel, 2);

   // M closes the map. The window only goes away after the toolkit update, and closing frees
   // bgImages.
   EXPECT_EQ(map_system_keyHandler(wid, SDLK_m, KMOD_NONE), 1);
   toolkit_update();
   EXPECT_EQ(window_get("wdwSystemMap"), 0u);
   EXPECT_EQ(bgImages, nullptr);
}

// K is the height left after one 5-pixel gap per shown array plus one, and 100 more pixels. With
// all three arrays shown, K = 600 - 20 - 100 = 480, so outfits get 192, ships 120 and goods 168.
// Ships sit at y 65, outfits at 190 and goods at 387.
TEST_F(MapSystemTest, ArraysSplitTheHeightByWhatIsOffered) {
   const int H = 600;
   struct {
      int o, s, g;
      double fo, fs, fg; // fractions of K
   } cases[] = {
      {1, 1, 1, 0.4, 0.25, 0.35}, {1, 1, 0, 0.75, 0.25, 0.},  {1, 0, 1, 0.65, 0., 0.35},
      {0, 1, 1, 0., 0.65, 0.35},  {1, 0, 0, 1., 0., 0.},      {0, 1, 0, 0., 1., 0.},
      {0, 0, 1, 0., 0., 1.},
   };
   for (auto& c : cases) {
      MapSysArrayPlace p[3];
      map_system_arrayLayout(c.o, c.s, c.g, H, p);
      int K = H - 5 * (1 + c.o + c.s + c.g) - 100;
      SCOPED_TRACE(testing::Message() << c.o << c.s << c.g);
      EXPECT_EQ(p[0].shown, c.o);
      EXPECT_EQ(p[1].shown, c.s);
      EXPECT_EQ(p[2].shown, c.g);
      EXPECT_EQ(p[0].h, c.o ? (int)(c.fo * K) : 0);
      EXPECT_EQ(p[1].h, c.s ? (int)(c.fs * K) : 0);
      EXPECT_EQ(p[2].h, c.g ? (int)(c.fg * K) : 0);
      // Ships at the bottom, outfits above them, goods on top, 5 pixels apart.
      int y = 65;
      for (int idx : {1, 0, 2})
         if (p[idx].shown) {
            EXPECT_EQ(p[idx].y, y) << idx;
            y += p[idx].h + 5;
         }
   }
}

// Selecting Quay creates the outfit, ship and trade arrays. Nothing is picked yet, so the ship
// position is -1 and the item text is empty.
TEST_F(MapSystemTest, PlanetArraysAndItemDetails) {
   stockQuay(0.);
   unsigned int wid = open("Pair");
   map_system_keyHandler(wid, SDLK_DOWN, KMOD_NONE);
   ASSERT_EQ(map_system_selectedPlanet(), planet_get("Quay"));
   ASSERT_TRUE(widget_exists(wid, "mapSysOutfits"));
   ASSERT_TRUE(widget_exists(wid, "mapSysShips"));
   ASSERT_TRUE(widget_exists(wid, "mapSysTrade"));
   EXPECT_EQ(toolkit_getImageArrayPos(wid, "mapSysShips"), -1);
   EXPECT_STREQ(map_system_infobuf(), "");

   std::string d = describe();
   // The description starts with a colour code and gives the planet's name, class, faction and
   // services.
   EXPECT_EQ(d.rfind("#", 0), 0u);
   EXPECT_NE(d.find("Quay#0\nPlanetary class: M\nFaction: Dock\n\nServices:\nInhabited\nLand\nRefuel\nCommodity\n"),
             std::string::npos)
      << d;

   // Picking an item fills the info buffer. A price of 2500 shows as 2.50 k¢, and Owned is 0
   // because the pilot has no outfits.
   toolkit_setImageArrayPos(wid, "mapSysOutfits", 0);
   EXPECT_STREQ(map_system_infobuf(),
                "Scanner\n\n#nOwned:#0 0\n#nPrice:#0 #X* 2.50 k¢#0\n#nLicense:#0 #X* Survey#0");

   toolkit_setImageArrayPos(wid, "mapSysShips", 0);
   std::string s = map_system_infobuf();
   // With cpu 0 the CPU line is left out. Turn 1.0 shows as 57 deg/s (1 rad ≈ 57.3°), and time_mod
   // 1 shows as 100%. Armor and cargo, left unset, do not appear.
   EXPECT_EQ(s.rfind("Skiff (Courier)\n\n#nFabricator:#0 Yard\n", 0), 0u) << s;
   EXPECT_EQ(s.find("CPU"), std::string::npos) << s;
   EXPECT_NE(s.find("\n#nMass:#0 30 kt\n#nAcceleration:#0 200 mAU/s²\n#nSpeed:#0 300 mAU/s\n#nTurn:#0 57 deg/s"
                    "\n#nTime Constant:#0 100%\n#nShield:#0 100 GJ (2 GW)\n#nFuel:#0 400 kL\n#nFuel Use:#0 100 kL"),
             std::string::npos)
      << s;
   EXPECT_EQ(s.find("Armor"), std::string::npos);
   EXPECT_EQ(s.find("Cargo Space"), std::string::npos);

   // 12 t of Ore bought at 95 fills the "You have" and "Purchased for" lines. Both are reset
   // afterwards so other tests start with an empty hold and price.
   pilot_cargoAddRaw(&pilot, commodity_get("Ore"), 12, 0);
   commodity_get("Ore")->purchase_price = 95;
   toolkit_setImageArrayPos(wid, "mapSysTrade", 0);
   std::string g = map_system_infobuf();
   EXPECT_EQ(g.rfind("Ore\n\n#nYou have:#0 12 kt\n#nPurchased for:#0 95 ¢/kt\n#nCurrent price here:#0 ", 0), 0u) << g;
   EXPECT_NE(g.find("\n#nAverage price seen everywhere:#0 "), std::string::npos);
   pilot_cargoRmAll(&pilot, 1);
   commodity_get("Ore")->purchase_price = 0;

   // Back on the system row the arrays go and the jumps are listed.
   map_system_keyHandler(wid, SDLK_UP, KMOD_NONE);
   // Going back to the system row removes the arrays.
   EXPECT_FALSE(widget_exists(wid, "mapSysOutfits"));
   EXPECT_FALSE(widget_exists(wid, "mapSysTrade"));
   // describe has to run before the buffer holds the jump list of the system row.
   describe();
   EXPECT_STREQ(map_system_infobuf(), "   Jump points to:\n     Lone\n");
}

TEST_F(MapSystemTest, ShipWithCpuListsIt) {
   stockQuay(12.);
   unsigned int wid = open("Pair");
   map_system_keyHandler(wid, SDLK_DOWN, KMOD_NONE);
   toolkit_setImageArrayPos(wid, "mapSysShips", 0);
   // A ship without a license shows None, and a cpu of 12 adds its line before Mass.
   EXPECT_NE(std::string(map_system_infobuf()).find("#nLicense:#0 None\n#nCPU:#0 12 TFLOPS\n#nMass:"),
             std::string::npos)
      << map_system_infobuf();
}

TEST_F(MapSystemTest, StarsCycleFromTheBackgroundScript) {
   // One picture: no star, no cycling.
   unsigned int wid = open("Lone");
   ASSERT_NE(wid, 0u);
   // Lone's background script gives one image and no star, so starCnt stays 0 however many frames
   // are drawn.
   EXPECT_EQ(array_size(bgImages), 1);
   EXPECT_NE(describe().find("System: Lone\n0-star system\n"), std::string::npos) << describe();
   render(400);
   EXPECT_EQ(starCnt, 0);
   map_system_close();

   // A picture and two stars: the top row shows star 1, then 2, then 1 again.
   open("Pair");
   // Pair gives three images, a picture and two stars. The top row starts on star 1. Within 151
   // frames it moves to star 2, and after 151 more it wraps back to 1.
   EXPECT_EQ(array_size(bgImages), 3);
   EXPECT_NE(describe().find("2-star system\n"), std::string::npos);
   EXPECT_EQ(starCnt, 1);
   render(151);
   EXPECT_EQ(starCnt, 2);
   render(151);
   EXPECT_EQ(starCnt, 1);
}

TEST_F(MapSystemTest, ClosingReleasesOnlyAnotherSystemsImages) {
   glTexture* far = gl_newImage("gfx/bkg/far.png", 0);
   ASSERT_NE(far, nullptr);
   // The baseline use count of far.png is read after a full Lua collection. The count includes
   // this test's own reference, released at the end.
   lua_gc(velkL, LUA_GCCOLLECT, 0);
   int farUses = gl_texCacheUses(far);
   const Planet* hermit = planet_get("Hermit");
   ASSERT_NE(hermit->space_image, nullptr);
   int worldUses = gl_texCacheUses(hermit->space_image);

   open("Pair");
   // Opening Pair adds uses to far.png and loads Quay's image. Closing restores the count and
   // clears Pair's planet images, but leaves Hermit's image, which belongs to the current system,
   // untouched.
   EXPECT_GT(gl_texCacheUses(far), farUses);
   EXPECT_NE(planet_get("Quay")->space_image, nullptr);
   map_system_close();
   EXPECT_EQ(gl_texCacheUses(far), farUses);
   EXPECT_EQ(planet_get("Quay")->space_image, nullptr);
   EXPECT_EQ(planet_get("Cinder")->space_image, nullptr);
   EXPECT_EQ(gl_texCacheUses(hermit->space_image), worldUses);

   // The current system's map keeps its planets' images.
   open("Lone");
   map_system_close();
   // Because Lone is cur_system, closing its map keeps Hermit's image and its use count.
   EXPECT_EQ(planet_get("Hermit")->space_image, hermit->space_image);
   EXPECT_EQ(gl_texCacheUses(hermit->space_image), worldUses);
   EXPECT_EQ(gl_texCacheUses(far), farUses);
   gl_freeTexture(far);
}

} // namespace
