// The planet and jump editors in the real program, in developer mode with
// autosave writing planets to a scratch folder: services, presence, typed numbers,
// faction, tech, descriptions and the image choosers of a planet of the pack, and
// the jump editor's flags and modifier, all through the windows' callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "array.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "dialogue_answers.hpp"
#include "modal_script.hpp"
#include "opengl_tex.hpp"
#include "scratch.hpp"
#include "space.hpp"
#include "sysedit.hpp"
#include "sysedit_edit.hpp"
#include "tech.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"

namespace fs = std::filesystem;
using namespace dialogue_answers;

namespace {

// The suite works on this system and planet of the default pack; SetUp fails every test when
// either is missing.
const char* const SYSTEM = "Verrin";
const char* const PLANET = "Halden";

// The function-local static makes the scratch folder once, on the first call, so the options built
// below and every test read and write the same folder until the program exits.
fs::path assets(void) {
   static ScratchDir dir("sysedit_edit");
   return dir.path();
}

::testing::Environment* const harness_env = [] {
   // No data path is set, so the harness runs on its default pack, unlike the workshop copy the
   // editors write into.
   HarnessOptions opt;
   opt.args = {"-W", "1280", "-H", "720"};
   // A rename writes the systems that list the planet too: both into the scratch folder.
   opt.conf_lua = "devmode = true\ndevautosave = true\ndev_save_asset = \"" + assets().string() + "/\"\n" +
                  "dev_save_sys = \"" + assets().string() + "/\"\n";
   // The lambda runs during static initialisation, before any test, and registers the harness with
   // gtest; the variable is kept only so the lambda runs.
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(opt));
}();

// Copies a list widget's option strings in the order the list shows them, so tests can compare
// whole lists with one EXPECT_EQ.
std::vector<std::string> rows(unsigned int wid, const char* list) {
   const WidgetListData& l = lst_getWgt(wid, list)->dat.lst;
   return std::vector<std::string>(l.options, l.options + l.noptions);
}

// Reads the text of a text widget as a std::string, for comparisons with string literals.
std::string text(unsigned int wid, const char* wgt) {
   return window_getwgt(wid, wgt)->dat.txt.text;
}

// Each test gets a new fixture, so pnt starts at -1 and p at null every time until SetUp finds the
// planet.
class SysEditEdit : public ::testing::Test {
 protected:
   // Runs once for the suite, before the first SetUp, so the editors are not opened over a menu.
   static void SetUpTestSuite() { harness_closeMenus(); }
   // Every modal dialogue is answered from the shared answers queue through the frame hook, and
   // alerts are collected; lenient mode is switched on for every test of this suite.
   void SetUp() override {
      alerts.clear();
      modal_frames = 0;
      dialogue_answersLenient = true;
      modal_script = dialogue_answerScript;
      dialogue_frameHook = modal_frameHook;
      // The editors read the current system from sysedit_sys, so setting it here stands in for
      // opening the star-system editor on Verrin.
      sysedit_sys = system_get(SYSTEM);
      ASSERT_NE(sysedit_sys, nullptr);
      // Finds Halden's index in the system's planet array; the selection used by openPnt refers to
      // it by that index.
      for (int i = 0; i < array_size(sysedit_sys->planets); i++)
         if (sysedit_sys->planets[i]->name == PLANET)
            pnt = i;
      ASSERT_GE(pnt, 0);
      p = sysedit_sys->planets[pnt];
      sysedit_deselect();
   }
   // Windows are destroyed by name, repeatedly while one exists, since a failed test can leave
   // more than one editor or chooser open.
   void TearDown() override {
      for (const char* w : {"wdwPlanetGFX", "wdwPlanetDesc", "wdwPlanetTechEditor", "wdwModifyFaction",
                            "wdwSysEditPnt", "wdwJumpPointEditor"})
         while (window_exists(w))
            window_destroy(window_get(w));
      // One step lets the toolkit finish the destructions; sysedit_widEdit is cleared by hand
      // because destroying a window skips the editor's close callback.
      harness_step(16);
      sysedit_widEdit = 0;
      sysedit_deselect();
      sysedit_sys = nullptr;
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
   }

   // Selects Halden alone and opens its editor; the window must be the one sysedit_widEdit
   // records, as the close callbacks rely on it.
   unsigned int openPnt(void) {
      sysedit_deselect();
      sysedit_selectAdd(Select_t{SELECT_PLANET, pnt});
      sysedit_editPnt();
      unsigned int w = window_get("wdwSysEditPnt");
      EXPECT_NE(w, 0u);
      EXPECT_EQ(w, sysedit_widEdit);
      return w;
   }

   int pnt = -1;
   Planet* p = nullptr;
};

// The editor's service rows in bit order: row i stands for PLANET_SERVICE_LAND shifted left by i,
// as the expected lists below are built.
const std::vector<std::string> SERVICES = {"Land",     "Refuel",   "Bar",      "Missions",
                                           "Commodity", "Outfits", "Shipyard", "Black Market"};
// A service mask under which the lists leave nothing to add, as the "None" case shows.
const unsigned int ALL = 0x1ff;

TEST_F(SysEditEdit, ServicesAddWithLandingAndLandRemovesAll) {
   // Short names so the cases' masks stay on one line.
   const unsigned int H = PLANET_SERVICE_INHABITED, L = PLANET_SERVICE_LAND, B = PLANET_SERVICE_BAR;
   const unsigned int O = PLANET_SERVICE_OUTFITS;
   struct Case {
      unsigned int before;
      bool add;
      const char* row; // null: nothing selected (an empty list)
      unsigned int after;
   } cases[] = {
      {0, true, "Bar", B | L | H},                        // any service brings landing and inhabitants
      {0, true, "Black Market", PLANET_SERVICE_BLACKMARKET | L | H},
      {B | L | H | O, false, "Land", 0},                  // no landing, no services
      {B | L | H | O, false, "Bar", L | H | O},           // the others stay
      {ALL, true, "None", ALL},                           // nothing left to add
      {0, false, nullptr, 0},                             // nothing to remove
   };
   // The planet's services are put back after the cases so later tests see the pack's planet.
   unsigned int saved = p->services;
   unsigned int w = openPnt();
   // A drawn frame before the screenshot, so the picture shows the editor as it opened.
   harness_frame(16);
   harness_screenshot("planet_editor.png");
   for (const Case& c : cases) {
      SCOPED_TRACE(c.row != nullptr ? c.row : "(none)");
      // The lists are built from the services, so each case sets the mask first and then rebuilds
      // them.
      p->services = c.before;
      sysedit_genServicesList(w);
      const char* list = c.add ? "lstServicesLacked" : "lstServicesHave";
      // With no row given the list stays empty, and the check below expects no selection (two null
      // strings compare equal).
      if (c.row != nullptr)
         toolkit_setList(w, list, c.row);
      EXPECT_STREQ(toolkit_getList(w, list), c.row);
      if (c.add)
         sysedit_btnAddService(w, "btnAddService");
      else
         sysedit_btnRmService(w, "btnRmService");
      // For example, removing "Bar" from B|L|H|O leaves L|H|O, while removing "Land" clears every
      // bit.
      EXPECT_EQ(p->services, c.after);
      // The lists follow the services, in their fixed order.
      std::vector<std::string> have, lacked;
      // Walks the service bits from LAND upward and sorts each row into the expected list, so both
      // lists keep the fixed order.
      for (size_t i = 0; i < SERVICES.size(); i++)
         (c.after & (PLANET_SERVICE_LAND << i) ? have : lacked).push_back(SERVICES[i]);
      // An empty "lacked" list shows a "None" row; an empty "have" list shows no row at all.
      if (lacked.empty())
         lacked.push_back("None");
      EXPECT_EQ(rows(w, "lstServicesHave"), have);
      EXPECT_EQ(rows(w, "lstServicesLacked"), lacked);
   }
   p->services = saved;
}

// A range of 1 spreads the planet's presence to the systems one jump away, which the neighbour
// check depends on.
TEST_F(SysEditEdit, LoweredPresenceLeavesTheSystemAndItsNeighboursOnClosing) {
   int f = faction_get("Meridian");
   p->faction = f;
   p->presence_value = 100.;
   p->presence_range = 1;
   // Rebuilt so the baseline presences already count the 100 set here.
   space_reconstructPresences();
   StarSystem* sys = sysedit_sys;
   // Uses the system's first jump as the neighbour; the test needs Verrin to have one.
   StarSystem* next = sys->jumps[0].target;
   double here = system_getPresence(sys, f), there = system_getPresence(next, f);

   unsigned int w = openPnt();
   EXPECT_STREQ(window_getInput(w, "inpPresence"), "100");
   EXPECT_STREQ(window_getInput(w, "inpPresenceRange"), "1");
   // Typing in the field changes nothing yet; the presences move only when the editor closes.
   window_setInput(w, "inpPresence", "50");
   EXPECT_NEAR(system_getPresence(sys, f), here, 1e-9) << "applied only on closing";
   // Closing applies the inputs: the value falls from 100 to 50, so Verrin loses 50 and the
   // neighbour loses 25.
   sysedit_editPntClose(w, "btnClose");
   EXPECT_FALSE(window_existsID(w));
   EXPECT_EQ(sysedit_widEdit, 0u);
   EXPECT_DOUBLE_EQ(p->presence_value, 50.);
   EXPECT_NEAR(system_getPresence(sys, f), here - 50., 1e-9);
   EXPECT_NEAR(system_getPresence(next, f), there - 25., 1e-9); // half, one jump away
   EXPECT_TRUE(alerts.empty());
   // Autosave wrote the planet.
   std::string xml = readFile(assets() / "halden.xml");
   EXPECT_NE(xml.find("<value>50.000000</value>"), std::string::npos) << xml;
}

// Each case opens a fresh editor, types into one field and closes, since the fields are checked
// and stored only on closing.
TEST_F(SysEditEdit, TypedNumbersAreCheckedAndRefusedOnesKeepTheirValue) {
   struct Case {
      const char* field;
      const char* typed;
      bool stored;
   } cases[] = {
      {"inpPop", "250000", true},  {"inpPop", "", true},        {"inpPop", "12x", false},
      {"inpPop", "-3", false},     {"inpPresence", " 7.5 ", true}, {"inpPresence", "-5", false},
      {"inpPresence", "1.5.2", false}, {"inpPresenceRange", "x", false}, {"inpHide", "0.5", true},
      {"inpHide", "?", false},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
      // Known starting values, so a refused entry can be seen to keep its old value.
      p->population = 1000;
      p->presence_value = 10.;
      p->presence_range = 2;
      p->rdr_range_mod = 2.;
      alerts.clear();
      unsigned int w = openPnt();
      window_setInput(w, c.field, c.typed);
      sysedit_editPntClose(w, "btnClose");
      // A refused entry gives exactly one alert, which quotes the typed text with "was not
      // stored".
      ASSERT_EQ(alerts.size(), c.stored ? 0u : 1u);
      if (!c.stored) {
         EXPECT_NE(alerts[0].find(std::string("'") + c.typed + "' was not stored"), std::string::npos) << alerts[0];
      }
      std::string f = c.field;
      // An empty field stores 0; otherwise the value is atof of the text, e.g. " 7.5 " gives 7.5;
      // -1 is never compared.
      double want = c.stored ? (c.typed[0] == '\0' ? 0. : atof(c.typed)) : -1.;
      // Picks the planet field that belongs to the input named by the case.
      if (f == "inpPop")
         EXPECT_EQ(p->population, c.stored ? (uint64_t)want : 1000u);
      else if (f == "inpPresence")
         EXPECT_DOUBLE_EQ(p->presence_value, c.stored ? want : 10.);
      else if (f == "inpPresenceRange")
         EXPECT_EQ(p->presence_range, 2);
      else
         EXPECT_DOUBLE_EQ(p->rdr_range_mod, c.stored ? want : 2.);
   }
   // The radar modifier is left at 1 after the cases.
   p->rdr_range_mod = 1.;
}

TEST_F(SysEditEdit, FactionChoiceMovesThePresenceOnClosing) {
   int meridian = faction_get("Meridian");
   p->faction = meridian;
   p->presence_value = 100.;
   // A range of 0 keeps the presence in Verrin alone, so only this system's totals are checked.
   p->presence_range = 0;
   space_reconstructPresences();
   double before = system_getPresence(sysedit_sys, meridian);
   unsigned int w = openPnt();
   EXPECT_EQ(text(w, "txtFaction"), "Meridian");

   // Opens the faction chooser as a second window over the planet editor.
   sysedit_btnFaction(w, "btnFaction");
   unsigned int fw = window_get("wdwModifyFaction");
   ASSERT_NE(fw, 0u);
   std::vector<std::string> names = rows(fw, "lstFactions");
   ASSERT_FALSE(names.empty());
   // "None" comes after the faction names, and invisible factions are left out of the list.
   EXPECT_EQ(names.back(), "None");
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_isInvisible(faction_stack[i]->id)) {
         EXPECT_EQ(std::count(names.begin(), names.end(), faction_stack[i]->name), 0) << faction_stack[i]->name;
      }
   // Another visible faction than Meridian.
   std::string other;
   // Takes the last listed name other than Meridian, "None" and Escort.
   for (const std::string& n : names)
      if (n != "Meridian" && n != "None" && n != "Escort")
         other = n;
   ASSERT_FALSE(other.empty());
   toolkit_setList(fw, "lstFactions", other.c_str());
   // Setting the faction closes the chooser and changes the planet and the label at once, while
   // the presences wait for the editor to close.
   sysedit_btnFactionSet(fw, "btnAdd");
   EXPECT_FALSE(window_existsID(fw));
   int of = faction_get(other.c_str());
   EXPECT_EQ(p->faction, of);
   EXPECT_EQ(text(w, "txtFaction"), other);
   // Read after the change but before closing, so it is the other faction's total before the move.
   double otherBefore = system_getPresence(sysedit_sys, of);
   sysedit_editPntClose(w, "btnClose");
   // Closing moves all 100 of the planet's presence from Meridian to the other faction.
   EXPECT_NEAR(system_getPresence(sysedit_sys, meridian), before - 100., 1e-9);
   EXPECT_NEAR(system_getPresence(sysedit_sys, of), otherBefore + 100., 1e-9);

   // "None" takes the faction away.
   w = openPnt();
   sysedit_btnFaction(w, "btnFaction");
   fw = window_get("wdwModifyFaction");
   toolkit_setList(fw, "lstFactions", "None");
   sysedit_btnFactionSet(fw, "btnAdd");
   EXPECT_EQ(p->faction, 0);
   EXPECT_EQ(text(w, "txtFaction"), "None");
   sysedit_editPntClose(w, "btnClose");
   // Meridian and the presences are put back for the tests after this one.
   p->faction = meridian;
   space_reconstructPresences();
}

TEST_F(SysEditEdit, TechAddedToAPlanetWithoutTechAndRemovedAgain) {
   ASSERT_GT(array_size(tech_groups), 0);
   TechGroup* saved = p->tech;
   // The tech editor is tested on a planet with no tech group; the planet's own group is restored
   // at the end.
   p->tech = nullptr;
   unsigned int w = openPnt();
   sysedit_btnTechEdit(w, "btnEditTech");
   unsigned int tw = window_get("wdwPlanetTechEditor");
   ASSERT_NE(tw, 0u);
   std::vector<std::string> groups;
   for (int i = 0; i < array_size(tech_groups); i++)
      groups.push_back(tech_groups[i].name);
   // With no tech the "have" list shows a single "None" row and the other list every group in
   // tech_groups order.
   EXPECT_EQ(rows(tw, "lstTechsHave"), std::vector<std::string>{"None"});
   EXPECT_EQ(rows(tw, "lstTechsLacked"), groups);

   // "None" does nothing.
   sysedit_btnRmTech(tw, "btnRm");
   EXPECT_EQ(p->tech, nullptr);

   const std::string g = groups.back();
   toolkit_setList(tw, "lstTechsLacked", g.c_str());
   sysedit_btnAddTech(tw, "btnAdd");
   ASSERT_NE(p->tech, nullptr);
   // Adding to a planet without tech gives it an unnamed group of its own holding the chosen
   // group.
   EXPECT_TRUE(p->tech->name.empty());
   EXPECT_TRUE(tech_hasItem(p->tech, g.c_str()));
   EXPECT_EQ(rows(tw, "lstTechsHave"), std::vector<std::string>{g});
   // The lacked list loses the added group, falling back to "None" if that was the only group.
   std::vector<std::string> rest(groups.begin(), groups.end() - 1);
   if (rest.empty())
      rest.push_back("None");
   EXPECT_EQ(rows(tw, "lstTechsLacked"), rest);

   toolkit_setList(tw, "lstTechsHave", g.c_str());
   // Removing the last item takes the group away, so tech returns to null.
   sysedit_btnRmTech(tw, "btnRm");
   EXPECT_EQ(p->tech, nullptr);
   EXPECT_EQ(rows(tw, "lstTechsHave"), std::vector<std::string>{"None"});
   window_close(tw, "btnClose");
   sysedit_editPntClose(w, "btnClose");
   p->tech = saved;
}

TEST_F(SysEditEdit, DescriptionsStoreNoneForEmptyTextsAndCloseAppliesTheEditor) {
   std::string desc = p->description, bar = p->bar_description;
   p->description.clear();
   p->bar_description.clear();
   unsigned int w = openPnt();
   // Empty descriptions open in the description editor as the text "None".
   sysedit_planetDesc(w, "btnDesc");
   unsigned int dw = window_get("wdwPlanetDesc");
   ASSERT_NE(dw, 0u);
   EXPECT_STREQ(window_getInput(dw, "txtDescription"), "None");
   EXPECT_STREQ(window_getInput(dw, "txtBarDescription"), "None");
   // The return button stores the texts, here "None", and goes back to the planet editor, which
   // stays open.
   sysedit_planetDescReturn(dw, "btnProperties");
   EXPECT_EQ(p->description, "None");
   EXPECT_EQ(p->bar_description, "None");
   EXPECT_FALSE(window_existsID(dw));
   EXPECT_TRUE(window_existsID(w)) << "the planet editor stays";

   // "Close" stores the texts and applies and closes the planet editor.
   sysedit_planetDesc(w, "btnDesc");
   dw = window_get("wdwPlanetDesc");
   window_setInput(dw, "txtDescription", desc.c_str());
   window_setInput(dw, "txtBarDescription", bar.c_str());
   // The class is typed into the planet editor, not the description editor; the description
   // editor's Close applies it with the planet editor's other fields.
   window_setInput(w, "inpClass", "M");
   std::string cls = p->class_name;
   sysedit_planetDescClose(dw, "btnClose");
   EXPECT_EQ(p->description, desc);
   EXPECT_EQ(p->bar_description, bar);
   EXPECT_EQ(p->class_name, "M");
   EXPECT_FALSE(window_existsID(w));
   p->class_name = cls;
}

// The cell captions of the image chooser and the selected one.
std::vector<std::string> captions(unsigned int wid, std::string* orange) {
   const WidgetImageArrayData& d = iar_getWidget(wid, "iarGFX")->dat.iar;
   std::vector<std::string> out;
   for (int i = 0; i < d.nelements; i++) {
      out.push_back(d.images[i].caption);
      // Compares red, green and blue only; alpha is ignored.
      if (d.images[i].bg.r == cOrange.r && d.images[i].bg.g == cOrange.g && d.images[i].bg.b == cOrange.b)
         *orange += d.images[i].caption;
   }
   return out;
}

TEST_F(SysEditEdit, SpaceImageSetsTheRadiusAndTextureAtOnce) {
   std::string name = p->space_image_name;
   unsigned int w = openPnt();
   sysedit_planetGFX(w, "btnSpaceGFX");
   unsigned int gw = window_get("wdwPlanetGFX");
   ASSERT_NE(gw, 0u);
   std::string orange;
   std::vector<std::string> cells = captions(gw, &orange);
   // The chooser opens with the planet's current space image marked.
   EXPECT_EQ(orange, name) << "the image in use stands out";
   harness_frame(16);
   harness_screenshot("planet_gfx.png");
   // Image files are listed; subfolders of the image folder are not.
   EXPECT_NE(std::count(cells.begin(), cells.end(), "orison.webp"), 0);
   EXPECT_EQ(std::count(cells.begin(), cells.end(), "asteroid"), 0) << "folders are left out";
   toolkit_setImageArray(gw, "iarGFX", "orison.webp");
   // Applying closes the chooser and sets the name, the path under gfx/planet/space/ and the
   // loaded texture together.
   sysedit_btnGFXApply(gw, "btnApplySpace");
   EXPECT_FALSE(window_existsID(gw));
   EXPECT_EQ(p->space_image_name, "orison.webp");
   EXPECT_EQ(p->space_image_path, "gfx/planet/space/orison.webp");
   ASSERT_NE(p->space_image, nullptr);
   EXPECT_EQ(p->space_image->name, "gfx/planet/space/orison.webp");
   // The radius comes from the texture: for a 512 by 256 picture, (512 + 256) / 4 gives 192.
   EXPECT_DOUBLE_EQ(p->radius, (p->space_image->w + p->space_image->h) / 4.);
   EXPECT_EQ(p->exterior_image_name, name) << "the other image is kept";

   // Back as it was, through the same window.
   sysedit_planetGFX(w, "btnSpaceGFX");
   gw = window_get("wdwPlanetGFX");
   toolkit_setImageArray(gw, "iarGFX", name.c_str());
   sysedit_btnGFXApply(gw, "btnApplySpace");
   EXPECT_EQ(p->space_image->name, "gfx/planet/space/" + name);
   sysedit_editPntClose(w, "btnClose");
}

TEST_F(SysEditEdit, EnterInTheLandImageChooserApplies) {
   std::string name = p->exterior_image_name, space = p->space_image_name;
   unsigned int w = openPnt();
   sysedit_planetGFX(w, "btnLandGFX");
   unsigned int gw = window_get("wdwPlanetGFX");
   ASSERT_NE(gw, 0u);
   // Opened from the land button, the chooser carries the land apply button, which Enter presses.
   EXPECT_TRUE(widget_exists(gw, "btnApplyLand"));
   toolkit_setImageArray(gw, "iarGFX", "saltmere.webp");
   // The key goes through the event queue, so one step is needed before the chooser has applied
   // and closed.
   press(SDLK_RETURN);
   harness_step(16);
   EXPECT_FALSE(window_existsID(gw));
   EXPECT_EQ(p->exterior_image_name, "saltmere.webp");
   EXPECT_EQ(p->exterior_image_path, "gfx/planet/exterior/saltmere.webp");
   EXPECT_EQ(p->space_image_name, space);
   // Escape leaves without a change.
   sysedit_planetGFX(w, "btnLandGFX");
   gw = window_get("wdwPlanetGFX");
   toolkit_setImageArray(gw, "iarGFX", "orison.webp");
   // Escape closes the chooser and keeps the exterior image chosen before.
   press(SDLK_ESCAPE);
   harness_step(16);
   EXPECT_FALSE(window_existsID(gw));
   EXPECT_EQ(p->exterior_image_name, "saltmere.webp");
   // The exterior name and path are put back by hand, with the same folder prefix the chooser
   // uses.
   p->exterior_image_name = name;
   p->exterior_image_path = "gfx/planet/exterior/" + name;
   sysedit_editPntClose(w, "btnClose");
}

TEST_F(SysEditEdit, RenameShowsTheNewNameInTheEditor) {
   unsigned int w = openPnt();
   Widget* btn = window_getwgt(w, "btnRename");
   ASSERT_NE(btn, nullptr);
   // The second rename restores Halden's name, so the tests after this one find the planet.
   for (const char* name : {"Halden Wheel", PLANET}) {
      answers = {name};
      // Calls the button's own callback, as a click would; the rename prompt takes its answer from
      // the queue.
      btn->dat.btn.fptr(w, "btnRename");
      EXPECT_TRUE(answers.empty());
      EXPECT_EQ(p->name, name);
      EXPECT_EQ(text(w, "txtName"), name);
      EXPECT_EQ(window_wget(w)->displayname, std::string("Planet Property Editor - ") + name);
   }
   EXPECT_TRUE(alerts.empty());
   sysedit_editPntClose(w, "btnClose");
}

/*
 * The jump editor.
 */

class JumpEdit : public SysEditEdit {
 protected:
   // Selects the system's first jump alone and opens the jump editor on it.
   unsigned int openJump(void) {
      sysedit_deselect();
      sysedit_selectAdd(Select_t{SELECT_JUMPPOINT, 0});
      sysedit_editJump();
      unsigned int w = window_get("wdwJumpPointEditor");
      EXPECT_NE(w, 0u);
      return w;
   }
   // A click on a check box: it toggles, then its callback runs.
   static void click(unsigned int w, const char* box) {
      window_checkboxSet(w, box, !window_checkboxState(w, box));
      if (strcmp(box, "chkHidden") == 0)
         jp_type_check_hidden_update(w, box);
      else if (strcmp(box, "chkExit") == 0)
         jp_type_check_exit_update(w, box);
      else
         jp_type_check_longrange_update(w, box);
   }
};

TEST_F(JumpEdit, HiddenAndExitOnlyExcludeEachOtherAndLongRangeGoesWithEither) {
   // Flags the editor does not show; the last case checks they survive the editor.
   const unsigned int HID = JP_HIDDEN, EXI = JP_EXITONLY, LR = JP_LONGRANGE, KEEP = JP_AUTOPOS | JP_KNOWN;
   struct Case {
      unsigned int before;
      std::vector<const char*> clicks;
      int hidden, exit, longrange; // the boxes before closing
      unsigned int after;
   } cases[] = {
      {0, {"chkHidden"}, 1, 0, 0, HID},
      {0, {"chkExit"}, 0, 1, 0, EXI},
      {0, {"chkHidden", "chkExit"}, 0, 1, 0, EXI},
      {0, {"chkExit", "chkHidden"}, 1, 0, 0, HID},
      {0, {"chkHidden", "chkHidden"}, 0, 0, 0, 0},
      {0, {"chkExit", "chkExit"}, 0, 0, 0, 0},
      {HID | EXI, {}, 1, 0, 0, HID},                // both: opens and closes as hidden only
      {HID | EXI, {"chkExit"}, 0, 1, 0, EXI},
      {0, {"chkHidden", "chkLongRange"}, 1, 0, 1, HID | LR},
      {EXI, {"chkLongRange"}, 0, 1, 1, EXI | LR},
      {HID | LR, {"chkLongRange"}, 1, 0, 0, HID},
      {KEEP | LR, {"chkExit"}, 0, 1, 1, KEEP | EXI | LR}, // other bits kept
   };
   // The flags are written straight into the first jump before each case and restored after the
   // loop.
   JumpPoint* jp = &sysedit_sys->jumps[0];
   unsigned int saved = jp->flags;
   int i = 0;
   for (const Case& c : cases) {
      // i is incremented here, so it is 9 during the ninth case, the hidden and long-range one
      // shot below.
      SCOPED_TRACE(i++);
      jp->flags = c.before;
      unsigned int w = openJump();
      for (const char* b : c.clicks)
         click(w, b);
      if (i == 9) {
         harness_frame(16);
         harness_screenshot("jump_editor.png");
      }
      EXPECT_EQ(window_checkboxState(w, "chkHidden"), c.hidden);
      EXPECT_EQ(window_checkboxState(w, "chkExit"), c.exit);
      EXPECT_EQ(window_checkboxState(w, "chkLongRange"), c.longrange);
      // The boxes change only the window; the jump's flags move when the editor closes.
      EXPECT_EQ(jp->flags, c.before) << "applied only on closing";
      sysedit_editJumpClose(w, "btnClose");
      EXPECT_FALSE(window_existsID(w));
      EXPECT_EQ(jp->flags, c.after);
   }
   jp->flags = saved;
}

TEST_F(JumpEdit, TheModifierFieldIsCheckedAndAnEmptiedOneGivesZero) {
   struct Case {
      const char* typed;
      double after;
      bool refused;
   } cases[] = {{"", 0., false}, {"0.5", 0.5, false}, {"1,5", 3., true}, {"-1", 3., true}};
   JumpPoint* jp = &sysedit_sys->jumps[0];
   double saved = jp->rdr_range_mod;
   // The jump back from the target is recorded so the test can check that only this direction's
   // modifier changes.
   JumpPoint* back = jp->return_jump;
   double backMod = back != nullptr ? back->rdr_range_mod : 0.;
   for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      // Each case starts from 3, which the field shows as "3".
      jp->rdr_range_mod = 3.;
      alerts.clear();
      unsigned int w = openJump();
      EXPECT_STREQ(window_getInput(w, "inpHide"), "3");
      // The editor names the jump by its target system.
      EXPECT_EQ(text(w, "txtName"), jp->target->name);
      window_setInput(w, "inpHide", c.typed);
      sysedit_editJumpClose(w, "btnClose");
      // An emptied field stores 0, while a refused text such as "1,5" or "-1" keeps the 3 and
      // raises one alert.
      EXPECT_DOUBLE_EQ(jp->rdr_range_mod, c.after);
      EXPECT_EQ(alerts.size(), c.refused ? 1u : 0u);
   }
   if (back != nullptr) {
      EXPECT_DOUBLE_EQ(back->rdr_range_mod, backMod) << "only this direction changes";
   }
   jp->rdr_range_mod = saved;
}

} // namespace
