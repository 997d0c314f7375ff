// The map-outfit editor in the real program, in developer mode on a copy of dat/
// whose map folder the editor writes to: picking and removing systems, the saved
// outfit's form, reopening by exact system name, listing, and file-name safety.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "array.hpp"
#include "dev_xml.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "mapedit.hpp"
#include "mapedit_click.hpp"
#include "menu.hpp"
#include "dialogue_answers.hpp"
#include "modal_script.hpp"
#include "pack_copy.hpp"
#include "space.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "toolkit.hpp"

namespace fs = std::filesystem;
using namespace dialogue_answers;

namespace {

// Every path these tests use starts from this root, so the data the program loads (opt.data) and
// the folder the editor saves into (dev_save_map) lie in the same tree.
fs::path root(void) {
   return pack_copyRoot("mapedit");
}

// The editor is told to save here, and the tests read saved outfits back from here and remove them
// afterwards.
fs::path maps(void) {
   return root() / "dat" / "outfits" / "maps";
}

::testing::Environment* const harness_env = [] {
   // This runs during static initialisation, before any test, so the program starts with these
   // data and options in the shared environment.
   HarnessOptions opt;
   opt.data = (root() / "dat").string();
   opt.args = {"-W", "1280", "-H", "720"};
   // The config is Lua text: it turns on developer mode and points dev_save_map at the maps
   // folder, with a trailing slash.
   opt.conf_lua = "devmode = true\ndev_save_map = \"" + maps().string() + "/\"\n";
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(opt));
}();

// Per "sys" of a saved outfit: its jumps, in order.
std::map<std::string, std::vector<std::string>> sysJumps(const fs::path& p, int* nspecific) {
   // A sys name that appears twice maps to a single entry, with the jumps of both appended to it.
   // For <specific><sys name="Tessaly"><jump>Ilvane</jump></sys></specific> the result is
   // {"Tessaly": {"Ilvane"}} with *nspecific set to 1.
   std::map<std::string, std::vector<std::string>> out;
   xmlDocPtr doc = xmlReadFile(p.c_str(), nullptr, 0);
   EXPECT_NE(doc, nullptr) << p;
   if (doc == nullptr)
      return out;
   *nspecific = 0;
   // Text nodes such as whitespace between tags are skipped; only <specific> children of the root
   // are counted and read.
   for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "specific") != 0)
         continue;
      (*nspecific)++;
      for (xmlNodePtr s = n->children; s != nullptr; s = s->next) {
         if (s->type != XML_ELEMENT_NODE)
            continue;
         // xmlGetProp returns a copy that the caller must free; it is copied into the map key
         // before xmlFree.
         xmlChar* name = xmlGetProp(s, BAD_CAST "name");
         auto& j = out[(const char*)name];
         xmlFree(name);
         for (xmlNodePtr c = s->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "jump") == 0) {
               xmlChar* t = xmlNodeGetContent(c);
               j.push_back((const char*)t);
               xmlFree(t);
            }
      }
   }
   // All strings have been copied into std::string by this point, so the whole tree can be freed.
   xmlFreeDoc(doc);
   return out;
}

// The editor window stays open between tests. Each SetUp clears its selection and re-arms the
// scripted dialogue answers.
class MapEdit : public ::testing::Test {
 protected:
   static void SetUpTestSuite() { harness_closeMenus(); }
   void SetUp() override {
      answers.clear();
      alerts.clear();
      modal_frames = 0;
      dialogue_answersLenient = true;
      modal_script = dialogue_answerScript;
      dialogue_frameHook = modal_frameHook;
      // The editor is opened only the first time; later tests reuse the open window.
      if (mapedit_window() == 0) {
         // The editors menu's "Map &Outfits" button.
         menu_editors_open(0, nullptr);
         press(SDLK_o);
         // Two frames are stepped after the key press before the window is expected to exist.
         harness_step(16);
         harness_step(16);
      }
      ASSERT_NE(mapedit_window(), 0u);
      mapedit_clear(mapedit_window(), "btnClear");
   }
   // Unhooking keeps scripted answers away from later code. Any answer left in the queue means an
   // expected confirmation never appeared.
   void TearDown() override {
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      EXPECT_TRUE(answers.empty()) << "unused answers";
   }

   // mapedit_clickSystem returns 1 when the click lands on the named system.
   static void click(const char* name) { EXPECT_EQ(mapedit_clickSystem(name), 1) << name; }
   static std::vector<std::string> selection() {
      std::vector<std::string> out;
      for (int i = 0; i < mapedit_selectedCount(); i++)
         out.push_back(mapedit_selected(i)->name);
      return out;
   }
   // Reads the text widget's buffer directly, i.e. what the editor currently shows.
   static std::string text(const char* wgt) { return window_getwgt(mapedit_window(), wgt)->dat.txt.text; }
   static void setInput(const char* wgt, const char* v) { window_setInput(mapedit_window(), wgt, v); }
   static void save(void) { mapedit_btnSaveMapAs(mapedit_window(), "btnSaveAs"); }
};

// Removing a middle system keeps the others in their clicked order. The removed system still
// counts as last clicked, so the presence label names it.
TEST_F(MapEdit, ClickingAddsInOrderAndRemovesKeepingTheRest) {
   for (const char* s : {"Tessaly", "Ilvane", "Soot", "Calder"})
      click(s);
   EXPECT_EQ(selection(), (std::vector<std::string>{"Tessaly", "Ilvane", "Soot", "Calder"}));
   click("Ilvane");
   EXPECT_EQ(selection(), (std::vector<std::string>{"Tessaly", "Soot", "Calder"}));
   EXPECT_EQ(mapedit_lastClicked(), system_get("Ilvane"));
   EXPECT_EQ(text("txtSelected"), "Tessaly, Soot, Calder");
   EXPECT_EQ(text("txtCurrentNumSystems"), "3");
   EXPECT_EQ(text("txtSPresence"), "Presence (Ilvane)");
   mapedit_clear(mapedit_window(), "btnClear");
   EXPECT_EQ(text("txtSelected"), "No selection");
   EXPECT_EQ(text("txtCurrentNumSystems"), "0");
}

// The five selected systems give five sys entries. An empty alerts list means the save raised no
// error dialogue.
TEST_F(MapEdit, SavedOutfitHoldsOnlyOpenJumpsBetweenSelectedSystems) {
   for (const char* s : {"Tessaly", "Ilvane", "Soot", "Calder", "Hollowmere"})
      click(s);
   setInput("inpFileName", "test_chart");
   setInput("inpMapName", "Test Chart");
   setInput("inpDescription", "Five systems.");
   setInput("inpPrice", "2500");
   setInput("inpRarity", "3");
   save();
   EXPECT_TRUE(alerts.empty());
   fs::path p = maps() / "test_chart.xml";
   ASSERT_TRUE(fs::exists(p));
   std::string xml = readFile(p);
   EXPECT_NE(xml.find("<outfit name=\"Test Chart\">"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<gfx_store>map.webp</gfx_store>"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<price>2500</price>"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<specific type=\"map\">"), std::string::npos) << xml;
   int nspec = 0;
   auto jumps = sysJumps(p, &nspec);
   EXPECT_EQ(nspec, 1);
   ASSERT_EQ(jumps.size(), 5u);
   // Tessaly-Ilvane is open both ways: under both. Sefari is not selected; the
   // Ilvane-Soot jump is hidden; Calder's way to Hollowmere is arrival-only.
   EXPECT_EQ(jumps["Tessaly"], (std::vector<std::string>{"Ilvane"}));
   for (const auto& j : jumps["Ilvane"])
      EXPECT_NE(j, "Soot");
   // The reverse direction of the open Tessaly–Ilvane jump must be listed under Ilvane.
   EXPECT_NE(std::find(jumps["Ilvane"].begin(), jumps["Ilvane"].end(), "Tessaly"), jumps["Ilvane"].end());
   for (const auto& j : jumps["Soot"])
      EXPECT_NE(j, "Ilvane");
   for (const auto& j : jumps["Calder"])
      EXPECT_NE(j, "Hollowmere");

   // Nothing selected: an empty "specific".
   mapedit_clear(mapedit_window(), "btnClear");
   setInput("inpFileName", "test_empty");
   save();
   std::string empty = readFile(maps() / "test_empty.xml");
   // With no systems selected, the writer emits the self-closing form of specific.
   EXPECT_NE(empty.find("<specific type=\"map\"/>"), std::string::npos) << empty;
   fs::remove(maps() / "test_empty.xml");
   fs::remove(p);
}

// Each case is a parent step, an absolute path, a subfolder, a bare "..", a dot in the name, or an
// empty name. Each one must give exactly one alert, and none may create a file.
TEST_F(MapEdit, TypedFileNamesThatLeaveTheFolderAreRefused) {
   click("Tessaly");
   for (const char* bad : {"../escape", "/tmp/abs", "a/b", "..", "dot.name", ""}) {
      alerts.clear();
      setInput("inpFileName", bad);
      save();
      EXPECT_EQ(alerts.size(), 1u) << bad;
   }
   EXPECT_FALSE(fs::exists(maps().parent_path() / "escape.xml"));
   EXPECT_FALSE(fs::exists(maps() / "a" / "b.xml"));
   EXPECT_FALSE(fs::exists("/tmp/abs.xml"));
}

// Answers are consumed in order. "n" leaves the old text in place, then "y" lets the save
// overwrite it. TearDown checks that both were used.
TEST_F(MapEdit, ExistingFileIsReplacedOnlyAfterYes) {
   fs::path p = maps() / "test_keep.xml";
   {
      // The temporary stream closes at the end of the statement, so "old" is on disk before the
      // editor looks at the file.
      std::ofstream(p) << "old";
   }
   click("Tessaly");
   setInput("inpFileName", "test_keep");
   setInput("inpMapName", "Kept");
   answers = {"n"};
   save();
   EXPECT_EQ(readFile(p), "old");
   answers = {"y"};
   save();
   EXPECT_NE(readFile(p).find("<sys name=\"Tessaly\">"), std::string::npos);
   fs::remove(p);
}

// The file has no price, yet the list shows 1000. The list counts all three sys entries, while
// only the two real systems become selected.
TEST_F(MapEdit, OpeningSelectsByExactNameAndListsMissingPriceAt1000) {
   // "Tessa" begins "Tessaly" but names no system: it selects nothing.
   fs::path p = maps() / "test_partial.xml";
   std::ofstream(p) << "<?xml version=\"1.0\"?>\n<outfit name=\"Partial Chart\"><general><rarity>1</rarity>"
                       "<description>Partly known.</description></general><specific type=\"map\">"
                       "<sys name=\"Tessa\"/><sys name=\"Soot\"/><sys name=\"Ilvane\"/></specific></outfit>\n";
   mapedit_btnOpen(mapedit_window(), "btnOpen");
   unsigned int w = mapedit_loadWindow();
   ASSERT_NE(w, 0u);
   int row = -1;
   for (int i = 0; i < mapedit_mapCount(); i++)
      if (mapedit_map(i)->name == "Partial Chart")
         row = i;
   ASSERT_GE(row, 0);
   EXPECT_EQ(mapedit_map(row)->price, 1000);
   EXPECT_EQ(mapedit_map(row)->nsys, 3);
   // The row is set directly and the list's update callback is called by hand, as a user's pick
   // would do, before Load.
   lst_getWgt(w, "lstMapOutfits")->dat.lst.selected = row;
   mapedit_loadMapMenu_update(w, "lstMapOutfits");
   mapedit_loadMapMenu_load(w, "btnLoad");
   EXPECT_EQ(mapedit_loadWindow(), 0u);
   EXPECT_EQ(selection(), (std::vector<std::string>{"Soot", "Ilvane"}));
   EXPECT_STREQ(window_getInput(mapedit_window(), "inpFileName"), "test_partial");
   EXPECT_STREQ(window_getInput(mapedit_window(), "inpPrice"), "1000");
   EXPECT_EQ(text("txtCurrentNumSystems"), "3");
   fs::remove(p);
}

// The expected values are powers of 1.2. Seven presses in stop at 2.48832 = 1.2^5, twenty presses
// out stop near 1.2^-5 ≈ 0.401877572, and five presses in from there give 1.2^0 = 1.
TEST_F(MapEdit, ZoomStopsAtItsLimits) {
   for (int i = 0; i < 7; i++)
      mapedit_buttonZoom(mapedit_window(), "btnZoomIn");
   EXPECT_DOUBLE_EQ(mapedit_getZoom(), 2.48832);
   for (int i = 0; i < 20; i++)
      mapedit_buttonZoom(mapedit_window(), "btnZoomOut");
   EXPECT_NEAR(mapedit_getZoom(), 0.401877572, 1e-6);
   for (int i = 0; i < 5; i++)
      mapedit_buttonZoom(mapedit_window(), "btnZoomIn");
   EXPECT_NEAR(mapedit_getZoom(), 1., 1e-9);
}

TEST_F(MapEdit, WriterFailureKeepsTheOldFileAndTellsTheDeveloper) {
   fs::path p = maps() / "test_fail.xml";
   {
      std::ofstream(p) << "old";
   }
   click("Tessaly");
   setInput("inpFileName", "test_fail");
   answers = {"y"};
   // The hook answers nonzero only for the attribute-writing step, so that one write fails while
   // the file is being replaced.
   dxml_failHook = [](const char* what) { return (int)(std::string(what) == "xmlw: unable to write element attribute"); };
   save();
   // The hook is cleared at once so later saves write normally.
   dxml_failHook = nullptr;
   EXPECT_EQ(readFile(p), "old");
   EXPECT_EQ(alerts.size(), 1u);
   fs::remove(p);
}

// Last: it grows the system table for good.
TEST_F(MapEdit, TheHundredAndFirstSystemIsRingedButNotAdded) {
   // Spread out far from the data pack's systems so every click hits its own.
   std::vector<std::string> names;
   // A 10-wide grid with 40-unit spacing around (100000, 100000). k = 0 lands at (99800, 99800)
   // and k = 100 lands at (99800, 100200), alone in an eleventh row.
   for (int k = 0; k < 101; k++) {
      StarSystem* s = system_new();
      s->name = "Test Point " + std::to_string(k);
      s->presences = array_create<SystemPresence>();
      s->pos.x = 100000. + 40. * (k % 10 - 5);
      s->pos.y = 100000. + 40. * (k / 10 - 5);
      s->radius = 10000.;
      names.push_back(s->name);
   }
   // Pan there by dragging from an empty corner.
   int iw = 0, ih = 0;
   window_dimWidget(mapedit_window(), "cstSysEdit", &iw, &ih);
   SDL_Event e{};
   e.type = SDL_MOUSEBUTTONDOWN;
   e.button.button = SDL_BUTTON_LEFT;
   // The button goes down at the widget's corner, where no system is expected, so the following
   // motion pans the view.
   EXPECT_EQ(mapedit_mouse(mapedit_window(), &e, 1., 1., iw, ih, 0., 0., nullptr), 0);
   e.type = SDL_MOUSEMOTION;
   double z = mapedit_getZoom();
   // The drag offsets are the target position scaled by the current zoom, with x negated and y
   // not.
   mapedit_mouse(mapedit_window(), &e, 1., 1., iw, ih, -100000. * z, 100000. * z, nullptr);
   e.type = SDL_MOUSEBUTTONUP;
   mapedit_mouse(mapedit_window(), &e, 1., 1., iw, ih, 0., 0., nullptr);
   for (int i = 0; i < 100; i++)
      click(names[(size_t)i].c_str());
   ASSERT_EQ(mapedit_selectedCount(), 100);
   std::string before = text("txtSelected");
   // The 101st click is refused. The count and the selection text stay the same, but the system
   // still becomes the last clicked.
   click(names[100].c_str());
   EXPECT_EQ(mapedit_selectedCount(), 100);
   EXPECT_EQ(mapedit_lastClicked(), system_get(names[100].c_str()));
   EXPECT_EQ(text("txtSelected"), before);
   EXPECT_EQ(text("txtCurrentNumSystems"), "100");
}

} // namespace
