// The system map, the overlay map and the ship computer on dat/ in the real
// frame loop: the overlay key opens the overlay over the flight view with its
// labels clear of the indicators; the star map's "System Info" opens the system
// map of a known system whose planet's wares are read; the last mission of the
// Lantern Line marks its rendezvous on the overlay; a mission aborted and a
// journal line added in the ship computer outlive a save, a quit and a load.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "array.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "dialogue.hpp"
#include "info.hpp"
#include "land.hpp"
#include "load.hpp"
#include "menu.hpp"
#include "mission.hpp"
#include "modal_script.hpp"
#include "map.hpp"
#include "map_system.hpp"
#include "opengl.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "save.hpp"
#include "shiplog.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/input.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

class SystemMapE2E : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      ASSERT_TRUE(harness_newGame("Surveyor"));
      quietBegin();
   }
   static void frames(int n) {
      for (int i = 0; i < n; i++)
         harness_frame(16);
   }
   static void key(int k, uint16_t mod = 0) {
      harness_pushKey(k, 1, mod);
      harness_pushKey(k, 0, mod);
      frames(2);
   }
};

} // namespace

TEST_F(SystemMapE2E, OverlayLabelsClearTheIndicators) {
   ASSERT_NE(cur_system, nullptr);
   // The new game's prompts are gone once the toolkit has purged them.
   for (int i = 0; i < 20 && toolkit_isOpen(); i++)
      frames(1);
   ASSERT_FALSE(toolkit_isOpen());
   // The brightest spot of the sky inside the overlay area (a star, a galaxy),
   // away from the player's ship in the middle: the backdrop darkens it.
   const int bx = 300, by = 200, bw = 600, bh = 300;
   const int cx = gl_screen.real_w / 2, cy = gl_screen.real_h / 2;
   frames(1);
   std::vector<uint8_t> block = harness_readPixels(bx, by, bw, bh);
   ASSERT_EQ(block.size(), (size_t)bw * bh * 4);
   int spot = -1, best = -1;
   for (int i = 0; i < bw * bh; i++) {
      if (std::abs(bx + i % bw - cx) < 60 && std::abs(by + i / bw - cy) < 60)
         continue;
      int b = block[4 * i] + block[4 * i + 1] + block[4 * i + 2];
      if (b > best) {
         best = b;
         spot = i;
      }
   }
   auto sky = [&] {
      std::vector<uint8_t> px = harness_readPixels(bx + spot % bw, by + spot / bw, 1, 1);
      return px.size() >= 3 ? px[0] + px[1] + px[2] : -1;
   };
   int before = sky();
   ASSERT_GT(before, 60);
   harness_pushKey(SDLK_TAB, 1);
   harness_pushKey(SDLK_TAB, 0);
   frames(2);
   ASSERT_TRUE(ovr_open);
   EXPECT_LT(sky(), before);
   EXPECT_GT(ovr_res, 0.);
   harness_screenshot("overlay_map.png");
   // Every label of a known planet or usable jump keeps off every indicator.
   struct Obj {
      vec2 pos;
      const OverlayLabelPos* l;
   };
   std::vector<Obj> objs;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* p = cur_system->planets[i];
      if (p->real && planet_isKnown(p))
         objs.push_back({p->pos, &p->overlay_label});
   }
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint* j = &cur_system->jumps[i];
      if (jp_isFlag(j, JP_KNOWN) && !jp_isFlag(j, JP_EXITONLY))
         objs.push_back({j->pos, &j->overlay_label});
   }
   ASSERT_GE(objs.size(), 2u);
   for (size_t i = 0; i < objs.size(); i++) {
      EXPECT_EQ(objs[i].l->skip, 0);
      double x0 = objs[i].pos.x / ovr_res + objs[i].l->text_x, y0 = objs[i].pos.y / ovr_res + objs[i].l->text_y;
      double x1 = x0 + objs[i].l->text_width, y1 = y0 + gl_smallFont.h;
      for (size_t j = 0; j < objs.size(); j++) {
         double cx = objs[j].pos.x / ovr_res, cy = objs[j].pos.y / ovr_res, r = objs[j].l->radius;
         EXPECT_FALSE(x0 < cx + r && x1 > cx - r && y0 < cy + r && y1 > cy - r) << i << " over " << j;
      }
   }
   harness_pushKey(SDLK_TAB, 1);
   harness_pushKey(SDLK_TAB, 0);
   frames(2);
   EXPECT_FALSE(ovr_open);
}

TEST_F(SystemMapE2E, SystemInfoShowsAPlanetsWares) {
   // Marrow, known through the map, has a shipyard world and a binary sky.
   size_t log_at = harness_stderr().size();
   StarSystem* marrow = system_get("Marrow");
   ASSERT_NE(marrow, nullptr);
   sys_setFlag(marrow, SYSTEM_KNOWN);
   for (int i = 0; i < array_size(marrow->planets); i++)
      planet_setFlag(marrow->planets[i], PLANET_KNOWN);
   key(SDLK_m);
   ASSERT_NE(window_get("wdwStarMap"), 0u);
   map_select(marrow, 0);
   key(SDLK_s);
   unsigned int wid = window_get("wdwSystemMap");
   ASSERT_NE(wid, 0u);
   EXPECT_EQ(cur_sys_sel, marrow);
   EXPECT_EQ(array_size(bgImages), 3);
   frames(2);
   harness_screenshot("system_map_marrow.png");

   // Down to the first planet that sells ships; its ship cell gives details.
   const Planet* yard = nullptr;
   for (int row = 1; row < map_system_rows() && yard == nullptr; row++) {
      key(SDLK_DOWN);
      if (widget_exists(wid, "mapSysShips"))
         yard = map_system_selectedPlanet();
   }
   ASSERT_NE(yard, nullptr);
   toolkit_setImageArrayPos(wid, "mapSysShips", 0);
   std::string details = map_system_infobuf();
   EXPECT_NE(details.find("#nFabricator:#0 "), std::string::npos) << details;
   EXPECT_NE(details.find("#nPrice:#0 "), std::string::npos) << details;
   frames(2);
   harness_screenshot("system_map_yard.png");

   key(SDLK_m);
   EXPECT_EQ(window_get("wdwSystemMap"), 0u);
   EXPECT_EQ(bgImages, nullptr);
   key(SDLK_m);
   EXPECT_EQ(window_get("wdwStarMap"), 0u);
   std::string err = harness_stderr().substr(log_at);
   EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
}

TEST_F(SystemMapE2E, CrossingMarksItsRendezvousOnTheOverlay) {
   std::string active;
   ASSERT_TRUE(harness_lua("corv.missionStart('Lantern Crossing')"));
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   ASSERT_EQ(active, "true");
   // The buoy counts only an arrival through the crossing from Ilvane.
   ASSERT_TRUE(harness_lua("player.teleport('Ilvane')"));
   harness_step(16);
   ASSERT_TRUE(harness_lua("player.teleport('Soot')"));
   harness_step(16);
   ASSERT_EQ(cur_system->name, "Soot");
   ASSERT_EQ(array_size(ovr_markers), 1);
   EXPECT_EQ(ovr_markers[0].text, "Lantern rendezvous");
   EXPECT_NEAR(ovr_markers[0].x, player.p->solid.pos.x, 2000.);
   EXPECT_NEAR(ovr_markers[0].y, player.p->solid.pos.y, 2000.);

   // On the open overlay the marker is laid out with its label.
   ovr_setOpen(1);
   ovr_refresh();
   EXPECT_EQ(ovr_markers[0].label.skip, 0);
   EXPECT_FLOAT_EQ(ovr_markers[0].label.radius, 15.f);
   frames(2);
   harness_screenshot("overlay_rendezvous.png");
   ovr_setOpen(0);

   // Once the buoy is lit the marker goes.
   for (int i = 0; i < 12 * 30; i++)
      update_routine(1. / 30.);
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   EXPECT_EQ(active, "false");
   EXPECT_EQ(array_size(ovr_markers), 0);
}

namespace {
// Presses a button of a window by name, as a click would.
bool press(unsigned int wid, const char* name) {
   Widget* w = window_getwgt(wid, name);
   if (w == nullptr || w->type != WIDGET_BUTTON)
      return false;
   w->dat.btn.fptr(wid, name);
   return true;
}
} // namespace

TEST_F(SystemMapE2E, AnAbortAndAJournalLineOutliveASaveAndALoad) {
   std::string active;
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Intro')", &active));
   ASSERT_EQ(active, "true");

   // Every question is answered yes, every prompt with the journal line.
   const std::string line = "Charted the crossing; the Soot lantern burns.";
   dialogue_frameHook = modal_frameHook;
   modal_frames = 0;
   modal_script = [line] {
      Window* t = toolkit_getActiveWindow();
      if (t == nullptr)
         return;
      if (t->name == "dlgYesNo")
         press(t->id, "btnYes");
      else if (t->name == "dlgInput") {
         window_setInput(t->id, "inpInput", line.c_str());
         press(t->id, "btnClose");
      } else if (t->name == "dlgMsg")
         press(t->id, "btnOK");
   };

   // Landed at the start port, where games are saved.
   ASSERT_TRUE(harness_lua("player.teleport('Tessaly')"));
   harness_step(16);
   land(planet_get("Lumen Hollow"), 0);
   ASSERT_TRUE(landed);
   harness_frame(16);

   // The Missions tab aborts the thread's first step.
   menu_info(INFO_WIN_MISN);
   ASSERT_NE(info_windows, nullptr);
   unsigned int mw = info_windows[INFO_WIN_MISN];
   int row = -1, k = 0;
   for (Mission* m : player_missions)
      if (m != nullptr && m->id != 0) {
         if (m->data != nullptr && m->data->name == "Lantern Intro")
            row = k;
         k++;
      }
   ASSERT_GE(row, 0);
   toolkit_setListPos(mw, "lstMission", row);
   ASSERT_TRUE(press(mw, "btnAbortMission"));
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Intro')", &active));
   EXPECT_EQ(active, "false");

   // The Ship log tab takes a journal line.
   window_tabWinSetActive(info_wid, "tabInfo", INFO_WIN_SHIPLOG);
   unsigned int lw = info_windows[INFO_WIN_SHIPLOG];
   ASSERT_TRUE(press(lw, "btnAddLog"));
   frames(2);
   harness_screenshot("info_shiplog.png");
   info_close();
   frames(2);

   // Saved, quit to the title, loaded again from the load window.
   ASSERT_EQ(save_all(), 0);
   menu_small();
   unsigned int menu = window_get("wdwMenuSmall");
   ASSERT_NE(menu, 0u);
   ASSERT_TRUE(press(menu, "btnExit"));
   harness_step(16);
   ASSERT_TRUE(menu_open & MENU_MAIN);
   load_loadGameMenu();
   unsigned int load = window_get("wdwLoadGameMenu");
   ASSERT_NE(load, 0u);
   load_menu_load(load, "btnLoad");
   dialogue_frameHook = nullptr;
   modal_script = nullptr;
   ASSERT_NE(player.p, nullptr);
   EXPECT_EQ(player.name, "Surveyor");

   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Intro')", &active));
   EXPECT_EQ(active, "false");
   int journal = -1;
   for (int i = 0; i < shiplog_slotCount(); i++)
      if (shiplog_slot(i)->id >= 0 && shiplog_slot(i)->idstr == "Diary") {
         EXPECT_EQ(shiplog_slot(i)->name, "Journal");
         journal = shiplog_slot(i)->id;
      }
   ASSERT_GE(journal, 0);
   std::vector<ShipLogLine> lines = shiplog_lines(journal);
   ASSERT_EQ(lines.size(), 1u);
   EXPECT_EQ(lines[0].text, line);
}
