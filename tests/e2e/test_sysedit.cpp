// The star-system editor in the real program, in developer mode on a copy of dat/
// with a small workshop of systems added (tests/data/sysedit) and the writers
// pointed into the copy: zoom, hit testing, dragging and resetting jumps, scaling
// with its confirmation, new, renamed and removed planets with their files, a
// double click on a mixed selection, and closing with autosave.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "dev_planet.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "dialogue_answers.hpp"
#include "modal_script.hpp"
#include "pack_copy.hpp"
#include "opengl.hpp"
#include "space.hpp"
#include "sysedit.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "uniedit.hpp"
#include "vec2.hpp"

namespace fs = std::filesystem;
using namespace dialogue_answers;

namespace {

const char* const SYS = "Workbench";
const char* const FORGE = "Workbench Forge";   // at (2000, 0), with the jump to Workbench Anvil
const char* const QUARRY = "Workbench Quarry"; // at (-3000, 1500)
const char* const HAZE = "Workbench Haze";     // virtual
const char* const ANVIL = "Workbench Anvil";   // jump placed by hand
const char* const BELLOWS = "Workbench Bellows"; // jump placed automatically

fs::path root(void) {
   return pack_copyRoot("sysedit", VELK_TEST_DATA "/sysedit");
}
fs::path assets(void) {
   return root() / "dat" / "assets";
}
fs::path ssys(void) {
   return root() / "dat" / "ssys";
}

::testing::Environment* const harness_env = [] {
   HarnessOptions opt;
   opt.data = (root() / "dat").string();
   opt.args = {"-W", "1280", "-H", "720"};
   opt.conf_lua = "devmode = true\ndev_save_sys = \"" + ssys().string() + "/\"\n" + "dev_save_asset = \"" +
                  assets().string() + "/\"\n";
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(opt));
}();

StarSystem* wb(void) {
   return system_get(SYS);
}

int planetAt(const char* name) {
   StarSystem* s = wb();
   for (int i = 0; i < array_size(s->planets); i++)
      if (s->planets[i]->name == name)
         return i;
   return -1;
}

int jumpAt(const char* target) {
   StarSystem* s = wb();
   for (int i = 0; i < array_size(s->jumps); i++)
      if (s->jumps[i].target != nullptr && s->jumps[i].target->name == target)
         return i;
   return -1;
}

std::vector<std::pair<int, int>> selection(void) {
   std::vector<std::pair<int, int>> out;
   for (int i = 0; i < sysedit_nselect; i++)
      out.emplace_back(sysedit_select[i].type, sysedit_select[i].index);
   return out;
}

class SysEdit : public ::testing::Test {
 protected:
   static void SetUpTestSuite() {
      harness_closeMenus();
      uniedit_open(0, nullptr);
   }
   void SetUp() override {
      answers.clear();
      alerts.clear();
      questions.clear();
      modal_frames = 0;
      modal_script = dialogue_answerScript;
      dialogue_frameHook = modal_frameHook;
      conf.devautosave = 0;
      if (sysedit_wid == 0)
         sysedit_open(wb());
      ASSERT_NE(sysedit_wid, 0u);
      sysedit_deselect();
      SDL_SetModState(KMOD_NONE);
      // Each test's first press is never the second half of a double click.
      harness_advance(1000);
   }
   void TearDown() override {
      SDL_SetModState(KMOD_NONE);
      conf.devautosave = 0;
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      EXPECT_TRUE(answers.empty()) << "unused answers";
   }

   // The editor as it opens: zoom and view reset.
   static void reopen(void) {
      if (sysedit_wid != 0)
         sysedit_close(sysedit_wid, nullptr);
      sysedit_open(wb());
   }
   static void size(double* w, double* h) {
      int iw = 0, ih = 0;
      window_dimWidget(sysedit_wid, "cstSysEdit", &iw, &ih);
      *w = iw;
      *h = ih;
   }
   // Widget coordinates of a system position.
   static void at(vec2 pos, double* mx, double* my) {
      double w, h, xp, yp;
      size(&w, &h);
      sysedit_getPos(&xp, &yp);
      *mx = sysedit_getZoom() * pos.x - xp + w / 2.;
      *my = sysedit_getZoom() * pos.y - yp + h / 2.;
   }
   static int mouse(Uint32 type, double mx, double my, double rx = 0., double ry = 0.) {
      SDL_Event e{};
      e.type = type;
      double w, h;
      size(&w, &h);
      return sysedit_mouse(sysedit_wid, &e, mx, my, w, h, rx, ry, nullptr);
   }
   // A press and release at a system position, ms apart.
   static void click(vec2 pos, bool ctrl = false, uint32_t ms = 50) {
      double mx, my;
      at(pos, &mx, &my);
      SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
      mouse(SDL_MOUSEBUTTONDOWN, mx, my);
      harness_advance(ms);
      mouse(SDL_MOUSEBUTTONUP, mx, my);
      SDL_SetModState(KMOD_NONE);
   }
   // A press on a position, a hold past the drag delay, a move by (rx, ry)
   // pixels (ry downward) and the release.
   static void drag(vec2 pos, double rx, double ry) {
      double mx, my;
      at(pos, &mx, &my);
      mouse(SDL_MOUSEBUTTONDOWN, mx, my);
      harness_advance(400);
      mouse(SDL_MOUSEMOTION, mx + rx, my - ry, rx, ry);
      mouse(SDL_MOUSEBUTTONUP, mx + rx, my - ry);
   }
   static std::string text(const char* wgt) {
      return window_getwgt(sysedit_wid, wgt)->dat.txt.text;
   }
   static bool enabled(const char* btn) {
      return !window_getwgt(sysedit_wid, btn)->dat.btn.disabled;
   }
   static Planet* planet(const char* name) {
      Planet* p = planet_get(name);
      EXPECT_NE(p, nullptr) << name;
      return p;
   }
};

}  // namespace

TEST_F(SysEdit, OpensOnTheSystemAndZoomsInItsSteps) {
   reopen();
   EXPECT_EQ(window_wget(sysedit_wid)->displayname, "Workbench - Star System Editor");
   EXPECT_EQ(text("txtSelected"), "Radius: 5000");
   for (const char* b : {"btnRemove", "btnRename", "btnReset", "btnEdit"})
      EXPECT_FALSE(enabled(b)) << b;
   EXPECT_EQ(sysedit_getZoom(), SYSEDIT_ZOOM_MIN);

   for (int i = 0; i < 23; i++)
      sysedit_buttonZoom(sysedit_wid, "btnZoomIn");
   EXPECT_NEAR(sysedit_getZoom(), 1., 1e-9);
   sysedit_buttonZoom(sysedit_wid, "btnZoomIn");
   EXPECT_DOUBLE_EQ(sysedit_getZoom(), 1.2);
   sysedit_buttonZoom(sysedit_wid, "btnZoomIn");
   EXPECT_DOUBLE_EQ(sysedit_getZoom(), 1.2);
   for (int i = 0; i < 40; i++)
      sysedit_buttonZoom(sysedit_wid, "btnZoomOut");
   EXPECT_EQ(sysedit_getZoom(), SYSEDIT_ZOOM_MIN);

   // The wheel counts only over the view.
   double w, h;
   size(&w, &h);
   SDL_Event e{};
   e.type = SDL_MOUSEWHEEL;
   e.wheel.y = 1;
   EXPECT_EQ(sysedit_mouse(sysedit_wid, &e, w + 5., h / 2., w, h, 0., 0., nullptr), 0);
   EXPECT_EQ(sysedit_getZoom(), SYSEDIT_ZOOM_MIN);
   EXPECT_EQ(sysedit_mouse(sysedit_wid, &e, w / 2., h / 2., w, h, 0., 0., nullptr), 1);
   EXPECT_DOUBLE_EQ(sysedit_getZoom(), SYSEDIT_ZOOM_MIN * 1.2);

   // The grid is the developer's choice across openings.
   ASSERT_TRUE(sysedit_gridShown());
   sysedit_btnGrid(sysedit_wid, "btnGrid");
   reopen();
   EXPECT_FALSE(sysedit_gridShown());
   EXPECT_EQ(sysedit_getZoom(), SYSEDIT_ZOOM_MIN);
   sysedit_btnGrid(sysedit_wid, "btnGrid");
   EXPECT_TRUE(sysedit_gridShown());
}

TEST_F(SysEdit, PlanetsAreHitBeforeJumpsAndVirtualPlanetsNever) {
   const int forge = planetAt(FORGE), anvil = jumpAt(ANVIL), bellows = jumpAt(BELLOWS);
   ASSERT_GE(forge, 0);
   ASSERT_GE(anvil, 0);
   ASSERT_GE(bellows, 0);
   const StarSystem* s = wb();
   ASSERT_EQ(s->jumps[anvil].pos.x, planet(FORGE)->pos.x);

   // The planet and the jump share the spot: the planet is hit.
   click(planet(FORGE)->pos);
   EXPECT_EQ(selection(), (std::vector<std::pair<int, int>>{{SELECT_PLANET, forge}}));
   EXPECT_TRUE(enabled("btnRemove"));
   EXPECT_TRUE(enabled("btnEdit"));
   EXPECT_FALSE(enabled("btnReset"));
   harness_advance(1000);
   click(s->jumps[bellows].pos, true);
   EXPECT_EQ(selection(),
             (std::vector<std::pair<int, int>>{{SELECT_PLANET, forge}, {SELECT_JUMPPOINT, bellows}}));
   EXPECT_TRUE(enabled("btnReset"));
   EXPECT_FALSE(enabled("btnEdit"));
   harness_advance(1000);
   // A Ctrl-click on a selected item takes it out; a plain click keeps it alone.
   click(s->jumps[bellows].pos, true);
   EXPECT_EQ(selection(), (std::vector<std::pair<int, int>>{{SELECT_PLANET, forge}}));
   harness_advance(1000);
   click(planet(QUARRY)->pos, true);
   harness_advance(1000);
   click(planet(FORGE)->pos);
   EXPECT_EQ(selection(), (std::vector<std::pair<int, int>>{{SELECT_PLANET, forge}}));
   harness_advance(1000);

   // A virtual planet, even given a place and a picture, is not there to hit; a
   // click on empty space deselects.
   Planet* haze = planet(HAZE);
   vect_cset(&haze->pos, -2500., -2500.);
   haze->space_image = planet(QUARRY)->space_image;
   click(haze->pos);
   EXPECT_TRUE(selection().empty());
   EXPECT_FALSE(enabled("btnReset"));

   // Nor is it drawn: the view's pixel under it stays black while a real
   // planet's is not.
   harness_frame(16);
   const Window* win = window_wget(sysedit_wid);
   int wx = 0, wy = 0;
   window_posWidget(sysedit_wid, "cstSysEdit", &wx, &wy);
   auto pixel = [&](vec2 pos) {
      double mx, my;
      at(pos, &mx, &my);
      double sc = gl_screen.scale;
      auto px = harness_readPixels((int)((win->x + wx + mx) / sc), (int)((win->y + wy + my) / sc), 1, 1);
      return (int)px[0] + px[1] + px[2];
   };
   EXPECT_GT(pixel(planet(QUARRY)->pos), 0) << "a real planet is drawn";
   EXPECT_EQ(pixel(haze->pos), 0) << "a virtual one is not";
   haze->space_image = nullptr;
   vect_cset(&haze->pos, 0., 0.);
}

TEST_F(SysEdit, DraggingAJumpPlacesItByHandAndResetPutsItBack) {
   reopen();
   StarSystem* s = wb();
   const int bellows = jumpAt(BELLOWS);
   ASSERT_TRUE(jp_isFlag(&s->jumps[bellows], JP_AUTOPOS));
   const vec2 auto_pos = s->jumps[bellows].pos;
   EXPECT_NEAR(std::hypot(auto_pos.x, auto_pos.y), s->radius, 1e-6);
   const std::string sysfile = readFile(ssys() / "workbench.xml");
   conf.devautosave = 1;

   // Selected and held, the jump moves with the pointer and is green no more.
   click(auto_pos);
   harness_advance(1000);
   drag(auto_pos, 30., 15.);
   const double z = sysedit_getZoom();
   EXPECT_NEAR(s->jumps[bellows].pos.x, auto_pos.x + 30. / z, 1e-6);
   EXPECT_NEAR(s->jumps[bellows].pos.y, auto_pos.y - 15. / z, 1e-6);
   EXPECT_FALSE(jp_isFlag(&s->jumps[bellows], JP_AUTOPOS));
   EXPECT_EQ(readFile(ssys() / "workbench.xml"), sysfile) << "a jump is written with its system, on closing";
   harness_frame(16); // drawn in its own colour

   sysedit_btnReset(sysedit_wid, "btnReset");
   EXPECT_TRUE(jp_isFlag(&s->jumps[bellows], JP_AUTOPOS));
   EXPECT_NEAR(s->jumps[bellows].pos.x, auto_pos.x, 1e-6);
   EXPECT_NEAR(s->jumps[bellows].pos.y, auto_pos.y, 1e-6);

   // Two planets dragged together are written on the release.
   harness_advance(1000);
   const vec2 forge0 = planet(FORGE)->pos, quarry0 = planet(QUARRY)->pos;
   fs::remove(assets() / "workbench_forge.xml");
   fs::remove(assets() / "workbench_quarry.xml");
   click(forge0);
   harness_advance(1000);
   click(quarry0, true);
   harness_advance(1000);
   drag(quarry0, 0., 20.);
   EXPECT_NEAR(planet(FORGE)->pos.y, forge0.y - 20. / z, 1e-6);
   EXPECT_NEAR(planet(QUARRY)->pos.y, quarry0.y - 20. / z, 1e-6);
   EXPECT_TRUE(fs::exists(assets() / "workbench_forge.xml"));
   EXPECT_TRUE(fs::exists(assets() / "workbench_quarry.xml"));

   // The hand-placed jump is written when the editor closes (Enter).
   harness_advance(1000);
   drag(s->jumps[bellows].pos, -40., 0.);
   EXPECT_FALSE(jp_isFlag(&wb()->jumps[bellows], JP_AUTOPOS));
   sysedit_deselect();
   window_wget(sysedit_wid)->on_accept(sysedit_wid, nullptr);
   EXPECT_EQ(sysedit_wid, 0u);
   std::string written = readFile(ssys() / "workbench.xml");
   EXPECT_NE(written, sysfile);
   EXPECT_NE(written.find("Workbench Bellows"), std::string::npos);
   EXPECT_EQ(alerts, std::vector<std::string>{});
}

TEST_F(SysEdit, ScalingAsksOutsideATenfoldAndRefusesNothingOrLess) {
   StarSystem* s = wb();
   const double r0 = s->radius;
   const vec2 q0 = planet(QUARRY)->pos;
   struct Case {
      std::vector<std::string> answers;
      int questions; // confirmations asked
      int refused;   // alerts
      double factor; // 1: unchanged
   };
   const Case cases[] = {
      {{"10"}, 0, 0, 10.},     {{"10.5", "y"}, 1, 0, 10.5}, {{"0.05", "y"}, 1, 0, 0.05},
      {{"10.5", "n"}, 1, 0, 1.}, {{""}, 0, 0, 1.},           {{"0"}, 0, 1, 1.},
      {{"-2"}, 0, 1, 1.},      {{"0.1"}, 0, 0, 0.1},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.answers[0]);
      answers.assign(c.answers.begin(), c.answers.end());
      questions.clear();
      alerts.clear();
      sysedit_btnScale(sysedit_wid, "btnScale");
      EXPECT_TRUE(answers.empty());
      EXPECT_EQ((int)questions.size(), c.questions);
      EXPECT_EQ((int)alerts.size(), c.refused);
      EXPECT_NEAR(s->radius, r0 * c.factor, 1e-6);
      EXPECT_NEAR(planet(QUARRY)->pos.x, q0.x * c.factor, 1e-6);
      EXPECT_NEAR(planet(QUARRY)->pos.y, q0.y * c.factor, 1e-6);
      char buf[64];
      snprintf(buf, sizeof(buf), "Radius: %.0f", s->radius);
      EXPECT_EQ(text("txtSelected"), buf);
      sysedit_sysScale(s, r0 / s->radius);
   }
   answers = {"10.5", "n"};
   sysedit_btnScale(sysedit_wid, "btnScale");
   ASSERT_EQ(questions.size(), 1u);
   EXPECT_EQ(questions[0], "Are you sure you want to scale the star system by 10.50 (from 5000.00 to 52500.00)?");
}

TEST_F(SysEdit, NewPlanetsAreCheckedPlacedAndWritten) {
   conf.devautosave = 1;
   reopen();
   const int before = array_size(wb()->planets);
   answers = {FORGE, "!!!", "WORKBENCH FORGE", "Work\x1b" "bench Mill", ""};
   sysedit_btnNew(sysedit_wid, "btnNew");
   ASSERT_EQ(alerts.size(), 4u);
   EXPECT_EQ(alerts[0], "Planet by the name of #r'Workbench Forge'#0 already exists in the #r'Workbench'#0 system");
   EXPECT_NE(alerts[1].find("no letters or digits"), std::string::npos) << alerts[1];
   EXPECT_NE(alerts[2].find("workbench_forge.xml"), std::string::npos) << alerts[2];
   EXPECT_EQ(alerts[3], "A planet's name cannot hold control characters.");
   EXPECT_EQ(array_size(wb()->planets), before) << "a cancelled prompt makes nothing";

   // Made where the view is centred.
   sysedit_buttonZoom(sysedit_wid, "btnZoomIn");
   double mx, my;
   at(vec2{}, &mx, &my);
   mouse(SDL_MOUSEBUTTONDOWN, mx, my - 200.);
   mouse(SDL_MOUSEMOTION, mx + 60., my - 200., 60., -30.);
   mouse(SDL_MOUSEBUTTONUP, mx + 60., my - 200.);
   double xp, yp;
   sysedit_getPos(&xp, &yp);
   ASSERT_NE(xp, 0.);
   answers = {"Workbench Anchorage"};
   sysedit_btnNew(sysedit_wid, "btnNew");
   ASSERT_EQ(array_size(wb()->planets), before + 1);
   EXPECT_EQ(planet_getSystem("Workbench Anchorage"), std::string(SYS));
   const Planet* p = planet("Workbench Anchorage");
   EXPECT_TRUE(p->real);
   EXPECT_DOUBLE_EQ(p->pos.x, xp / sysedit_getZoom());
   EXPECT_DOUBLE_EQ(p->pos.y, yp / sysedit_getZoom());
   EXPECT_EQ(p->rdr_range_mod, 1.);
   EXPECT_EQ(p->faction, 0);
   EXPECT_EQ(p->services, 0u);
   // Some real planet's look: a picture that loads.
   EXPECT_FALSE(p->space_image_path.empty());
   EXPECT_NE(p->space_image, nullptr);
   EXPECT_GT(p->radius, 0.);
   // A landing picture too, even when the look came from a planet without one:
   // a service added later makes it landable.
   EXPECT_FALSE(p->exterior_image_path.empty());
   EXPECT_TRUE(selection().empty());
   std::string file = readFile(assets() / "workbench_anchorage.xml");
   EXPECT_NE(file.find("<asset name=\"Workbench Anchorage\">"), std::string::npos) << file;
   reopen();
}

TEST_F(SysEdit, RenamingMovesThePlanetFileInsideTheAssetFolder) {
   ASSERT_EQ(dpl_savePlanet(planet(QUARRY)), 0);
   ASSERT_TRUE(fs::exists(assets() / "workbench_quarry.xml"));
   const int quarry = planetAt(QUARRY);
   sysedit_selectAdd({SELECT_PLANET, quarry});
   sysedit_selectAdd({SELECT_PLANET, planetAt(FORGE)});

   // A taken name skips its planet; a cancelled prompt too. Neither loses a file.
   answers = {FORGE, ""};
   sysedit_btnRename(sysedit_wid, "btnRename");
   ASSERT_EQ(alerts.size(), 1u);
   EXPECT_NE(alerts[0].find("already exists in the #r'Workbench'#0 system"), std::string::npos);
   EXPECT_NE(planet_get(QUARRY), nullptr);
   EXPECT_TRUE(fs::exists(assets() / "workbench_quarry.xml"));

   // A file that cannot be moved is reported, and the planet keeps its name.
   sysedit_deselect();
   sysedit_selectAdd({SELECT_PLANET, quarry});
   fs::create_directories(assets() / "workbench_pit.xml" / "in_the_way");
   answers = {"Workbench Pit"};
   sysedit_btnRename(sysedit_wid, "btnRename");
   ASSERT_EQ(alerts.size(), 2u);
   EXPECT_EQ(alerts[1].rfind("Failed to rename", 0), 0u) << alerts[1];
   EXPECT_EQ(wb()->planets[quarry]->name, QUARRY);
   EXPECT_TRUE(fs::exists(assets() / "workbench_quarry.xml"));
   fs::remove_all(assets() / "workbench_pit.xml");

   // A name with a path in it names a file of the folder only.
   answers = {"../Workbench Pit"};
   sysedit_btnRename(sysedit_wid, "btnRename");
   EXPECT_EQ(wb()->planets[quarry]->name, "../Workbench Pit");
   EXPECT_EQ(planet_getSystem("../Workbench Pit"), std::string(SYS)) << "the name lists follow";
   EXPECT_FALSE(fs::exists(assets() / "workbench_quarry.xml"));
   std::string file = readFile(assets() / "workbench_pit.xml");
   EXPECT_NE(file.find("name=\"../Workbench Pit\""), std::string::npos) << file;
   EXPECT_FALSE(fs::exists(root() / "dat" / "workbench_pit.xml"));
   EXPECT_NE(readFile(ssys() / "workbench.xml").find("<asset>../Workbench Pit</asset>"), std::string::npos)
      << "the system lists it by its new name";

   // And back.
   answers = {QUARRY};
   sysedit_btnRename(sysedit_wid, "btnRename");
   EXPECT_EQ(wb()->planets[quarry]->name, QUARRY);
   EXPECT_TRUE(fs::exists(assets() / "workbench_quarry.xml"));
   EXPECT_FALSE(fs::exists(assets() / "workbench_pit.xml"));
   EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(SysEdit, ADoubleClickOnAMixedSelectionEditsTheItemClicked) {
   const StarSystem* s = wb();
   const int forge = planetAt(FORGE), bellows = jumpAt(BELLOWS);
   click(planet(FORGE)->pos);
   harness_advance(1000);
   // A Ctrl-click adds the jump; pressed again at once, it is a double click.
   click(s->jumps[bellows].pos, true);
   double mx, my;
   at(s->jumps[bellows].pos, &mx, &my);
   harness_advance(100);
   mouse(SDL_MOUSEBUTTONDOWN, mx, my);
   ASSERT_EQ(sysedit_nselect, 2);
   EXPECT_EQ(selection()[0], (std::pair<int, int>{SELECT_JUMPPOINT, bellows}))
      << "the jump editor reads the jump clicked";
   EXPECT_EQ(selection()[1], (std::pair<int, int>{SELECT_PLANET, forge}));
   ASSERT_NE(sysedit_widEdit, 0u) << "a double click opens an editor";
   ASSERT_TRUE(window_existsID(sysedit_widEdit));
   EXPECT_EQ(window_wget(sysedit_widEdit)->name, "wdwJumpPointEditor");
   window_destroy(sysedit_widEdit);
   mouse(SDL_MOUSEBUTTONUP, mx, my);
   EXPECT_EQ(sysedit_nselect, 2) << "the release of a double click selects nothing anew";
}

TEST_F(SysEdit, EnterClosesTheEditorAfterAButtonWasClicked) {
   // "&Grid" clicked with the pointer, through the event queue.
   Window* wdw = window_wget(sysedit_wid);
   Widget* btn = window_getwgt(sysedit_wid, "btnGrid");
   int x = wdw->x + btn->x + 10, y = wdw->y + btn->y + 10;
   int px = (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   int py = (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
   const int grid = sysedit_gridShown();
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
   harness_step(16);
   ASSERT_NE(sysedit_gridShown(), grid) << "the click pressed the button";
   // Enter closes the editor; it does not press the button clicked last.
   press(SDLK_RETURN);
   harness_step(16);
   EXPECT_EQ(sysedit_wid, 0u);
   EXPECT_NE(sysedit_gridShown(), grid);
   if (sysedit_gridShown() != grid)
      sysedit_btnGrid(0, "btnGrid"); // the grid as the other tests found it
}

TEST_F(SysEdit, RemovingSelectedPlanetsRemovesThoseAndTheirFiles) {
   StarSystem* s = wb();
   ASSERT_EQ(dpl_savePlanet(planet(FORGE)), 0);
   ASSERT_EQ(dpl_savePlanet(planet(QUARRY)), 0);
   // Both of the system's first planets, the later one first, with a jump between.
   ASSERT_EQ(planetAt(FORGE), 0);
   ASSERT_EQ(planetAt(QUARRY), 1);
   sysedit_selectAdd({SELECT_PLANET, 1});
   sysedit_selectAdd({SELECT_JUMPPOINT, 0});
   sysedit_selectAdd({SELECT_PLANET, 0});
   const int n = array_size(s->planets);

   answers = {"n"};
   sysedit_btnRemove(sysedit_wid, "btnRemove");
   EXPECT_EQ(array_size(s->planets), n);
   EXPECT_EQ(sysedit_nselect, 3);

   // A file that cannot be deleted is reported; the planet leaves the system all the same.
   fs::remove(assets() / "workbench_quarry.xml");
   fs::create_directories(assets() / "workbench_quarry.xml" / "in_the_way");
   answers = {"y"};
   sysedit_btnRemove(sysedit_wid, "btnRemove");
   ASSERT_EQ(questions.size(), 2u);
   ASSERT_EQ(alerts.size(), 1u);
   EXPECT_EQ(alerts[0].rfind("Failed to delete", 0), 0u) << alerts[0];
   fs::remove_all(assets() / "workbench_quarry.xml");
   alerts.clear();
   EXPECT_EQ(array_size(s->planets), n - 2);
   EXPECT_EQ(planetAt(FORGE), -1);
   EXPECT_EQ(planetAt(QUARRY), -1);
   EXPECT_GE(planetAt(HAZE), 0) << "the planet after them stays";
   EXPECT_EQ(sysedit_nselect, 0);
   EXPECT_FALSE(enabled("btnRemove"));
   EXPECT_FALSE(fs::exists(assets() / "workbench_forge.xml"));
   EXPECT_FALSE(fs::exists(assets() / "workbench_quarry.xml"));
   EXPECT_NE(planet_get(FORGE), nullptr) << "the planet stays in the table";
   std::string sysfile = readFile(ssys() / "workbench.xml");
   EXPECT_EQ(sysfile.find(FORGE), std::string::npos) << sysfile;
   EXPECT_NE(sysfile.find(HAZE), std::string::npos) << sysfile;
   EXPECT_EQ(alerts, std::vector<std::string>{});

   // Its name is still taken, by a planet of no system.
   answers = {FORGE, ""};
   sysedit_btnNew(sysedit_wid, "btnNew");
   ASSERT_EQ(alerts.size(), 1u);
   EXPECT_EQ(alerts[0], "Planet by the name of #r'Workbench Forge'#0 already exists (but not in a system)");
}

TEST_F(SysEdit, ShowsARealSystem) {
   const size_t logged = harness_stderr().size();
   reopen();
   sysedit_close(sysedit_wid, nullptr);
   sysedit_open(system_get("Brannock"));
   for (int i = 0; i < 10; i++)
      sysedit_buttonZoom(sysedit_wid, "btnZoomIn");
   harness_frame(16);
   harness_screenshot("sysedit_brannock.png");
   sysedit_close(sysedit_wid, nullptr);
   EXPECT_EQ(harness_stderr().substr(logged), "");
}
