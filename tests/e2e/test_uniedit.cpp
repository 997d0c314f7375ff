// The universe editor in the real program, in developer mode on a copy of dat/
// whose universe folders the writers point at: opening from the editors menu,
// selection by click, Ctrl-click and double click, dragging, zoom, jump routes,
// creation, the find dialogue, renaming with the file, the property editor, write
// failures, and a restart on the saved copy that shows what was made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "dev_system.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "dialogue_answers.hpp"
#include "modal_script.hpp"
#include "opengl.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "proc.hpp"
#include "scratch.hpp"
#include "space.hpp"
#include "sysedit.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "uniedit.hpp"
#include "unidiff.hpp"
#include "pack_copy.hpp"
#include "universe_dump.hpp"
#include "velk.hpp"

namespace fs = std::filesystem;
using namespace dialogue_answers;

namespace {

// Set in the restarted child: the copy it runs on.
const char* const RESTART_ENV = "VELK_UNIEDIT_RESTART";
// Both the saving test and the restarted child use this name, so the child can look up the system
// the parent created and saved.
const char* const NEW_SYSTEM = "Corvid Reach";

// The folder holding the copy of dat/ ("dat") and the parent's model ("model.txt").
fs::path root(void) {
   // In the restarted child the environment variable carries the parent's root, so both processes
   // read and write the same copy of dat/ and the same model.txt; the parent takes its root from
   // pack_copyRoot.
   const char* env = getenv(RESTART_ENV);
   if (env != nullptr)
      return env;
   return pack_copyRoot("uniedit");
}

::testing::Environment* const harness_env = [] {
   // The lambda runs during static initialisation, so the data folder, window size and
   // configuration are fixed before gtest starts any test.
   HarnessOptions opt;
   fs::path r = root();
   opt.data = (r / "dat").string();
   opt.args = {"-W", "1280", "-H", "720"};
   // Devmode is on, and the system and asset writers point at the copy's ssys/ and assets/
   // folders, each with a trailing slash, so every save the editor makes lands in the copy.
   opt.conf_lua = "devmode = true\ndev_save_sys = \"" + (r / "dat" / "ssys").string() + "/\"\n" +
                  "dev_save_asset = \"" + (r / "dat" / "assets").string() + "/\"\n";
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(opt));
}();

StarSystem* sys(const char* name) {
   // A missing name fails the current test but still returns nullptr, so callers that dereference
   // the result must be able to bear that.
   StarSystem* s = system_get(name);
   EXPECT_NE(s, nullptr) << name;
   return s;
}

// Counts rather than tests, so a duplicated jump to the same target shows up as 2 instead of
// passing as present.
int jumpsTo(const StarSystem* from, const StarSystem* to) {
   int n = 0;
   for (int i = 0; i < array_size(from->jumps); i++)
      n += from->jumps[i].target_id == to->id;
   return n;
}

// The editor window stays open from one test to the next; SetUp reopens it only when an earlier
// test closed it.
class UniEdit : public ::testing::Test {
 protected:
   static void SetUpTestSuite() { harness_closeMenus(); }
   void SetUp() override {
      // Prompts answer from `answers` in order, and alerts are collected, through the script and
      // frame hook installed here; each test starts with both lists empty.
      answers.clear();
      alerts.clear();
      modal_frames = 0;
      modal_script = dialogue_answerScript;
      dialogue_frameHook = modal_frameHook;
      if (uniedit_window() == 0) {
         // The editors menu's "&Universe Map" button.
         menu_editors_open(0, nullptr);
         press(SDLK_u);
         harness_step(16);
         harness_step(16);
      }
      ASSERT_NE(uniedit_window(), 0u);
      // Clears any selection left by an earlier test and releases Ctrl, so the first click of a
      // test is a plain click.
      uniedit_deselect();
      SDL_SetModState(KMOD_NONE);
   }
   void TearDown() override {
      SDL_SetModState(KMOD_NONE);
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      // An answer still left means a prompt the test expected never came.
      EXPECT_TRUE(answers.empty()) << "unused answers";
   }

   // The size of the editor's map widget, which uniedit_mouse takes as its area and the coordinate
   // helpers use to find the centre of the view.
   static void size(double* w, double* h) {
      int iw = 0, ih = 0;
      window_dimWidget(uniedit_window(), "cstSysEdit", &iw, &ih);
      *w = iw;
      *h = ih;
   }
   // Widget coordinates of a universe position.
   static void at(double ux, double uy, double* mx, double* my) {
      // The view is centred on (xp, yp) in zoomed units: at zoom 1 with the view at (100, 50) and
      // a widget of 800 by 600, the universe point (150, 80) gives mx = 150 - 100 + 400 = 450 and
      // my = 80 - 50 + 300 = 330.
      double w, h, xp, yp;
      size(&w, &h);
      uniedit_getPos(&xp, &yp);
      *mx = uniedit_getZoom() * ux - xp + w / 2.;
      *my = uniedit_getZoom() * uy - yp + h / 2.;
   }
   static int mouse(Uint32 type, double mx, double my, double rx = 0., double ry = 0.) {
      // The event goes straight to the editor's mouse handler in widget coordinates, with rx and
      // ry as the relative motion, bypassing SDL's queue and any conversion to window pixels.
      SDL_Event e{};
      e.type = type;
      double w, h;
      size(&w, &h);
      return uniedit_mouse(uniedit_window(), &e, mx, my, w, h, rx, ry, nullptr);
   }
   // A press and release on a system (dx, dy pixels beside it), ms apart.
   static void click(const StarSystem* s, bool ctrl = false, uint32_t ms = 50, double dx = 0., double dy = 0.) {
      double mx, my;
      at(s->pos.x, s->pos.y, &mx, &my);
      // Ctrl reaches the editor only through SDL's modifier state, which is reset after the
      // release so the next click is plain.
      SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
      mouse(SDL_MOUSEBUTTONDOWN, mx + dx, my + dy);
      harness_advance(ms);
      mouse(SDL_MOUSEBUTTONUP, mx + dx, my + dy);
      SDL_SetModState(KMOD_NONE);
   }
   // Names in the editor's own selection order, which the tests compare exactly.
   static std::vector<std::string> selection() {
      std::vector<std::string> out;
      for (int i = 0; i < uniedit_selectedCount(); i++)
         out.push_back(uniedit_selected(i)->name);
      return out;
   }
   static std::string text(const char* wgt) {
      return window_getwgt(uniedit_window(), wgt)->dat.txt.text;
   }
};

}  // namespace

// The modification is applied before opening, so there is something for the opening to revert.
TEST_F(UniEdit, OpensPausedOnTheUniverseOfTheFiles) {
   uniedit_close(uniedit_window(), nullptr);
   harness_step(16);
   ASSERT_EQ(uniedit_window(), 0u);
   ASSERT_EQ(diff_apply("Cinderhold Taken"), 0);
   ASSERT_GT(array_size(diff_stack), 0);
   uniedit_open(0, nullptr);
   EXPECT_EQ(array_size(diff_stack), 0) << "every applied modification is reverted";
   EXPECT_TRUE(paused);
   EXPECT_EQ(uniedit_getZoom(), 1.);
   EXPECT_EQ(text("txtSelected"), "No selection");
   EXPECT_EQ(text("txtNebula"), "N/A");
}

TEST_F(UniEdit, ZoomStepsStopAtTheirLimits) {
   // Five zoom-ins reach the maximum; one more leaves it there, and the map's own zoom follows the
   // editor's.
   for (int i = 0; i < 5; i++)
      uniedit_buttonZoom(uniedit_window(), "btnZoomIn");
   EXPECT_DOUBLE_EQ(uniedit_getZoom(), UNIEDIT_ZOOM_MAX);
   uniedit_buttonZoom(uniedit_window(), "btnZoomIn");
   EXPECT_EQ(uniedit_getZoom(), UNIEDIT_ZOOM_MAX);
   EXPECT_EQ(map_zoom, UNIEDIT_ZOOM_MAX);
   // A name that is neither zoom button changes nothing.
   uniedit_buttonZoom(uniedit_window(), "btnOther");
   EXPECT_EQ(uniedit_getZoom(), UNIEDIT_ZOOM_MAX);
   // Twelve zoom-outs must never go below the minimum on the way and end on it.
   for (int i = 0; i < 12; i++) {
      uniedit_buttonZoom(uniedit_window(), "btnZoomOut");
      EXPECT_GE(uniedit_getZoom(), UNIEDIT_ZOOM_MIN);
   }
   EXPECT_EQ(uniedit_getZoom(), UNIEDIT_ZOOM_MIN);
   // The next tests start at zoom 1 again.
   uniedit_close(uniedit_window(), nullptr);
   // Closing the editor lifts the pause it set on opening.
   EXPECT_FALSE(paused);
}

TEST_F(UniEdit, ClicksCtrlClicksAndDoubleClicksSelect) {
   StarSystem* a = sys("Ashmere");
   StarSystem* b = sys("Verrin");
   click(a);
   EXPECT_EQ(selection(), std::vector<std::string>{"Ashmere"});
   EXPECT_EQ(text("txtSelected"), "Ashmere");
   EXPECT_NE(text("txtPresence"), "N/A");
   // A second apart, so consecutive clicks on the same system are never read as a double click.
   harness_advance(1000);
   // Ctrl-click adds to the selection; with two selected, the nebula field reads "Multiple
   // selected" instead of one system's value.
   click(b, true);
   EXPECT_EQ(selection(), (std::vector<std::string>{"Ashmere", "Verrin"}));
   EXPECT_EQ(text("txtNebula"), "Multiple selected");
   harness_advance(1000);

   // A plain click on one of several keeps only it; Ctrl-click removes.
   click(b);
   EXPECT_EQ(selection(), std::vector<std::string>{"Verrin"});
   harness_advance(1000);
   // Ctrl-click on Ashmere adds it back, then Ctrl-click on Verrin takes Verrin away, leaving only
   // Ashmere.
   click(a, true);
   harness_advance(1000);
   click(b, true);
   EXPECT_EQ(selection(), std::vector<std::string>{"Ashmere"});
   harness_advance(1000);

   // Ctrl-click on empty space does nothing; a click there deselects.
   SDL_SetModState(KMOD_LCTRL);
   // The point (5, 5) lies on no system in this pack's view at zoom 1.
   mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
   mouse(SDL_MOUSEBUTTONUP, 5, 5);
   SDL_SetModState(KMOD_NONE);
   EXPECT_EQ(selection(), std::vector<std::string>{"Ashmere"});
   harness_advance(1000);
   mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
   mouse(SDL_MOUSEBUTTONUP, 5, 5);
   EXPECT_TRUE(selection().empty());
   EXPECT_EQ(text("txtSelected"), "No selection");

   // A double click on the only selected system opens the system editor; with
   // two selected it does not.
   harness_advance(1000);
   // Two clicks 100 ms apart on the only selected system make a double click.
   click(a);
   harness_advance(100);
   click(a);
   ASSERT_NE(sysedit_wid, 0u);
   EXPECT_EQ(window_wget(sysedit_wid)->displayname, "Ashmere - Star System Editor");
   sysedit_close(sysedit_wid, nullptr);
   EXPECT_EQ(sysedit_wid, 0u);
   harness_advance(1000);
   // The Ctrl-click leaves two systems selected, so the next click, though within 100 ms, opens no
   // editor.
   click(b, true);
   harness_advance(100);
   click(b);
   EXPECT_EQ(sysedit_wid, 0u);
}

TEST_F(UniEdit, TheFirstSystemOfTheTableWithinFifteenPixelsIsHit) {
   // Both systems come straight from the table, so the first table entry is the one that must win.
   StarSystem* first = &systems_stack[0];
   StarSystem* second = &systems_stack[1];
   vec2 keep = second->pos;
   // At zoom 1, six units are six pixels; the click on the second system is within 15 pixels of
   // both, and the first in the table is taken.
   second->pos.x = first->pos.x + 6.;
   second->pos.y = first->pos.y;
   click(second); // 6 pixels from the first, on the second
   // The position is restored before the checks so a failed expectation cannot leave the system
   // moved for later tests.
   second->pos = keep;
   EXPECT_EQ(selection(), std::vector<std::string>{first->name});
   harness_advance(1000);
   // Sixteen pixels below the first system, one pixel past the hit radius: nothing is selected.
   click(first, false, 50, 0., 16.); // 16 pixels off: nothing
   EXPECT_TRUE(selection().empty());
}

TEST_F(UniEdit, APressMovesTheSelectionPastTenPixelsOrThreeHundredMilliseconds) {
   StarSystem* a = sys("Ashmere");
   vec2 keep = a->pos;
   click(a);
   harness_advance(1000);
   double mx, my;
   at(a->pos.x, a->pos.y, &mx, &my);
   mouse(SDL_MOUSEBUTTONDOWN, mx, my);
   const struct {
      double rx;
      double moved_x; // where the system is after the motion, from its start
   } steps[] = {{4., 0.}, {4., 0.}, {4., 0.}, {3., 3.}, {2., 5.}};
   for (const auto& s : steps) {
      mouse(SDL_MOUSEMOTION, mx, my, s.rx, 0.);
      EXPECT_DOUBLE_EQ(a->pos.x - keep.x, s.moved_x);
   }
   mouse(SDL_MOUSEBUTTONUP, mx, my);
   a->pos = keep;
   harness_advance(1000);
   // After 300 ms the first motion moves.
   mouse(SDL_MOUSEBUTTONDOWN, mx, my);
   // Past 300 ms the first motion already drags, with no distance needed.
   harness_advance(301);
   mouse(SDL_MOUSEMOTION, mx, my, 0., 2.);
   // A motion of +2 in widget y moves the system by -2 in universe y.
   EXPECT_DOUBLE_EQ(a->pos.y - keep.y, -2.);
   mouse(SDL_MOUSEBUTTONUP, mx, my);
   a->pos = keep;
   EXPECT_EQ(selection(), std::vector<std::string>{"Ashmere"});
}

TEST_F(UniEdit, JumpModeTogglesRoutesBothWays) {
   StarSystem* a = sys("Ashmere");
   StarSystem* b = sys("Verrin");
   StarSystem* c = sys("Soot");
   ASSERT_EQ(jumpsTo(a, c) + jumpsTo(b, c), 0);
   int na = array_size(a->jumps), nb = array_size(b->jumps), nc = array_size(c->jumps);
   click(a);
   harness_advance(1000);
   click(b, true);
   harness_advance(1000);
   // Round 0 adds a jump each way between Soot and each of the two selected systems, four in all;
   // round 1, with the same selection, removes those four; each click on a target returns the
   // editor to default mode.
   for (int round = 0; round < 2; round++) {
      uniedit_btnJump(uniedit_window(), "btnJump");
      EXPECT_EQ(uniedit_getMode(), UNIEDIT_JUMP);
      click(c);
      harness_advance(1000);
      EXPECT_EQ(uniedit_getMode(), UNIEDIT_DEFAULT);
      int added = round == 0 ? 1 : 0;
      EXPECT_EQ(jumpsTo(a, c), added);
      EXPECT_EQ(jumpsTo(b, c), added);
      EXPECT_EQ(jumpsTo(c, a), added);
      EXPECT_EQ(jumpsTo(c, b), added);
      EXPECT_EQ(array_size(a->jumps) + array_size(b->jumps) + array_size(c->jumps), na + nb + nc + 4 * added);
   }
   // Every jump left on Soot must still be linked to its way back.
   for (int i = 0; i < array_size(c->jumps); i++)
      EXPECT_NE(c->jumps[i].return_jump, nullptr);

   // A one-way jump goes with a warning about the missing way back.
   uniedit_deselect();
   // A hand-made jump from Ashmere to Soot with no jump back; the click in jump mode removes it,
   // and the missing return jump is logged rather than failing.
   JumpPoint& jp = array_grow(&a->jumps);
   jp.target_id = c->id;
   jp.target = c;
   jp.flags = JP_AUTOPOS;
   jp.radius = 200.;
   click(a);
   harness_advance(1000);
   uniedit_btnJump(uniedit_window(), "btnJump");
   // Only stderr written after this point is searched, so older messages cannot match.
   size_t before = harness_stderr().size();
   click(c);
   EXPECT_EQ(jumpsTo(a, c), 0);
   EXPECT_NE(harness_stderr().substr(before).find("Jump for system 'Ashmere' not found in system 'Soot' for removal."),
             std::string::npos);
   // Escape leaves jump mode.
   uniedit_btnJump(uniedit_window(), "btnJump");
   // Escape is taken (1) and leaves jump mode; a key the editor does not use returns 0.
   EXPECT_EQ(uniedit_keys(uniedit_window(), SDLK_ESCAPE, KMOD_NONE), 1);
   EXPECT_EQ(uniedit_getMode(), UNIEDIT_DEFAULT);
   EXPECT_EQ(uniedit_keys(uniedit_window(), SDLK_a, KMOD_NONE), 0);
}

TEST_F(UniEdit, NewSystemsAskAgainForATakenNameAndCanBeCancelled) {
   int n = array_size(systems_stack);
   uniedit_btnNew(uniedit_window(), "btnNew");
   // An empty answer cancels the creation, with one alert, and leaves the table as it was.
   answers = {""};
   mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
   mouse(SDL_MOUSEBUTTONUP, 10, 10);
   EXPECT_EQ(alerts, std::vector<std::string>{"Star System creation aborted!"});
   EXPECT_EQ(uniedit_getMode(), UNIEDIT_DEFAULT);
   EXPECT_EQ(array_size(systems_stack), n);

   alerts.clear();
   uniedit_btnNew(uniedit_window(), "btnNew");
   // Each refused name alerts and asks again: a taken name, one whose file would collide with
   // ashmere.xml, one with no letters or digits, one with control bytes, then an accepted name.
   answers = {"Ashmere", "ASH-MERE", "\xe6\x98\x9f", "\x01\x02" "ctl", "Scratch Point"};
   // 150 pixels right of and 100 below the centre of the view.
   double w, h, xp, yp;
   size(&w, &h);
   uniedit_getPos(&xp, &yp);
   // The inverse of at(): at zoom 1 with the view at (0, 0), the widget point 150 right of and 100
   // below the centre gives the universe point (150, -100).
   double ux = (xp + 150.) / uniedit_getZoom(), uy = (yp - 100.) / uniedit_getZoom();
   mouse(SDL_MOUSEBUTTONDOWN, w / 2. + 150., h / 2. - 100.);
   mouse(SDL_MOUSEBUTTONUP, w / 2. + 150., h / 2. - 100.);
   ASSERT_EQ(alerts.size(), 4u);
   EXPECT_EQ(alerts[0], "The Star System 'Ashmere' already exists!");
   EXPECT_NE(alerts[1].find("ashmere.xml"), std::string::npos) << alerts[1];
   EXPECT_NE(alerts[2].find("no letters or digits"), std::string::npos) << alerts[2];
   // Control bytes could not be written into the system's file.
   EXPECT_EQ(alerts[3], "A Star System's name cannot hold control characters.");
   ASSERT_EQ(array_size(systems_stack), n + 1);
   StarSystem* s = &systems_stack[n];
   EXPECT_EQ(s->name, "Scratch Point");
   EXPECT_NEAR(s->pos.x, ux, 1e-6);
   EXPECT_NEAR(s->pos.y, uy, 1e-6);
   // A new system starts with 400 stars and a radius of 10000.
   EXPECT_EQ(s->stars, 400);
   EXPECT_EQ(s->radius, 10000.);
   EXPECT_EQ(selection(), std::vector<std::string>{"Scratch Point"});
}

TEST_F(UniEdit, TheNewSystemPromptKeepsThirtyTwoTypedCharacters) {
   // 33 characters typed at once; the 33rd finds the field full.
   static const std::string typed = "Longreach Outer Anchorage Belt 7X";
   ASSERT_EQ(typed.size(), 33u);
   static bool sent;
   sent = false;
   // On the input prompt the script pushes the text once harness_pushText reports success, then
   // presses Return; any other modal gets the usual scripted answers.
   modal_script = [] {
      Window* t = toolkit_getActiveWindow();
      if (t == nullptr || t->name != "dlgInput" || sent)
         return dialogue_answerScript();
      // Text input starts once the field has the focus.
      if (harness_pushText(typed.c_str())) {
         sent = true;
         press(SDLK_RETURN);
      }
   };
   const int n = array_size(systems_stack);
   uniedit_btnNew(uniedit_window(), "btnNew");
   mouse(SDL_MOUSEBUTTONDOWN, 30, 30);
   mouse(SDL_MOUSEBUTTONUP, 30, 30);
   // Restored at once, so the next prompts answer from the list again.
   modal_script = dialogue_answerScript;
   ASSERT_EQ(array_size(systems_stack), n + 1);
   EXPECT_EQ(systems_stack[n].name, typed.substr(0, 32));
   vect_cset(&systems_stack[n].pos, -6000., -6500.); // out of the way of later clicks
   harness_advance(1000);
}

TEST_F(UniEdit, NewSystemsThatMoveTheTableKeepEveryJumpLinked) {
   auto answersGiven = [](int i) { return "Outlier " + std::to_string(i + 1); };
   // Enough new systems for the system table to grow into a new block.
   const StarSystem* block = systems_stack;
   // One more system than the table has room for, so the last creation makes it reallocate: with
   // 40 reserved and 35 used, six are made.
   const int n = (int)array_reserved(systems_stack) - array_size(systems_stack) + 1;
   ASSERT_LE(n, 64);
   size_t before = harness_stderr().size();
   double w, h;
   size(&w, &h);
   for (int i = 0; i < n; i++) {
      uniedit_btnNew(uniedit_window(), "btnNew");
      answers = {answersGiven(i)};
      // Placed 25 pixels apart along one row so no click lands on an earlier new system.
      mouse(SDL_MOUSEBUTTONDOWN, w / 2. - 200. + 25. * i, 40.);
      mouse(SDL_MOUSEBUTTONUP, w / 2. - 200. + 25. * i, 40.);
      harness_advance(1000);
      // Out of the way of the systems later tests click.
      ASSERT_EQ(systems_stack[array_size(systems_stack) - 1].name, answersGiven(i));
      vect_cset(&systems_stack[array_size(systems_stack) - 1].pos, -6000. - 100. * i, -6000.);
   }
   // The table's address changed, so every pointer below must have been relinked.
   ASSERT_NE(systems_stack, block) << "the table moved";
   EXPECT_EQ(harness_stderr().substr(before).find("not found"), std::string::npos) << harness_stderr().substr(before);
   // Each jump's from, target and return_jump pointers must point into the new table and agree
   // with each other.
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* s = &systems_stack[i];
      for (int j = 0; j < array_size(s->jumps); j++) {
         const JumpPoint* jp = &s->jumps[j];
         EXPECT_EQ(jp->from, s) << s->name;
         EXPECT_EQ(jp->target, &systems_stack[jp->target_id]) << s->name;
         ASSERT_NE(jp->return_jump, nullptr) << s->name << " to " << jp->target->name;
         EXPECT_EQ(jp->return_jump->target, s) << s->name;
      }
   }
}

TEST_F(UniEdit, FindListsPlanetsAndSystemsAndCentresOnTheChoice) {
   uniedit_btnFind(uniedit_window(), "btnFind");
   unsigned int w = window_get("wdwFindSystemsandAssets");
   ASSERT_NE(w, 0u);
   // The result list's current rows, read again after each change of the input.
   auto rows = [&] {
      std::vector<std::string> out;
      const WidgetListData& l = lst_getWgt(w, "lstResults")->dat.lst;
      for (int i = 0; i < l.noptions; i++)
         out.push_back(l.options[i]);
      return out;
   };
   // Every real planet of a system as "planet (system system)", every system,
   // in the order of system names without regard to case.
   std::vector<std::string> all = rows();
   int systems = 0, planets = 0;
   std::string last_sys;
   for (const std::string& r : all) {
      size_t open = r.find(" (");
      // For "Corisande (Ashmere system)", " (" is at 9 and the length is 26, so the substring from
      // 11 of length 26 - 9 - 2 - 8 = 7 gives "Ashmere", dropping the 8 characters of " system)".
      std::string sysname = open == std::string::npos ? r : r.substr(open + 2, r.size() - open - 2 - 8);
      if (open == std::string::npos)
         systems++;
      else {
         planets++;
         EXPECT_EQ(r.substr(r.size() - 8), " system)") << r;
         const Planet* p = planet_get(r.substr(0, open).c_str());
         ASSERT_NE(p, nullptr) << r;
         EXPECT_TRUE(p->real) << r;
      }
      // Each row's system name must not sort before the previous one, ignoring case; the first row
      // compares with the empty string.
      EXPECT_LE(strcasecmp(last_sys.c_str(), sysname.c_str()), 0) << r;
      last_sys = sysname;
   }
   EXPECT_EQ(systems, array_size(systems_stack));
   int real = 0;
   for (int i = 0; i < array_size(planet_stack); i++)
      real += planet_stack[i].real && planet_getSystem(planet_stack[i].name.c_str()) != nullptr;
   EXPECT_EQ(planets, real);

   // Typing narrows at each keystroke; nothing found leaves the view.
   window_setInput(w, "inpFind", "corisan");
   EXPECT_EQ(rows(), std::vector<std::string>{"Corisande (Ashmere system)"});
   const StarSystem* ash = sys("Ashmere");
   double x, y;
   uniedit_getPos(&x, &y);
   EXPECT_DOUBLE_EQ(x, ash->pos.x * uniedit_getZoom());
   EXPECT_DOUBLE_EQ(y, ash->pos.y * uniedit_getZoom());
   // No match shows a single "None" row and leaves the view where it was.
   window_setInput(w, "inpFind", "no such place");
   EXPECT_EQ(rows(), std::vector<std::string>{"None"});
   double x2, y2;
   uniedit_getPos(&x2, &y2);
   EXPECT_EQ(x2, x);
   EXPECT_EQ(y2, y);
   window_setInput(w, "inpFind", "verr");
   EXPECT_EQ(rows(), std::vector<std::string>{"Verrin"});
   uniedit_getPos(&x, &y);
   EXPECT_DOUBLE_EQ(x, sys("Verrin")->pos.x * uniedit_getZoom());
   uniedit_findSysClose(w, "btnClose");
   EXPECT_FALSE(window_exists("wdwFindSystemsandAssets"));
}

TEST_F(UniEdit, RenamingAsksForEachMovesTheFileAndWritesTheNeighbours) {
   fs::path ssys = root() / "dat" / "ssys";
   StarSystem* a = sys("Palisade");
   StarSystem* b = sys("Tessaly");
   ASSERT_TRUE(fs::exists(ssys / "palisade.xml"));
   std::vector<fs::path> neighbours;
   for (int i = 0; i < array_size(a->jumps); i++) {
      // Each neighbour's file is deleted first, so finding the new name in it later proves the
      // rename wrote it.
      neighbours.push_back(ssys / (uniedit_nameFilter(a->jumps[i].target->name.c_str()) + ".xml"));
      fs::remove(neighbours.back());
   }
   click(a);
   harness_advance(1000);
   click(b, true);
   // One prompt per selected system: Palisade gets a taken name, then a name with a control byte,
   // then its new name; Tessaly gets an empty answer, which skips it.
   answers = {"Tessaly", "Pali\x7fsade", "Palisade Reach", ""};
   uniedit_btnRename(uniedit_window(), "btnRename");
   EXPECT_EQ(alerts, (std::vector<std::string>{"The Star System 'Tessaly' already exists!",
                                               "A Star System's name cannot hold control characters."}));
   EXPECT_EQ(sys("Palisade Reach"), a);
   EXPECT_EQ(b->name, "Tessaly") << "a cancelled prompt skips the system";
   EXPECT_FALSE(fs::exists(ssys / "palisade.xml"));
   EXPECT_NE(readFile(ssys / "palisade_reach.xml").find("<ssys name=\"Palisade Reach\">"), std::string::npos);
   for (const auto& n : neighbours)
      EXPECT_NE(readFile(n).find("target=\"Palisade Reach\""), std::string::npos) << n;
   EXPECT_EQ(text("txtSelected"), "Palisade Reach, Tessaly");
   // The first planet of the renamed system reports the system's new name.
   EXPECT_STREQ(planet_getSystem(array_size(a->planets) > 0 ? a->planets[0]->name.c_str() : ""),
                array_size(a->planets) > 0 ? "Palisade Reach" : nullptr);

   // And back, so the restart below sees the pack's names.
   uniedit_deselect();
   click(a);
   answers = {"Palisade"};
   uniedit_btnRename(uniedit_window(), "btnRename");
   EXPECT_TRUE(fs::exists(ssys / "palisade.xml"));
   EXPECT_FALSE(fs::exists(ssys / "palisade_reach.xml"));
}

TEST_F(UniEdit, ThePropertyEditorScalesChecksAndKeepsItsValues) {
   StarSystem* s = sys("Ashmere");
   click(s);
   // Opens the property editor, sets the given fields and closes it with its Close button, which
   // applies the values.
   auto edit = [&](const char* radius, const char* hue) {
      uniedit_btnEdit(uniedit_window(), "btnEdit");
      unsigned int w = window_get("wdwStarSystemPropertyEditor");
      EXPECT_NE(w, 0u);
      if (radius != nullptr)
         window_setInput(w, "inpRadius", radius);
      if (hue != nullptr)
         window_setInput(w, "inpHue", hue);
      uniedit_editSysClose(w, "btnClose");
      EXPECT_FALSE(window_exists("wdwStarSystemPropertyEditor"));
   };
   // Distances from the centre of every planet and jump point, in the same order they are checked
   // after scaling.
   std::vector<double> dist;
   for (int i = 0; i < array_size(s->planets); i++)
      dist.push_back(std::hypot(s->planets[i]->pos.x, s->planets[i]->pos.y));
   for (int i = 0; i < array_size(s->jumps); i++)
      dist.push_back(std::hypot(s->jumps[i].pos.x, s->jumps[i].pos.y));
   double r = s->radius;
   char buf[32];
   // Doubling the radius must double every planet's and every jump point's distance from the
   // centre.
   snprintf(buf, sizeof(buf), "%G", 2. * r);
   edit(buf, "180");
   EXPECT_EQ(s->radius, 2. * r);
   size_t k = 0;
   for (int i = 0; i < array_size(s->planets); i++, k++)
      EXPECT_NEAR(std::hypot(s->planets[i]->pos.x, s->planets[i]->pos.y), 2. * dist[k], 1e-6);
   for (int i = 0; i < array_size(s->jumps); i++, k++)
      EXPECT_NEAR(std::hypot(s->jumps[i].pos.x, s->jumps[i].pos.y), 2. * dist[k], 1e-6);
   // The hue is entered in degrees and kept as a fraction of a full turn: 180 becomes 0.5.
   EXPECT_EQ(s->nebula_hue, 180. * (1. / 360.));
   uniedit_btnEdit(uniedit_window(), "btnEdit");
   unsigned int w = window_get("wdwStarSystemPropertyEditor");
   EXPECT_STREQ(window_getInput(w, "inpHue"), "180");
   harness_frame(16);
   harness_frame(16);
   harness_screenshot("uniedit_properties.png");
   // The number filter: letters and signs cannot be typed.
   window_setFocus(w, "inpStars");
   window_setInput(w, "inpStars", "");
   harness_pushText("-4a2");
   harness_step(16);
   // The filter drops the sign and the letter from "-4a2", leaving "42", which closing the editor
   // stores as the star count.
   EXPECT_STREQ(window_getInput(w, "inpStars"), "42");
   uniedit_editSysClose(w, "btnClose");
   EXPECT_EQ(s->stars, 42);

   // Not a positive number: refused, the radius kept.
   const char* refused[] = {"0", "abc", "", "0.0"};
   // Zero, text, empty and "0.0" are each refused with exactly one alert, and the doubled radius
   // stays.
   for (const char* text : refused) {
      alerts.clear();
      edit(text, nullptr);
      EXPECT_EQ(s->radius, 2. * r) << text;
      EXPECT_EQ(alerts.size(), 1u) << text;
   }
   // A system without a radius takes one without scaling.
   double px = array_size(s->planets) > 0 ? s->planets[0]->pos.x : 0.;
   // With a radius of 0 there is no ratio to scale by, so the new radius is set and the planets
   // stay where they are.
   s->radius = 0.;
   snprintf(buf, sizeof(buf), "%G", r);
   edit(buf, nullptr);
   EXPECT_EQ(s->radius, r);
   if (array_size(s->planets) > 0) {
      EXPECT_EQ(s->planets[0]->pos.x, px);
   }
}

TEST_F(UniEdit, VirtualAssetsAreAddedAndRemoved) {
   const Planet* virt = nullptr;
   // The first asset that is not real; the pack must hold at least one.
   for (int i = 0; i < array_size(planet_stack) && virt == nullptr; i++)
      if (!planet_stack[i].real)
         virt = &planet_stack[i];
   ASSERT_NE(virt, nullptr) << "the pack has a virtual asset";
   std::string vname = virt->name;
   StarSystem* s = sys("Verrin");
   click(s);
   uniedit_btnEdit(uniedit_window(), "btnEdit");
   unsigned int w = window_get("wdwStarSystemPropertyEditor");
   auto rows = [&] {
      std::vector<std::string> out;
      const WidgetListData& l = lst_getWgt(w, "lstAssets")->dat.lst;
      for (int i = 0; i < l.noptions; i++)
         out.push_back(l.options[i]);
      return out;
   };
   std::vector<std::string> before = rows();
   int n = array_size(s->planets);
   // "None" (or nothing of the list) removes nothing.
   if (before == std::vector<std::string>{"None"}) {
      uniedit_btnEditRmAsset(w, "btnRmAsset");
      EXPECT_EQ(array_size(s->planets), n);
   }
   uniedit_btnEditAddAsset(w, "btnAddAsset");
   unsigned int chooser = window_get("wdwAddaVirtualAsset");
   ASSERT_NE(chooser, 0u);
   // Choosing the asset in the chooser and pressing Add closes the chooser and adds the asset to
   // the system and to the list.
   toolkit_setList(chooser, "lstAssets", vname.c_str());
   uniedit_btnEditAddAssetAdd(chooser, "btnAdd");
   EXPECT_FALSE(window_exists("wdwAddaVirtualAsset"));
   EXPECT_EQ(array_size(s->planets), n + 1);
   std::vector<std::string> after = rows();
   EXPECT_NE(std::find(after.begin(), after.end(), vname), after.end());

   // Selecting the same asset and removing it brings the system and the list back to their earlier
   // state.
   toolkit_setList(w, "lstAssets", vname.c_str());
   uniedit_btnEditRmAsset(w, "btnRmAsset");
   EXPECT_EQ(array_size(s->planets), n);
   EXPECT_EQ(rows(), before);
   uniedit_editSysClose(w, "btnClose");
}

TEST_F(UniEdit, WriteFailuresAreToldAndTheEditorGoesOn) {
   std::string keep = conf.dev_save_sys;
   fs::path blocker = root() / "not-a-folder";
   // A plain file where the save folder should be, so the write cannot succeed.
   std::ofstream(blocker) << "x";
   conf.dev_save_sys = blocker.string();
   size_t before = harness_stderr().size();
   uniedit_save(uniedit_window(), "btnSave");
   // The setting is restored and the file removed before the checks, so a failure here cannot
   // spoil later saves.
   conf.dev_save_sys = keep;
   fs::remove(blocker);
   ASSERT_EQ(alerts.size(), 1u);
   EXPECT_NE(alerts[0].find("could not be saved"), std::string::npos) << alerts[0];
   EXPECT_NE(harness_stderr().substr(before).find("Failed writing"), std::string::npos);
   EXPECT_NE(uniedit_window(), 0u);
   EXPECT_TRUE(window_existsID(uniedit_window()));
}

// Last: the pack as saved, with a new system joined to two others, must load on
// a restart as it was in memory.
TEST_F(UniEdit, ANewSystemJoinedToTwoOthersIsThereAfterARestart) {
   conf.devautosave = 1;
   // The handler sets the setting from the check box, which is off, so it drops back to 0.
   uniedit_autosave(uniedit_window(), "chkEditAutoSave"); // the check box is off: back to 0
   EXPECT_EQ(conf.devautosave, 0);

   StarSystem* a = sys("Ashmere");
   StarSystem* b = sys("Kethra");
   uniedit_btnNew(uniedit_window(), "btnNew");
   answers = {NEW_SYSTEM};
   double mx, my;
   // Placed 90 units right of the midpoint between Ashmere and Kethra.
   at((a->pos.x + b->pos.x) / 2. + 90., (a->pos.y + b->pos.y) / 2., &mx, &my);
   mouse(SDL_MOUSEBUTTONDOWN, mx, my);
   mouse(SDL_MOUSEBUTTONUP, mx, my);
   harness_advance(1000);
   // Fetched again, since creating a system can move the table and leave the old pointers
   // dangling.
   a = sys("Ashmere");
   b = sys("Kethra");
   click(a, true);
   harness_advance(1000);
   click(b, true);
   harness_advance(1000);
   // The new system is selected on creation; the Ctrl-clicks add the two old ones.
   ASSERT_EQ(selection(), (std::vector<std::string>{NEW_SYSTEM, "Ashmere", "Kethra"}));
   // The two old ones stay selected, and jump mode joins them to the new one.
   click(sys(NEW_SYSTEM), true);
   harness_advance(1000);
   uniedit_btnJump(uniedit_window(), "btnJump");
   click(sys(NEW_SYSTEM));
   harness_advance(1000);
   StarSystem* n = sys(NEW_SYSTEM);
   EXPECT_EQ(jumpsTo(n, a), 1);
   EXPECT_EQ(jumpsTo(n, b), 1);

   // The editor as the developer sees it, the new system with its lanes.
   static int lanes;
   lanes = 0;
   map_drawHook = [](const MapDrawRecord* r) {
      if (strcmp(r->layer, "lane") == 0 && r->sys != nullptr && r->sys->name == NEW_SYSTEM)
         lanes++;
   };
   harness_frame(16);
   map_drawHook = nullptr;
   // Two lane records for the new system, one for each new jump.
   EXPECT_EQ(lanes, 2);
   harness_frame(16);
   harness_screenshot("uniedit_new_system.png");

   uniedit_save(uniedit_window(), "btnSave");
   EXPECT_TRUE(alerts.empty());
   uniedit_close(uniedit_window(), "btnClose");
   // The dump of the universe as it is in memory, which the restarted child compares with what it
   // loads.
   std::ofstream(root() / "model.txt") << dump_universe();

   // The program again, on the saved copy.
   ScratchDir home("uniedit-restart");
   // The same test program runs again in a scratch home, with only the disabled restart test
   // selected and the environment variable pointing it at this copy.
   ProcRun p = proc_start(home.str(), {"--gtest_also_run_disabled_tests", "--gtest_filter=*DISABLED_Restart*"},
                          {std::string(RESTART_ENV) + "=" + root().string()}, "/proc/self/exe");
   int status = proc_wait(p, 240);
   EXPECT_EQ(status, 0) << proc_stdout(p) << proc_stderr(p);
   // The exit status alone would pass a run whose filter matched nothing.
   EXPECT_NE(proc_stdout(p).find("[       OK ] UniEditRestart.DISABLED_Restart"), std::string::npos) << proc_stdout(p);
}

// Runs only in the restarted program (see above).
TEST(UniEditRestart, DISABLED_Restart) {
   // Fails at once when run directly rather than by the restart above.
   ASSERT_NE(getenv(RESTART_ENV), nullptr);
   // The saved copy must load with no warnings and give the same dump as the parent's model.
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
   EXPECT_EQ(dump_universe(), readFile(root() / "model.txt"));

   // The star map of a pilot who knows the new system and its jumps.
   ASSERT_TRUE(harness_newGame("Surveyor"));
   StarSystem* n = system_get(NEW_SYSTEM);
   ASSERT_NE(n, nullptr);
   // The new system, its jumps, their targets and the jumps back are marked known so the star map
   // draws them.
   sys_setFlag(n, SYSTEM_KNOWN);
   for (int i = 0; i < array_size(n->jumps); i++) {
      jp_setFlag(&n->jumps[i], JP_KNOWN);
      sys_setFlag(n->jumps[i].target, SYSTEM_KNOWN);
      if (n->jumps[i].return_jump != nullptr)
         jp_setFlag(n->jumps[i].return_jump, JP_KNOWN);
   }
   // Static for the same reason as the lane counter in the parent.
   static std::vector<std::string> drawn;
   map_drawHook = [](const MapDrawRecord* r) {
      if (r->sys != nullptr && (strcmp(r->layer, "system") == 0 || strcmp(r->layer, "lane") == 0))
         drawn.push_back(std::string(r->layer) + " " + r->sys->name);
   };
   map_open();
   map_select(n, 0);
   harness_frame(16);
   map_drawHook = nullptr;
   harness_screenshot("uniedit_restart_map.png");
   EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::string("system ") + NEW_SYSTEM), drawn.end());
   int lanes = 0;
   for (const auto& d : drawn)
      lanes += d == std::string("lane ") + NEW_SYSTEM;
   // At least the two lanes the parent made must be drawn for the new system.
   EXPECT_GE(lanes, 2);
}
