// The developer editors together, in the real program on a copy of dat/ that they
// save into: a new planet with bar and outfitter, its faction and tech, a hidden
// jump and a map outfit of three systems; then the program again on the saved
// copy, where the planet takes a landing, the jump is hidden and the map reveals
// its systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "array.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "land.hpp"
#include "mapedit.hpp"
#include "mapedit_click.hpp"
#include "pack_copy.hpp"
#include "dialogue_answers.hpp"
#include "modal_script.hpp"
#include "outfit.hpp"
#include "player.hpp"
#include "proc.hpp"
#include "scratch.hpp"
#include "space.hpp"
#include "sysedit.hpp"
#include "sysedit_edit.hpp"
#include "tech.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "uniedit.hpp"

namespace fs = std::filesystem;
using namespace dialogue_answers;

namespace {

// Set in the restarted child: the folder holding the saved copy.
const char* const RESTART_ENV = "VELK_EDITORS_RESTART";
const char* const SYSTEM = "Verrin";
const char* const NEW_PLANET = "Wrenfall Dock";
const char* const FACTION = "Meridian";
const char* const TECH = "Light Weapons";
const char* const HIDDEN_TO = "Kethra";
const char* const SPACE_GFX = "tarrow_yard.webp";
const char* const OTHER_SPACE_GFX = "frostmoot.webp";
const char* const MAP_FILE = "wrenfall_survey";
const char* const MAP_NAME = "Wrenfall Survey Chart";
const std::vector<std::string> MAP_SYSTEMS = {"Soot", "Calder", "Hollowmere"};

fs::path root(void) {
   const char* env = getenv(RESTART_ENV);
   if (env != nullptr)
      return env;
   return pack_copyRoot("editors");
}

::testing::Environment* const harness_env = [] {
   HarnessOptions opt;
   fs::path d = root() / "dat";
   opt.data = d.string();
   opt.args = {"-W", "1280", "-H", "720"};
   opt.conf_lua = "devmode = true\ndevautosave = true\n"
                  "dev_save_sys = \"" + (d / "ssys").string() + "/\"\n" +
                  "dev_save_asset = \"" + (d / "assets").string() + "/\"\n" +
                  "dev_save_map = \"" + (d / "outfits" / "maps").string() + "/\"\n";
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(opt));
}();

int planetIndex(const StarSystem* s, const char* name) {
   for (int i = 0; i < array_size(s->planets); i++)
      if (s->planets[i]->name == name)
         return i;
   return -1;
}

int jumpIndex(const StarSystem* s, const char* target) {
   for (int i = 0; i < array_size(s->jumps); i++)
      if (s->jumps[i].target != nullptr && s->jumps[i].target->name == target)
         return i;
   return -1;
}

// Picks a row of a list and runs the action on it, as a double click does.
void pick(unsigned int wid, const char* list, const char* row, void (*action)(unsigned int, const char*)) {
   toolkit_setList(wid, list, row);
   ASSERT_STREQ(toolkit_getList(wid, list), row);
   action(wid, list);
}

TEST(Editors, APlanetAHiddenJumpAndAMapOutfitAreThereAfterARestart) {
   harness_closeMenus();
   modal_script = dialogue_answerScript;
   dialogue_frameHook = modal_frameHook;

   // The universe editor on the system, then the system editor.
   uniedit_open(0, nullptr);
   ASSERT_NE(uniedit_window(), 0u);
   uniedit_selectAdd(system_get(SYSTEM));
   uniedit_btnOpen(uniedit_window(), "btnOpen");
   ASSERT_NE(sysedit_wid, 0u);
   ASSERT_EQ(sysedit_sys, system_get(SYSTEM));

   // A new planet, edited through "&Edit".
   answers = {NEW_PLANET};
   sysedit_btnNew(sysedit_wid, "btnNew");
   int pi = planetIndex(sysedit_sys, NEW_PLANET);
   ASSERT_GE(pi, 0);
   sysedit_deselect();
   sysedit_selectAdd(Select_t{SELECT_PLANET, pi});
   sysedit_btnEdit(sysedit_wid, "btnEdit");
   unsigned int w = window_get("wdwSysEditPnt");
   ASSERT_NE(w, 0u);
   ASSERT_NO_FATAL_FAILURE(pick(w, "lstServicesLacked", "Bar", sysedit_btnAddService));
   ASSERT_NO_FATAL_FAILURE(pick(w, "lstServicesLacked", "Outfits", sysedit_btnAddService));
   sysedit_btnFaction(w, "btnFaction");
   ASSERT_NO_FATAL_FAILURE(pick(window_get("wdwModifyFaction"), "lstFactions", FACTION, sysedit_btnFactionSet));
   sysedit_btnTechEdit(w, "btnEditTech");
   unsigned int tw = window_get("wdwPlanetTechEditor");
   ASSERT_NO_FATAL_FAILURE(pick(tw, "lstTechsLacked", TECH, sysedit_btnAddTech));
   window_close(tw, "btnClose");
   // The space image, seen at once in the system editor at full zoom, the planet
   // left of the planet editor's window.
   for (int i = 0; i < 23; i++)
      sysedit_buttonZoom(sysedit_wid, "btnZoomIn");
   ASSERT_NEAR(sysedit_getZoom(), 1., 1e-9);
   Planet* np = sysedit_sys->planets[pi];
   // The new planet copies a random planet's look: when that is already the
   // probe's image, another one first, through the same chooser.
   if (np->space_image_name == SPACE_GFX) {
      sysedit_planetGFX(w, "btnSpaceGFX");
      unsigned int ow = window_get("wdwPlanetGFX");
      toolkit_setImageArray(ow, "iarGFX", OTHER_SPACE_GFX);
      sysedit_btnGFXApply(ow, "btnApplySpace");
   }
   ASSERT_NE(np->space_image_name, SPACE_GFX) << "the probe needs another image first";
   np->pos.x = -450.;
   np->pos.y = 250.;
   int bx = 0, by = 0, bw = 0, bh = 0;
   window_posWidget(sysedit_wid, "cstSysEdit", &bx, &by);
   window_dimWidget(sysedit_wid, "cstSysEdit", &bw, &bh);
   int px = bx + bw / 2 - 450, py = by + bh / 2 + 250;
   harness_frame(16);
   std::vector<uint8_t> before = harness_readPixels(px - 20, py - 20, 41, 41);
   sysedit_planetGFX(w, "btnSpaceGFX");
   unsigned int gw = window_get("wdwPlanetGFX");
   toolkit_setImageArray(gw, "iarGFX", SPACE_GFX);
   sysedit_btnGFXApply(gw, "btnApplySpace");
   harness_frame(16);
   std::vector<uint8_t> after = harness_readPixels(px - 20, py - 20, 41, 41);
   ASSERT_EQ(before.size(), after.size());
   double diff = 0.;
   for (size_t i = 0; i < before.size(); i++)
      diff += std::abs((int)before[i] - (int)after[i]);
   EXPECT_GT(diff / before.size(), 8.) << "the new image is drawn";
   harness_screenshot("editors_space_gfx.png");
   window_setInput(w, "inpPop", "4200");
   window_setInput(w, "inpPresence", "20");
   sysedit_planetDesc(w, "btnDesc");
   unsigned int dw = window_get("wdwPlanetDesc");
   window_setInput(dw, "txtDescription", "A drydock in a slow orbit, older than the lane beacons.");
   window_setInput(dw, "txtBarDescription", "A canteen of folding tables under the crane rails.");
   sysedit_planetDescClose(dw, "btnClose"); // stores, then applies and closes the planet editor
   EXPECT_FALSE(window_existsID(w));
   EXPECT_TRUE(fs::exists(root() / "dat" / "assets" / "wrenfall_dock.xml"));
   harness_frame(16);
   harness_screenshot("editors_new_planet.png");

   // The jump to Kethra made hidden.
   int ji = jumpIndex(sysedit_sys, HIDDEN_TO);
   ASSERT_GE(ji, 0);
   sysedit_deselect();
   sysedit_selectAdd(Select_t{SELECT_JUMPPOINT, ji});
   sysedit_btnEdit(sysedit_wid, "btnEdit");
   unsigned int jw = window_get("wdwJumpPointEditor");
   ASSERT_NE(jw, 0u);
   window_checkboxSet(jw, "chkHidden", 1);
   jp_type_check_hidden_update(jw, "chkHidden");
   sysedit_editJumpClose(jw, "btnClose");
   sysedit_close(sysedit_wid, "btnClose"); // writes the system
   uniedit_close(uniedit_window(), "btnClose");
   harness_step(16);

   // A map outfit of three systems.
   mapedit_open(0, nullptr);
   ASSERT_NE(mapedit_window(), 0u);
   for (const std::string& s : MAP_SYSTEMS)
      ASSERT_EQ(mapedit_clickSystem(s.c_str()), 1) << s;
   ASSERT_EQ(mapedit_selectedCount(), 3);
   window_setInput(mapedit_window(), "inpFileName", MAP_FILE);
   window_setInput(mapedit_window(), "inpMapName", MAP_NAME);
   window_setInput(mapedit_window(), "inpDescription", "Three systems off the Compact's lanes.");
   window_setInput(mapedit_window(), "inpPrice", "1800");
   window_setInput(mapedit_window(), "inpRarity", "1");
   mapedit_btnSaveMapAs(mapedit_window(), "btnSaveAs");
   mapedit_close(mapedit_window(), "btnClose");
   harness_step(16);
   EXPECT_TRUE(alerts.empty()) << alerts[0];
   EXPECT_TRUE(answers.empty());
   dialogue_frameHook = nullptr;
   modal_script = nullptr;

   // The program again, on the saved copy.
   ScratchDir home("editors-restart");
   ProcRun p = proc_start(home.str(), {"--gtest_also_run_disabled_tests", "--gtest_filter=*DISABLED_Restart*"},
                          {std::string(RESTART_ENV) + "=" + root().string()}, "/proc/self/exe");
   int status = proc_wait(p, 240);
   EXPECT_EQ(status, 0) << proc_stdout(p) << proc_stderr(p);
   EXPECT_NE(proc_stdout(p).find("[       OK ] EditorsRestart.DISABLED_Restart"), std::string::npos)
      << proc_stdout(p);
}

// Runs only in the restarted program (see above).
TEST(EditorsRestart, DISABLED_Restart) {
   ASSERT_NE(getenv(RESTART_ENV), nullptr);
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
   StarSystem* s = system_get(SYSTEM);
   ASSERT_NE(s, nullptr);
   int pi = planetIndex(s, NEW_PLANET);
   ASSERT_GE(pi, 0) << "the system lists the new planet";
   Planet* pl = s->planets[pi];
   EXPECT_EQ(pl->faction, faction_get(FACTION));
   EXPECT_TRUE(planet_hasService(pl, PLANET_SERVICE_LAND));
   EXPECT_TRUE(planet_hasService(pl, PLANET_SERVICE_BAR));
   EXPECT_TRUE(planet_hasService(pl, PLANET_SERVICE_OUTFITS));
   EXPECT_EQ(pl->population, 4200u);
   EXPECT_EQ(pl->space_image_name, SPACE_GFX);
   ASSERT_NE(pl->tech, nullptr);
   EXPECT_TRUE(tech_hasItem(pl->tech, TECH));
   int ji = jumpIndex(s, HIDDEN_TO);
   ASSERT_GE(ji, 0);
   EXPECT_TRUE(jp_isFlag(&s->jumps[ji], JP_HIDDEN));
   EXPECT_FALSE(jp_isFlag(&s->jumps[ji], JP_EXITONLY));

   // A new pilot in the system lands on the planet.
   ASSERT_TRUE(harness_newGame("Wrenfall"));
   ASSERT_TRUE(harness_lua(std::string("player.teleport(\"") + SYSTEM + "\")"));
   harness_step(16);
   ASSERT_EQ(cur_system, system_get(SYSTEM));
   pl = cur_system->planets[planetIndex(cur_system, NEW_PLANET)];
   planet_updateLand(pl);
   EXPECT_TRUE(pl->can_land) << pl->land_message;
   land(pl, 0);
   EXPECT_TRUE(landed);
   land_cleanup();

   // The map outfit reveals its three systems.
   const Outfit* map = outfit_get(MAP_NAME);
   ASSERT_NE(map, nullptr);
   for (const std::string& n : MAP_SYSTEMS)
      EXPECT_FALSE(sys_isKnown(system_get(n.c_str()))) << n << " is known before the map";
   player_addOutfit(map, 1);
   for (const std::string& n : MAP_SYSTEMS)
      EXPECT_TRUE(sys_isKnown(system_get(n.c_str()))) << n;
}

} // namespace
