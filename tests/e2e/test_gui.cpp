// The flight GUI on the real program: the script host with fixture GUIs
// (a recorder of every callback, a failing create, one without render), the
// gui module from a GUI's environment, and the pack's default HUD after a new
// game, checked by pixels and kept as screenshots (gui_*.png in the test's
// working directory).
#include <gtest/gtest.h>

#include <physfs.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "gui.hpp"
#include "gui_osd.hpp"
#include "harness.hpp"
#include "quiet_systems.hpp"
#include "pause.hpp"
#include "info.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "font.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "render.hpp"
#include "faction.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

::testing::Environment* const harness_env = [] {
   HarnessOptions opt;
   opt.args = {"-W", "1280", "-H", "720"}; // scale 1: window, drawable and screen pixels agree
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(opt));
}();

// A game on the pack, once per binary; the fixture GUIs mounted before the pack.
void ensureGame(void) {
   static bool done = false, ok = false;
   if (done) {
      ASSERT_TRUE(ok) << "the game failed to start in an earlier test";
      return;
   }
   done = true;
   // The player flies alone for the whole binary: traffic could kill the ship
   // during the minute of flight the later tests build on.
   static QuietSystems* quiet = new QuietSystems();
   (void)quiet;
   ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/gui", nullptr, 0), 0);
   player_guiInit();
   ASSERT_TRUE(harness_newGame("Guitester"));
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   ok = true;
}

// Runs code in the loaded GUI's environment; returns its first result as text.
std::string inGui(const std::string& code) {
   int top = lua_gettop(velkL);
   std::string out;
   if (vlua_dobufenv(gui_env, code.c_str(), code.size(), "test") != 0)
      out = std::string("error: ") + lua_tostring(velkL, -1);
   else if (lua_gettop(velkL) > top)
      out = lua_isnil(velkL, top + 1) ? "nil" : (lua_tostring(velkL, top + 1) ? lua_tostring(velkL, top + 1) : "?");
   lua_settop(velkL, top);
   return out;
}

size_t count(const std::string& s, const std::string& what) {
   size_t n = 0;
   for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
      n++;
   return n;
}

SDL_Event button(int down, int b, int x, int y) {
   SDL_Event e{};
   e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
   e.button.button = (Uint8)b;
   e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
   e.button.x = x;
   e.button.y = y;
   return e;
}

int lit(int x0, int y0, int w, int h) {
   std::vector<uint8_t> px = harness_readPixels(x0, y0, w, h);
   int n = 0;
   for (size_t i = 0; i < px.size(); i += 4)
      n += (px[i] + px[i + 1] + px[i + 2]) > 200;
   return n;
}

void drawFrame(void) {
   render_all(0.016, 0.016);
}

TEST(GuiHost, RecorderSeesTheContract) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load("recorder"), 0);
   ASSERT_NE(gui_env, VLUA_NOENV);
   EXPECT_EQ(inGui("return tostring(had_gui)"), "false"); // the chunk runs before the libraries
   EXPECT_EQ(inGui("return tostring(create_saw_gui)"), "true");
   EXPECT_EQ(inGui("return type(tk) == 'table' and type(tk.yesno) or 'none'"), "function"); // dialogues from the HUD
   EXPECT_EQ(inGui("return creates"), "1");
   gui_setTarget();
   gui_setNav();
   gui_setShip();
   gui_setCargo();
   gui_setSystem();
   gui_updateFaction();
   gui_cooldownEnd();
   gui_setGeneric(player.p); // the player's own ship: cargo, then ship
   EXPECT_EQ(inGui("return table.concat(calls, ' ')"),
             "create() update_target() update_nav() update_ship() update_cargo() update_system() "
             "update_faction() end_cooldown() update_cargo() update_ship()");
   int before = atoi(inGui("return renders or 0").c_str());
   drawFrame();
   drawFrame();
   EXPECT_EQ(atoi(inGui("return renders").c_str()), before + 2);

   // Clicks: nothing returned goes on, true is consumed; the left button is 2.
   inGui("calls = {}");
   SDL_Event e = button(1, SDL_BUTTON_LEFT, 100, gl_screen.real_h - 50);
   EXPECT_EQ(gui_handleEvent(&e), 0); // not asked for yet
   gui_mouseClickEnable(1);
   EXPECT_EQ(gui_handleEvent(&e), 0);
   inGui("click_result = true");
   EXPECT_EQ(gui_handleEvent(&e), 1);
   EXPECT_EQ(inGui("return calls[1]"), "mouse_click(2,100,50,true)");
   SDL_Event up = button(0, SDL_BUTTON_RIGHT, 10, gl_screen.real_h - 20);
   EXPECT_EQ(gui_handleEvent(&up), 1);
   EXPECT_EQ(inGui("return calls[3]"), "mouse_click(4,10,20,false)");
}

TEST(GuiHost, FailingCreateLeavesNoGuiAndStillRebuilds) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   size_t warned = count(harness_stderr(), "GUI 'failcreate' Lua -> 'create'");
   int rebuilds = gui_windowRebuilds;
   EXPECT_EQ(gui_load("failcreate"), -1);
   EXPECT_EQ(gui_env, VLUA_NOENV);
   EXPECT_EQ(count(harness_stderr(), "GUI 'failcreate' Lua -> 'create'"), warned + 1);
   EXPECT_NE(harness_stderr().find("no panels today"), std::string::npos);
   EXPECT_EQ(gui_windowRebuilds, rebuilds + 1);
}

TEST(GuiHost, WithoutRenderWarnsEachFrameWhileLogAndObjectivesDraw) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load("norender"), 0);
   const char* items[] = {"Reach the relay"};
   unsigned int id = osd_create(nullptr, "Relay", 1, items, 1);
   size_t warned = count(harness_stderr(), "Lua -> 'render'");
   drawFrame();
   drawFrame();
   EXPECT_EQ(count(harness_stderr(), "Lua -> 'render'"), warned + 2);
   // Its list comes first (priority 1); the start mission's own list may follow.
   ASSERT_GE(osd_lastPrinted.size(), 2u);
   EXPECT_EQ(std::vector<std::string>(osd_lastPrinted.begin(), osd_lastPrinted.begin() + 2),
             (std::vector<std::string>{"Relay", "- Reach the relay"}));
   osd_destroy(id);
}

TEST(GuiHost, NamesOutsideTheListAreRefused) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   for (const char* name : {"../x", "a/b", "gui\\default", "nosuch", "..default"}) {
      std::string want = std::string("Unable to find GUI 'gui/") + name + ".lua'.";
      EXPECT_EQ(gui_load(name), -1) << name;
      EXPECT_NE(harness_stderr().find(want), std::string::npos) << want;
      EXPECT_EQ(gui_env, VLUA_NOENV);
   }
   ASSERT_EQ(gui_load("recorder"), 0);
   inGui("gui.viewport(0, 100, 800, 500); gui.mouseClickEnable()");
   EXPECT_EQ(gl_view_y, 100);
   EXPECT_EQ(gui_load(nullptr), 0); // only the layout back to its defaults
   EXPECT_EQ(gui_env, VLUA_NOENV);
   EXPECT_EQ(gl_view_y, 0);
   EXPECT_EQ(gl_view_w, gl_screen.scaled_w);
   EXPECT_EQ(gui_L_mclick, 0);
}

TEST(GuiModule, Rows) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load("recorder"), 0);
   inGui("gui.mesgInit(300, 20, 40)");
   EXPECT_EQ(gui_mesg_lines, 5);
   EXPECT_EQ(gui_mesg_w, 300);
   inGui("gui.mesgInit(300, 20, 40, 200)");
   EXPECT_EQ(gui_mesg_lines, 64);
   inGui("gui.mesgInit(300, 20, 40, 0)");
   EXPECT_EQ(gui_mesg_lines, 1);
   EXPECT_NE(inGui("gui.mesgInit(300, 20, 40, 0/0)").find("finite"), std::string::npos);
   EXPECT_EQ(gui_mesg_lines, 1);

   EXPECT_EQ(inGui("return gui.radarInit(true, 60)"), "0");
   EXPECT_EQ(gui_radar.shape, RADAR_CIRCLE);
   EXPECT_EQ(gui_radar.w, 60.);
   EXPECT_NE(inGui("gui.radarInit(false, 60)").find("bad argument"), std::string::npos);

   inGui("gui.mouseClickEnable()");
   EXPECT_EQ(gui_L_mclick, 1);
   inGui("gui.mouseClickEnable(nil)");
   EXPECT_EQ(gui_L_mclick, 0);
   inGui("gui.mouseMoveEnable(true)");
   EXPECT_EQ(gui_L_mmove, 1);

   int opens = info_opens;
   inGui("gui.menuInfo('Weapons')");
   EXPECT_EQ(info_lastWindow, 2);
   info_close();
   harness_frame(16);
   inGui("gui.menuInfo()");
   EXPECT_EQ(info_lastWindow, 0);
   EXPECT_EQ(info_opens, opens + 2);
   info_close();
   EXPECT_NE(inGui("gui.menuInfo('Engines')").find("Invalid ship computer window name 'Engines'."),
             std::string::npos);

   // The in-game menu does not open over the comm window.
   unsigned int wid = window_create("wdwComm", "Comm", -1, -1, 300, 200);
   inGui("gui.menuSmall()");
   EXPECT_FALSE(menu_open & MENU_SMALL);
   window_destroy(wid);
   harness_frame(16);
   inGui("gui.menuSmall()");
   EXPECT_TRUE(menu_open & MENU_SMALL);
   harness_closeMenus();
   if (paused)
      unpause_game();

   inGui("gui.setMapOverlayBounds(10, 20, 30, 40)");
   EXPECT_EQ(gui_getMapOverlayBoundTop(), 10);
   EXPECT_EQ(gui_getMapOverlayBoundLeft(), 40);
   EXPECT_EQ(inGui("return tostring(gui.overlayOpen())"), "false");
}

// Integer arguments are cut toward zero and held within the int's range: read
// with a cast, 2^32 + 300 and 1e300 were -2^31, and 2^32 + 5 or 1e10 log lines
// one line instead of the most there are. NaN is refused by every row.
TEST(GuiModule, IntegersPastTheIntsRangeAreClamped) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load("recorder"), 0);
   EXPECT_EQ(inGui("gui.mesgInit(2^32 + 300, -2^32 + 20, 1e300, 2^32 + 5)"), "");
   EXPECT_EQ(gui_mesg_w, std::numeric_limits<int>::max());
   EXPECT_EQ(gui_mesg_x, std::numeric_limits<int>::min());
   EXPECT_EQ(gui_mesg_y, std::numeric_limits<int>::max());
   EXPECT_EQ(gui_mesg_lines, 64);
   const struct {
      const char* lines;
      int shown;
   } cases[] = {{"1e10", 64}, {"2^31", 64}, {"-1e10", 1}, {"7.9", 7}};
   for (const auto& c : cases) {
      EXPECT_EQ(inGui(std::string("gui.mesgInit(300.9, 20, 40, ") + c.lines + ")"), "") << c.lines;
      EXPECT_EQ(gui_mesg_lines, c.shown) << c.lines;
      EXPECT_EQ(gui_mesg_w, 300) << c.lines;
   }
   const char* nan_calls[] = {"gui.osdInit(0/0, 0, 10, 10)", "gui.mesgInit(300, 0/0, 40)",
                              "gui.omsgInit(300, 20, 0/0)", "gui.radarInit(true, 0/0)",
                              "gui.setMapOverlayBounds(0, 0, 0, 0/0)"};
   for (const char* call : nan_calls) {
      std::string fn = std::string("guiL_") + std::string(call).substr(4, std::string(call).find('(') - 4);
      EXPECT_NE(inGui(call).find("Invalid parameter for " + fn + "."), std::string::npos) << call;
   }
   EXPECT_EQ(inGui("gui.mesgInit(300, 20, 40) gui.setMapOverlayBounds(10, 20, 30, 40)"), "");
   // Margins held at the int's ends leave a room the int cannot hold: refused,
   // the bounds kept (their sum had wrapped into a room that looked fine).
   const char* far_bounds[] = {"gui.setMapOverlayBounds(0, -2^40, 0, -2^40)",
                               "gui.setMapOverlayBounds(-2^40, 0, -2^40, 0)"};
   for (const char* call : far_bounds) {
      inGui(call);
      EXPECT_EQ(gui_getMapOverlayBoundTop(), 10) << call;
      EXPECT_EQ(gui_getMapOverlayBoundRight(), 20) << call;
      EXPECT_EQ(gui_getMapOverlayBoundBottom(), 30) << call;
      EXPECT_EQ(gui_getMapOverlayBoundLeft(), 40) << call;
   }
}

TEST(GuiDefault, NewGameShowsTheHud) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load(gui_pick()), 0);
   ASSERT_EQ(gui_loaded, "default");
   size_t warned = count(harness_stderr(), "GUI 'default' Lua");
   int W = gl_screen.real_w;
   drawFrame();
   harness_screenshot("gui_newgame.png");
   // The player's marker at the radar's centre (the bottom strip's middle).
   EXPECT_GT(lit(W / 2 - 8, 75 - 8, 16, 16), 20);
   // Status bars and texts in the left panel, the weapons panel beside it.
   EXPECT_GT(lit(10, 10, 280, 120), 300);
   EXPECT_GT(lit(310, 10, 200, 120), 50);
   int target_before = lit(W / 2 + 80, 10, 300, 110);

   // A target: the panel fills in. The systems are quiet, so the test brings one:
   // a pilot without AI near the player.
   vec2 near = player.p->solid.pos;
   near.x += 200.;
   PilotFlags none;
   pilot_clearFlagsRaw(none);
   unsigned int other = pilot_create(&ship_stack[0], nullptr, faction_get("Bastion"), nullptr, 0., &near, nullptr,
                                     none, 0, -1);
   ASSERT_NE(other, 0u);
   pilot_setTarget(player.p, other);
   gui_setTarget();
   drawFrame();
   harness_screenshot("gui_target.png");
   ASSERT_EQ(player.p->target, other);
   EXPECT_GT(lit(W / 2 + 80, 10, 300, 110), target_before);
   // Gone again before the minute of flight below.
   pilot_setTarget(player.p, PLAYER_ID);
   gui_setTarget();
   pilot_delete(pilot_get(other));

   // Planet and jump targets: the navigation panel.
   int nav_before = lit(W - 300, gl_screen.real_h - 110, 300, 110);
   if (array_size(cur_system->planets) > 0)
      player_targetPlanetSet(0, 1);
   if (array_size(cur_system->jumps) > 0)
      player_targetHyperspaceSet(0);
   gui_setNav();
   drawFrame();
   harness_screenshot("gui_nav.png");
   EXPECT_GT(lit(W - 300, gl_screen.real_h - 110, 300, 110), nav_before);

   // A click on the weapons panel opens the ship computer there and keeps the target.
   unsigned int target = player.p->target;
   SDL_Event e = button(1, SDL_BUTTON_LEFT, 400, gl_screen.real_h - 60);
   EXPECT_EQ(gui_handleEvent(&e), 1);
   EXPECT_EQ(info_lastWindow, 2);
   info_close();
   EXPECT_EQ(player.p->target, target);
   SDL_Event space = button(1, SDL_BUTTON_LEFT, W / 2, gl_screen.real_h / 2);
   EXPECT_EQ(gui_handleEvent(&space), 0); // clicks in space go on to selection

   // A cooldown bar while cooling down.
   pilot_setFlag(player.p, PILOT_COOLDOWN);
   player.p->cdelay = 10.;
   player.p->ctimer = 4.;
   drawFrame();
   harness_screenshot("gui_cooldown.png");
   // The bar (320 wide, 30 % up the game view) filled 4/10 from its left end:
   // light blue there, its dark track past the fill.
   int bx = (W - 320) / 2, by = 150 + (int)((gl_screen.real_h - 150) * 0.3) + 8;
   std::vector<uint8_t> fill = harness_readPixels(bx + 30, by, 1, 1);
   std::vector<uint8_t> track = harness_readPixels(bx + 290, by, 1, 1);
   EXPECT_GT(fill[2], 200) << (int)fill[0] << "," << (int)fill[1] << "," << (int)fill[2];
   EXPECT_LT(track[0] + track[1] + track[2], 200);
   pilot_rmFlag(player.p, PILOT_COOLDOWN);
   gui_cooldownEnd();

   // A minute of flight runs without a script error; every tenth frame is drawn, so
   // the GUI's render callback runs all along it too.
   for (int i = 0; i < 600; i++) {
      if (i % 10 == 9)
         harness_frame(100);
      else
         harness_step(100);
   }
   EXPECT_EQ(count(harness_stderr(), "GUI 'default' Lua"), warned) << harness_stderr();
}

// What the default HUD prints in its weapons panel during one frame: each text
// with where it starts, the width it was given (0: none), its own width in its
// font and the font's height, recorded by handing the GUI a gfx whose print
// records and then prints (the shared gfx itself is read-only).
struct Printed {
   int x, y;
   int max, w, h;
   std::string text;
};

// The weapons panel's left and right edges: beside the status panel (300 wide,
// down to 240 on narrower screens) up to the radar, whose rim starts 76 pixels
// left of the screen's middle.
std::pair<int, int> weaponsPanel(void) {
   const int W = gl_screen.w;
   return {std::max(240, std::min(300, (int)(W * 0.235))), W / 2 - 76};
}

std::vector<Printed> weaponsPanelTexts(void) {
   EXPECT_EQ(inGui("__printed = {}\n"
                   "__gfx = gfx\n"
                   "gfx = setmetatable({}, { __index = __gfx })\n"
                   "gfx.print = function(small, text, x, y, col, max, ...)\n"
                   "   __printed[#__printed + 1] = string.format('%d\\t%d\\t%d\\t%d\\t%d\\t%s', x, y, max or 0,\n"
                   "      __gfx.printDim(small, text), __gfx.fontSize(small), text)\n"
                   "   return __gfx.print(small, text, x, y, col, max, ...)\n"
                   "end"),
             "");
   drawFrame();
   std::string all = inGui("gfx = __gfx\nreturn table.concat(__printed, '\\n')");
   const std::pair<int, int> panel = weaponsPanel();
   std::vector<Printed> out;
   size_t at = 0;
   while (at < all.size()) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos)
         end = all.size();
      std::string line = all.substr(at, end - at);
      at = end + 1;
      std::vector<std::string> f;
      size_t from = 0;
      for (int k = 0; k < 5; k++) {
         size_t tab = line.find('\t', from);
         if (tab == std::string::npos)
            break;
         f.push_back(line.substr(from, tab - from));
         from = tab + 1;
      }
      if (f.size() < 5)
         continue;
      Printed pr{std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                 line.substr(from)};
      if (pr.x >= panel.first && pr.x < panel.second && pr.y >= 0 && pr.y < 150)
         out.push_back(pr);
   }
   return out;
}

// The small font at another size while it lives, as a player's conf.lua may
// set it.
struct SmallFontSize {
   glFont saved = gl_smallFont, font{};
   bool on = false;
   explicit SmallFontSize(int size) {
      if (size > 0 && gl_fontInit(&font, nullptr, size, FONT_PATH_PREFIX, 0) == 0) {
         gl_smallFont = font;
         on = true;
      }
   }
   ~SmallFontSize() {
      if (on) {
         gl_smallFont = saved;
         gl_freeFont(&font);
      }
   }
};

// The weapons panel lists every weapon the ship mounts, each row inside the
// panel between its title and the credits line, and every text it prints
// reads whole: none is cut to the width it was given, runs past the panel or
// over another. A Citadel's two fighter bays share one row with their count
// and their fighters summed; a Citadel of seven different weapons closes its
// rows up to fit, on a 1024 pixels wide screen too with missiles locked on,
// and fills a second column when a larger font leaves too few lines for one.
// With a font so large that no column can hold every row whole, the rows that
// fit show whole and a last line counts the others.
TEST(GuiDefault, TheWeaponsPanelListsEveryMount) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   std::string before, out;
   ASSERT_TRUE(harness_lua("return player.ship()", &before));
   ASSERT_TRUE(harness_lua("local n = player.addShip('Citadel', 'Panel Test', true) player.swapShip(n, true)", &out))
      << out;
   ASSERT_EQ(player.p->ship->name, "Citadel");
   pilot_fillAmmo(player.p);
   const double scale = conf.scalefactor;

   struct Refit {
      const char* label;
      const char* screenshot;
      std::vector<std::pair<const char*, const char*>> swaps; // mounted outfit, replacement (kept for the next rows)
      double scale;                                            // 1280 × 720 pixels at 1, 1024 × 576 at 1.25, 2560 × 1440 at 0.5
      int font;                                                // the small font's size, 0: as configured
      int lockons;                                             // missiles locked on the ship
      size_t columns;                                          // that the rows fill
      bool all;                                                // every row shows, else "and N more" tells the rest
   } refits[] = {
      {"as built", "gui_weapons.png", {}, 1., 0, 0, 1, true},
      {"seven different weapons", "gui_weapons_seven.png", {{"Ember Turret", "Hammerhead Gun"}, {"Wisp Fighter Bay", "Cinder Driver"}}, 1., 0, 0, 1, true},
      {"1024 wide, missiles locked on", "gui_weapons_narrow.png", {}, 1.25, 0, 3, 1, true},
      {"2560 wide, a larger font", "gui_weapons_columns.png", {}, .5, 14, 0, 2, true},
      {"a font too large for every row", "gui_weapons_more.png", {}, 1., 18, 0, 1, false},
   };
   for (const Refit& rf : refits) {
      SCOPED_TRACE(rf.label);
      for (const auto& sw : rf.swaps)
         for (int i = array_size(player.p->outfits) - 1; i >= 0; i--) {
            PilotOutfitSlot* s = player.p->outfits[i];
            if (s->outfit != nullptr && s->outfit->name == sw.first) {
               pilot_rmOutfitRaw(player.p, s);
               ASSERT_EQ(pilot_addOutfitRaw(player.p, outfit_get(sw.second), s), 0) << sw.second;
               break;
            }
         }
      pilot_calcStats(player.p);
      pilot_weaponAuto(player.p);
      // What the ship mounts, and the fighters its bays hold.
      std::map<std::string, int> mounted;
      int fighters = 0, room = 0;
      for (int i = 0; i < array_size(player.p->outfits); i++) {
         const PilotOutfitSlot* s = player.p->outfits[i];
         if (s->outfit == nullptr || s->sslot->slot.type != OUTFIT_SLOT_WEAPON)
            continue;
         mounted[s->outfit->name]++;
         if (outfit_isFighterBay(s->outfit)) {
            fighters += s->quantity;
            room += pilot_maxAmmoO(player.p, s->outfit);
         }
      }
      // Every launcher fully locked on (the panel reads the locks as it loads).
      for (int i = 0; i < array_size(player.p->outfits); i++)
         if (player.p->outfits[i]->outfit != nullptr && outfit_isLauncher(player.p->outfits[i]->outfit))
            player.p->outfits[i]->lockon_timer = 0.;
      conf.scalefactor = rf.scale;
      velk_resizeSteps();
      SmallFontSize font(rf.font);
      ASSERT_EQ(gui_load("default"), 0);
      player.p->lockons = rf.lockons;
      const int fh = gl_smallFont.h;
      const std::pair<int, int> panel = weaponsPanel();

      std::map<std::string, int> listed;
      std::map<int, std::vector<int>> rows; // a column's rows by their left edge
      bool bays_counted = false, lock_shown = false;
      int more = 0;
      const std::vector<Printed> texts = weaponsPanelTexts();
      harness_screenshot(rf.screenshot);
      player.p->lockons = 0;
      for (size_t i = 0; i < texts.size(); i++) {
         const Printed& pr = texts[i];
         // Whole: not cut to the width it was given, inside the panel, over no other text.
         if (pr.max > 0) {
            EXPECT_LE(pr.w, pr.max) << "cut: " << pr.text;
         }
         EXPECT_LE(pr.x + pr.w, panel.second) << "past the panel: " << pr.text;
         for (size_t j = 0; j < i; j++) {
            const Printed& o = texts[j];
            EXPECT_FALSE(pr.x < o.x + o.w && o.x < pr.x + pr.w && pr.y < o.y + o.h && o.y < pr.y + pr.h)
               << "'" << pr.text << "' over '" << o.text << "'";
         }
         std::string name = pr.text;
         int n = 1;
         size_t times = name.find(" \u00d7 ");
         if (times != std::string::npos && times > 0 && std::isdigit((unsigned char)name[0])) {
            n = std::stoi(name.substr(0, times));
            name = name.substr(times + strlen(" \u00d7 "));
         }
         if (mounted.count(name) == 0) {
            int k = 0;
            if (std::sscanf(pr.text.c_str(), "and %d more", &k) == 1)
               more += k;
            bays_counted |= pr.text == std::to_string(fighters) + "/" + std::to_string(room);
            lock_shown |= pr.text.find(" lock 100%") != std::string::npos;
            continue;
         }
         listed[name] += n;
         rows[pr.x].push_back(pr.y);
         // Above the credits line (at 6) and below the title (16 high at the top).
         EXPECT_GE(pr.y, 6 + fh + 1) << pr.text;
         EXPECT_LE(pr.y + fh, 150 - 17) << pr.text;
      }
      if (rf.all) {
         EXPECT_EQ(listed, mounted);
         EXPECT_EQ(more, 0);
      } else {
         // Each row a different weapon: those shown in full, the others counted.
         for (const auto& l : listed)
            EXPECT_EQ(l.second, mounted[l.first]) << l.first;
         EXPECT_GT(more, 0);
         EXPECT_EQ(listed.size() + more, mounted.size());
      }
      EXPECT_EQ(rows.size(), rf.columns);
      for (auto& col : rows) {
         std::sort(col.second.begin(), col.second.end());
         for (size_t i = 1; i < col.second.size(); i++)
            EXPECT_GE(col.second[i] - col.second[i - 1], fh) << "rows overlap in the column at " << col.first;
      }
      if (room > 0 && rf.all) {
         EXPECT_TRUE(bays_counted) << "no row shows the fighters of all the bays, " << fighters << "/" << room;
      }
      if (rf.all) {
         EXPECT_TRUE(lock_shown) << "no launcher's lock reads whole";
      }
   }
   conf.scalefactor = scale;
   velk_resizeSteps();
   ASSERT_TRUE(harness_lua("player.swapShip('" + before + "', true)", &out)) << out;
   ASSERT_EQ(gui_load("default"), 0);
}

} // namespace

namespace {

// The player's own ship is drawn at the middle of the game view.
TEST(GuiHud, TheShipIsDrawnInTheMiddleOfTheView) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load("default"), 0);
   harness_frame(16);
   // The middle of the window: the game view above the bottom panels has its
   // centre a little above the window's.
   int cx = gl_screen.real_w / 2, cy = gl_screen.real_h / 2;
   auto patch = [&]() {
      drawFrame();
      return harness_readPixels(cx - 100, cy - 100, 200, 200);
   };
   pilot_setFlag(player.p, PILOT_HIDE);
   std::vector<uint8_t> hidden = patch();
   pilot_rmFlag(player.p, PILOT_HIDE);
   std::vector<uint8_t> shown = patch();
   int changed = 0;
   for (size_t i = 0; i + 2 < hidden.size(); i += 4)
      changed += std::abs(hidden[i] - shown[i]) + std::abs(hidden[i + 1] - shown[i + 1]) +
                    std::abs(hidden[i + 2] - shown[i + 2]) >
                 60;
   EXPECT_GT(changed, 40);
}

TEST(GuiHud, JumpRangeAndTargetLoss) {
   ASSERT_NO_FATAL_FAILURE(ensureGame());
   ASSERT_EQ(gui_load("recorder"), 0);
   ASSERT_GT(array_size(cur_system->jumps), 0);
   Pilot* p = player.p;
   vec2 home = p->solid.pos;
   // Into the jump point's range and out again.
   p->nav_hyperspace = 0;
   can_jump = 0;
   p->solid.pos = cur_system->jumps[0].pos;
   drawFrame();
   EXPECT_EQ(can_jump, 1);
   p->solid.pos = home;
   drawFrame();
   EXPECT_EQ(can_jump, 0);
   p->nav_hyperspace = -1;
   can_jump = 1;
   drawFrame();
   EXPECT_EQ(can_jump, 1); // no hyperspace target: kept

   // A target out of detection range is dropped and the GUI told.
   vec2 pos = home;
   pos.x += 100.;
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   unsigned int id = pilot_create(&ship_stack[0], nullptr, faction_get("Bastion"), nullptr, 0., &pos, nullptr, flags,
                                  0, -1);
   ASSERT_NE(id, 0u);
   pilot_setTarget(p, id);
   inGui("calls = {}");
   render_all(0., 0.);
   EXPECT_EQ(p->target, id);
   pilot_get(id)->solid.pos.x = home.x + 1e6;
   render_all(0., 0.);
   EXPECT_EQ(p->target, (unsigned int)PLAYER_ID);
   EXPECT_EQ(inGui("return table.concat(calls, ' ')"), "update_target()");

   // The hyperspace effect over the whole screen while the ship jumps out.
   std::vector<uint8_t> calm = harness_readPixels(0, 0, gl_screen.real_w, gl_screen.real_h);
   pilot_setFlag(p, PILOT_HYPERSPACE);
   p->ptimer = 0.3;
   vect_cset(&p->solid.vel, 300., 0.);
   render_all(0., 0.);
   std::vector<uint8_t> jump = harness_readPixels(0, 0, gl_screen.real_w, gl_screen.real_h);
   pilot_rmFlag(p, PILOT_HYPERSPACE);
   p->ptimer = 0.;
   vect_cset(&p->solid.vel, 0., 0.);
   size_t changed = 0;
   for (size_t i = 0; i < calm.size(); i += 4)
      changed += (calm[i] != jump[i] || calm[i + 1] != jump[i + 1] || calm[i + 2] != jump[i + 2]);
   EXPECT_GT(changed, calm.size() / 4 / 10); // a tenth of the screen at least
}

} // namespace
