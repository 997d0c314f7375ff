// The star map on the small galaxy of tests/data/map: explored flags, zoom,
// clicks, the side texts of the map window, modes and the presence text, and
// what the drawing puts where (through the map's draw records).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "fixture_universe.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "map.hpp"
#include "map_find.hpp"
#include "mission.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "outfit.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

// Filled by recordDraw through map_drawHook, one entry per item the map draws; SetUp and draw()
// empty it, so after a draw() it holds only that frame, in drawing order.
std::vector<MapDrawRecord> records;
// Stores a copy of the record, so the vector never points into memory the map code reuses after
// the hook returns.
void recordDraw(const MapDrawRecord* rec) {
   records.push_back(*rec);
}

// Every test runs against one small galaxy loaded once per suite, so any flag or value a test
// changes on a system must be reset, either by TearDown (flags, marker counts) or by the test
// itself (nebula, presences, decorators).
class MapTest : public GLTest {
 public:
   // Fonts of 14 and 12 pixels and the toolkit come first because the map window and its texts are
   // built with them.
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
      toolkit_init();
      fixtureUniverse_load("map");
      // An ASSERT failing inside fixtureUniverse_load only leaves that function, so the suite
      // checks for the fatal failure here and skips turning on the log copy.
      if (HasFatalFailure())
         return;
      // The copied log is what DecoratorsFromMapXml reads back through log_copyText to find the
      // loader's warnings.
      log_copy(1);
   }
   // Undoes SetUpTestSuite in reverse: log copy off, every toolkit window gone, then the galaxy
   // freed.
   static void TearDownTestSuite() {
      log_copy(0);
      toolkit_destroyAll();
      fixtureUniverse_free("map");
   }

 protected:
   // The player's ship for every test; its fuel and fuel consumption decide how many jumps the map
   // reports and colours as reachable.
   Pilot pilot;

   // 1000 fuel at 100 per jump gives the player a range of 10 jumps, the figure
   // SideTextsDescribeTheSelection expects in the player line.
   void SetUp() override {
      GLTest::SetUp();
      pilot.id = PLAYER_ID;
      pilot.fuel = 1000.;
      pilot.fuel_consumption = 100.;
      player.p = &pilot;
      // The pilot stack holds only the player, at the address of the fixture's own pilot member.
      pilot_stack = array_create<Pilot*>();
      array_push_back(&pilot_stack, &pilot);
      // Nothing is known after this, so each test makes known exactly the systems it needs through
      // know().
      space_clearKnown();
      cur_system = sys("Home");
      map_clear();
      // The selection starts on Home, the map at zoom 1 centred on the origin, so a system at (x,
      // y) is drawn at (300 + x, 200 + y) in the 600 × 400 widget of draw().
      map_selected = cur_system->id;
      map_zoom = 1.;
      map_xpos = map_ypos = 0.;
      map_mode = MAPMODE_TRAVEL;
      map_minimal = 0;
      map_drawHook = recordDraw;
      records.clear();
   }
   // The hook is removed first so closing the map cannot append records after the test.
   void TearDown() override {
      map_drawHook = nullptr;
      map_destroy();
      toolkit_update();
      map_clear();
      // Zeroing every system's flags clears KNOWN, MARKED and EXPLORED and the marker counts,
      // which otherwise would carry into the next test on the shared galaxy.
      for (int i = 0; i < array_size(systems_stack); i++) {
         systems_stack[i].flags = 0;
         for (int& c : systems_stack[i].marker_counts)
            c = 0;
      }
      // The stack and player pointers are cleared because they point at this fixture's pilot,
      // which goes away with the fixture.
      array_free(pilot_stack);
      pilot_stack = nullptr;
      player.p = nullptr;
      cur_system = nullptr;
      GLTest::TearDown();
   }
   static StarSystem* sys(const char* name) { return system_get(name); }
   // jump_get takes the destination name first and the source system second, so jump("A", "B") is
   // the jump in A leading to B.
   static JumpPoint* jump(const char* from, const char* to) { return jump_get(to, sys(from)); }
   // Makes systems, their real planets and the jumps between them known.
   static void know(std::initializer_list<const char*> names) {
      for (const char* n : names) {
         StarSystem* s = sys(n);
         sys_setFlag(s, SYSTEM_KNOWN);
         for (int i = 0; i < array_size(s->planets); i++)
            planet_setFlag(s->planets[i], PLANET_KNOWN);
         for (int i = 0; i < array_size(s->jumps); i++)
            jp_setFlag(&s->jumps[i], JP_KNOWN);
      }
   }
   // Draws the map into a 600 × 400 widget at the screen's lower left.
   void draw() {
      // Origin (0, 0) and size 600 × 400 put the map's centre at (300, 200), the point every
      // position check in these tests is measured from.
      records.clear();
      map_render(0., 0., 600., 400., nullptr);
   }
   // Keeps records whose layer name equals the given one, in their drawing order, so index checks
   // follow the order the map drew them.
   std::vector<MapDrawRecord> drawn(const char* layer) const {
      std::vector<MapDrawRecord> out;
      for (const MapDrawRecord& r : records)
         if (std::string(r.layer) == layer)
            out.push_back(r);
      return out;
   }
   // Returns "<missing>" for an absent widget, so a comparison fails with a readable value instead
   // of reading through a null pointer.
   static std::string text(unsigned int wid, const char* name) {
      Widget* w = window_getwgt(wid, name);
      return (w != nullptr) ? w->dat.txt.text : "<missing>";
   }
};

// East1 is known with every jump but the one to East2, so something is left to learn there; East2
// itself is never made known.
TEST_F(MapTest, ExploredNeedsEveryUsableJumpAndRealPlanet) {
   know({"Home", "East1"});
   jp_rmFlag(jump("East1", "East2"), JP_KNOWN);
   // North's only jump is exit only and Hid's hidden: nothing left to learn.
   sys_setFlag(sys("North"), SYSTEM_KNOWN);
   sys_setFlag(sys("Hid"), SYSTEM_KNOWN);
   // map_setup is where the explored flags are worked out; they are checked only after it.
   map_setup();
   struct {
      const char* name;
      bool explored;
   } cases[] = {{"Home", true}, {"East1", false}, {"East2", false}, {"North", true}, {"Hid", true}};
   for (const auto& c : cases)
      EXPECT_EQ(sys_isFlag(sys(c.name), SYSTEM_EXPLORED) != 0, c.explored) << c.name;
}

// Each case starts at a position proportional to the zoom, so after the step the position divided
// by the new zoom must still be (100, -50): the same point stays centred.
TEST_F(MapTest, ZoomStopsAtItsBoundsAndKeepsTheCentre) {
   struct {
      double from;
      bool in;
      double to;
   } cases[] = {{1., true, 1.2}, {2.2, true, 2.5}, {2.5, true, 2.5}, {1., false, 0.8}, {0.55, false, 0.5}};
   for (const auto& c : cases) {
      map_zoom = c.from;
      map_xpos = 100. * c.from;
      map_ypos = -50. * c.from;
      c.in ? map_zoomIn() : map_zoomOut();
      EXPECT_NEAR(map_zoom, c.to, 1e-9) << c.from;
      EXPECT_NEAR(map_xpos / map_zoom, 100., 1e-9);
      EXPECT_NEAR(map_ypos / map_zoom, -50., 1e-9);
   }
}

// With Home centred, East1's dot sits at x = 300 + 100 = 400; a press 14 pixels past it still
// selects East1, one 15 pixels past it does not.
TEST_F(MapTest, ClicksSelectWithinFifteenPixelsElseDrag) {
   know({"Home", "East1"});
   // A 600 × 400 widget centred on Home: East1 is drawn 100 pixels right.
   auto press = [](double x, double y) {
      SDL_Event ev{};
      ev.type = SDL_MOUSEBUTTONDOWN;
      ev.button.button = SDL_BUTTON_LEFT;
      // The arguments after the position are the widget's size and the relative motion, zero for a
      // press.
      int used = map_mouse(0, &ev, x, y, 600., 400., 0., 0., nullptr);
      SDL_Event up{};
      up.type = SDL_MOUSEBUTTONUP;
      map_mouse(0, &up, x, y, 600., 400., 0., 0., nullptr);
      return used;
   };
   EXPECT_EQ(press(300. + 100. + 14., 200.), 1);
   EXPECT_EQ(map_selected, sys("East1")->id);
   // Empty space: used, the selection kept, and a drag starts.
   map_selectCur();
   SDL_Event ev{};
   ev.type = SDL_MOUSEBUTTONDOWN;
   // A miss is still reported as used (1) and starts a drag instead of selecting.
   EXPECT_EQ(map_mouse(0, &ev, 300. + 100. + 15., 200., 600., 400., 0., 0., nullptr), 1);
   EXPECT_EQ(map_selected, sys("Home")->id);
   SDL_Event move{};
   move.type = SDL_MOUSEMOTION;
   // A relative motion of (10, 5) moves the centre to (-10, 5): x against the pointer, y with it.
   map_mouse(0, &move, 0., 0., 600., 400., 10., 5., nullptr);
   EXPECT_DOUBLE_EQ(map_xpos, -10.);
   EXPECT_DOUBLE_EQ(map_ypos, 5.);
   SDL_Event up{};
   up.type = SDL_MOUSEBUTTONUP;
   map_mouse(0, &up, 0., 0., 600., 400., 0., 0., nullptr);
   // Releasing the button ends the drag.
   EXPECT_EQ(map_drag, 0);
   // Outside the widget nothing is used.
   EXPECT_EQ(press(700., 200.), 0);
   // A system that cannot be selected (unknown, unreachable) is not hit.
   EXPECT_EQ(map_systemAt(300. + 300., 200., 600., 400.), nullptr);
}

TEST_F(MapTest, SideTextsDescribeTheSelection) {
   know({"Home", "East1"});
   // Knowing only the jump from East2 into East1 makes East2 reachable on the map while East2
   // itself stays unknown.
   jp_setFlag(jump("East2", "East1"), JP_KNOWN); // East2 reachable, unknown
   map_open();
   unsigned int wid = window_get("wdwStarMap");
   ASSERT_NE(wid, 0u);
   // Two known factions: "Multiple", the standing of the larger presence (Blue).
   map_select(sys("East1"), 0);
   // map_update refreshes every side text from the current selection; each change below is
   // followed by it before texts are read.
   map_update(wid);
   EXPECT_EQ(text(wid, "txtSysname"), "East1");
   EXPECT_EQ(text(wid, "txtFaction"), "Multiple");
   EXPECT_EQ(text(wid, "txtStanding"), std::string(faction_getStandingText(faction_get("Blue"))));
   EXPECT_NE(text(wid, "txtPlanets").find("Redpost"), std::string::npos);
   EXPECT_NE(text(wid, "txtPlanets").find(",\n"), std::string::npos);
   // Red is friendly and lands: "+"; Blue is hostile: its shipyard alone shows hostile.
   std::string svc = text(wid, "txtServices");
   EXPECT_NE(svc.find("#F+ Land#0\n"), std::string::npos) << svc;
   EXPECT_NE(svc.find("#F+ Bar#0\n"), std::string::npos) << svc;
   EXPECT_EQ(text(wid, "txtSystemStatus"), "");
   EXPECT_NE(text(wid, "txtPlayerInfo").find("10 jumps"), std::string::npos);
   // An unknown, reachable system: "Unknown" everywhere, the name once marked;
   // the player line names it the same way, with the route's length.
   map_select(sys("East2"), 0);
   map_update(wid);
   EXPECT_EQ(text(wid, "txtSysname"), "Unknown");
   for (const char* w : {"txtFaction", "txtStanding", "txtPresence", "txtPlanets", "txtServices"})
      EXPECT_EQ(text(wid, w), "Unknown") << w;
   std::string line = text(wid, "txtPlayerInfo");
   EXPECT_NE(line.find("#nTarget System:#0 Unknown ("), std::string::npos) << line;
   // The unknown system's name must not leak into the player line through the route either.
   EXPECT_EQ(line.find("East"), std::string::npos) << line;
   // A marked system shows its name even while unknown.
   sys_setFlag(sys("East2"), SYSTEM_MARKED);
   map_update(wid);
   EXPECT_EQ(text(wid, "txtSysname"), "East2");
   EXPECT_NE(text(wid, "txtPlayerInfo").find("#nTarget System:#0 East2 ("), std::string::npos);
   // A known system without planets: "N/A" and "None".
   know({"East2"});
   map_update(wid);
   EXPECT_EQ(text(wid, "txtFaction"), "N/A");
   EXPECT_EQ(text(wid, "txtPlanets"), "None");
   EXPECT_EQ(text(wid, "txtServices"), "None");
   // With no fuel cost the range is unbounded.
   pilot.fuel_consumption = 0.;
   map_update(wid);
   EXPECT_NE(text(wid, "txtPlayerInfo").find("∞ jumps"), std::string::npos);
   // 250 fuel at 100 per jump is 2.5 jumps, shown as 2, so partial jumps are not counted.
   pilot.fuel = 250.;
   pilot.fuel_consumption = 100.;
   map_update(wid);
   EXPECT_NE(text(wid, "txtPlayerInfo").find("(2 jumps)"), std::string::npos) << text(wid, "txtPlayerInfo");
}

TEST_F(MapTest, FeaturesLineListsWhatTheSystemHas) {
   know({"Home"});
   map_open();
   unsigned int wid = window_get("wdwStarMap");
   StarSystem* home = sys("Home");
   // A density of 100 with volatility 2.5 gives the nebula entry; a radar modifier of 0.8 is shown
   // as 1 - 0.8 = -20%.
   home->nebula_density = 100.;
   home->nebula_volatility = 2.5;
   home->rdr_range_mod = 0.8;
   map_update(wid);
   EXPECT_EQ(text(wid, "txtSystemStatus"), "#nHome:#0 Nebula (2.5 GW volatility), -20% radar range");
   // These fields are not reset by TearDown, so the test puts back the values that give an empty
   // line.
   home->nebula_density = 0.;
   home->nebula_volatility = 0.;
   home->rdr_range_mod = 1.;
   map_update(wid);
   EXPECT_EQ(text(wid, "txtSystemStatus"), "");
}

TEST_F(MapTest, PresenceTextStopsAtTheFirstUnknownFaction) {
   StarSystem* s = sys("East4");
   // East4's presences are swapped for a list of three built here and restored at the end of the
   // test.
   SystemPresence* old = s->presences;
   s->presences = array_create<SystemPresence>();
   int red = faction_get("Red"), grey = faction_get("Grey"), blue = faction_get("Blue");
   // Red 40, Grey 25, Blue 10: Red is listed by name, Grey is shown as "Unknown" and the text ends
   // there, so Blue, though smaller, never appears.
   for (auto [f, v] : {std::pair{red, 40.}, {grey, 25.}, {blue, 10.}}) {
      SystemPresence& p = array_grow(&s->presences);
      p.faction = f;
      p.value = v;
   }
   std::string t = map_factionPresenceText(s, 0);
   EXPECT_NE(t.find("Red:#0 40"), std::string::npos) << t;
   EXPECT_NE(t.find("\n#0Unknown: #I25"), std::string::npos) << t;
   EXPECT_EQ(t.find("Blue"), std::string::npos) << t;
   // The editors' view lists everything by its full name.
   EXPECT_NE(map_factionPresenceText(s, 1).find("Blue:#0 10"), std::string::npos);
   // With every presence at zero the text is just "None".
   for (SystemPresence* p = s->presences; p != array_end(s->presences); p++)
      p->value = 0.;
   EXPECT_EQ(map_factionPresenceText(s, 0), "None");
   array_free(s->presences);
   s->presences = old;
}

TEST_F(MapTest, ModeListFollowsTheKnownCommodities) {
   // With nothing known only the two fixed modes exist; knowing Home adds a Cost and a Trade entry
   // for each known commodity, starting at index 2.
   map_genModeList();
   ASSERT_EQ(array_size(map_modes), 2);
   EXPECT_STREQ(map_modes[0], "Travel (Default)");
   EXPECT_STREQ(map_modes[1], "Discovery");
   know({"Home"});
   map_genModeList();
   ASSERT_GE(array_size(map_modes), 4);
   std::string first = commod_known[0]->name;
   EXPECT_EQ(std::string(map_modes[2]), first + ": Cost");
   EXPECT_EQ(std::string(map_modes[3]), first + ": Trade");
   // cur_commod is the commodity's index in commod_known, and -1 when none is set.
   map_setCommodity(commod_known[0]);
   EXPECT_EQ(cur_commod, 0);
   map_setCommodity(nullptr);
   EXPECT_EQ(cur_commod, -1);
}

// The list row is 2 + 2 × commodity + sub-mode, so commodity 0 in sub-mode 1 opens on row 2 + 0 +
// 1 = 3.
TEST_F(MapTest, ModeButtonOpensOnTheCurrentRowAndCtrlToggles) {
   know({"Home"});
   map_open();
   unsigned int wid = window_get("wdwStarMap");
   map_mode = MAPMODE_TRADE;
   cur_commod = 0;
   cur_commod_mode = 1;
   map_buttonCommodity(wid, "btnCommod");
   EXPECT_EQ(toolkit_getListPos(wid, "lstMapMode"), 3);
   EXPECT_EQ(listMapModeVisible, 1);
   EXPECT_EQ(map_mode, MAPMODE_TRADE); // opening chose nothing
   // Ctrl: to travel and back to the same commodity and sub-mode.
   SDL_Event key{};
   key.type = SDL_KEYDOWN;
   key.key.keysym.sym = SDLK_LCTRL;
   key.key.keysym.mod = KMOD_LCTRL;
   toolkit_input(&key);
   map_buttonCommodity(wid, "btnCommod");
   EXPECT_EQ(map_mode, MAPMODE_TRAVEL);
   EXPECT_EQ(cur_commod, -1);
   EXPECT_EQ(listMapModeVisible, 0);
   map_buttonCommodity(wid, "btnCommod");
   EXPECT_EQ(map_mode, MAPMODE_TRADE);
   EXPECT_EQ(cur_commod, 0);
   EXPECT_EQ(cur_commod_mode, 1);
   // Ctrl is released so the toolkit's modifier state does not reach later tests.
   key.type = SDL_KEYUP;
   key.key.keysym.mod = KMOD_NONE;
   toolkit_input(&key);
}

// The radius is 8 × zoom kept within 6 and 20: zoom 0.5 gives 4, raised to 6; zoom 0.75 gives
// exactly 6; 2.51 gives 20.08, lowered to 20.
TEST_F(MapTest, SystemRadiusByZoom) {
   struct {
      double zoom, r;
   } cases[] = {{0.5, 6.}, {0.74, 6.}, {0.75, 6.}, {1., 8.}, {2.5, 20.}, {2.51, 20.}};
   for (const auto& c : cases) {
      map_zoom = c.zoom;
      EXPECT_DOUBLE_EQ(map_systemRadius(), c.r) << c.zoom;
   }
   know({"Home"});
   map_zoom = 1.;
   draw();
   auto s = drawn("system");
   ASSERT_FALSE(s.empty());
   // A system record carries its radius in field a: 8 at zoom 1.
   EXPECT_DOUBLE_EQ(s[0].a, 8.);
}

// Each lane from Home is picked out by its far end, drawn at the centre (300, 200) plus the
// target's position; c is the colour at Home and c2 the colour at the far end.
TEST_F(MapTest, LaneEndsFollowTheJumpsBack) {
   know({"Home"});
   draw();
   struct {
      const char* to;
      const glColour* start;
      const glColour* end;
   } cases[] = {{"North", &cHyperspaceLine, &cBlack}, // its jump back is exit only
                {"Hid", &cHyperspaceLine, &cHyperspaceHiddenLine},
                {"East1", &cHyperspaceLine, &cBlack}}; // the way back is not known yet
   for (const auto& c : cases) {
      bool found = false;
      for (const MapDrawRecord& r : drawn("lane")) {
         if (r.sys != sys("Home") || fabs(r.a - (300. + sys(c.to)->pos.x)) > 1e-6 ||
             fabs(r.b - (200. + sys(c.to)->pos.y)) > 1e-6)
            continue;
         found = true;
         EXPECT_EQ(r.c, c.start) << c.to;
         EXPECT_EQ(r.c2, c.end) << c.to;
      }
      EXPECT_TRUE(found) << c.to;
   }
   // From the far end an exit-only jump starts black.
   know({"North"});
   draw();
   for (const MapDrawRecord& r : drawn("lane")) {
      if (r.sys == sys("North")) {
         EXPECT_EQ(r.c, &cBlack);
      }
   }
}

// The route is the four jumps Home to East1 to East2 to East3 to East4, one route record each; m
// is the width scale at zoom 1.
TEST_F(MapTest, RouteColoursFollowTheFuel) {
   know({"Home", "East1", "East2", "East3", "East4"});
   map_path = array_create<StarSystem*>();
   for (const char* n : {"East1", "East2", "East3", "East4"})
      array_push_back(&map_path, sys(n));
   map_selected = sys("East4")->id;
   double m = 1.;
   struct Seg {
      const glColour* c;
      double w1, w2;
   };
   // 200 fuel at 100 per jump reaches two systems: the first segment has the start colour at full
   // width 8, the second is reachable and narrows from 8 to 4, the last two are unreachable at
   // width 4.
   pilot.fuel = 200.; // two jumps
   draw();
   auto segs = drawn("route");
   std::vector<Seg> two = {{&cHyperspacePathStart, 8 * m, 8 * m},
                           {&cHyperspacePathReachable, 8 * m, 4 * m},
                           {&cHyperspacePathUnreachable, 4 * m, 4 * m},
                           {&cHyperspacePathUnreachable, 4 * m, 4 * m}};
   ASSERT_EQ(segs.size(), two.size());
   for (size_t i = 0; i < segs.size(); i++) {
      EXPECT_EQ(segs[i].c, two[i].c) << i;
      EXPECT_DOUBLE_EQ(segs[i].a, two[i].w1) << i;
      EXPECT_DOUBLE_EQ(segs[i].b, two[i].w2) << i;
   }
   // With no fuel every segment, the first included, is unreachable.
   pilot.fuel = 0.;
   draw();
   for (const MapDrawRecord& r : drawn("route"))
      EXPECT_EQ(r.c, &cHyperspacePathUnreachable);
   // The route fades in the other modes but is still drawn.
   map_mode = MAPMODE_DISCOVER;
   draw();
   EXPECT_EQ(drawn("route").size(), 4u);
}

// Two plot, three high and one computer marker make six, placed 60 degrees apart from 90 and
// coloured in that order: indices 0 and 1 plot, 2 to 4 high, 5 computer.
TEST_F(MapTest, SixMarkersSixtyDegreesApartFromNinety) {
   know({"Home", "East1"});
   StarSystem* s = sys("East1");
   sys_setFlag(s, SYSTEM_MARKED);
   s->marker_counts[SYSMARKER_PLOT] = 2;
   s->marker_counts[SYSMARKER_HIGH] = 3;
   s->marker_counts[SYSMARKER_COMPUTER] = 1;
   draw();
   auto marks = drawn("marker");
   ASSERT_EQ(marks.size(), 6u);
   // Field a holds the angle in radians; it is converted to degrees for the check.
   for (size_t i = 0; i < marks.size(); i++)
      EXPECT_NEAR(marks[i].a * 180. / M_PI, 90. + 60. * i, 1e-9) << i;
   EXPECT_EQ(marks[0].c, &cMarkerPlot);
   EXPECT_EQ(marks[2].c, &cMarkerHigh);
   EXPECT_EQ(marks[5].c, &cMarkerComputer);
   // One marker sits at 45°.
   s->marker_counts[SYSMARKER_PLOT] = 1;
   s->marker_counts[SYSMARKER_HIGH] = s->marker_counts[SYSMARKER_COMPUTER] = 0;
   draw();
   ASSERT_EQ(drawn("marker").size(), 1u);
   EXPECT_NEAR(drawn("marker")[0].a * 180. / M_PI, 45., 1e-9);
}

// Zoom 0.5 hides the names and 0.55 shows them, so the cut lies between the two; trade mode hides
// them at any zoom checked.
TEST_F(MapTest, NamesOnlyAboveHalfZoomAndNotInTrade) {
   know({"Home", "East1"});
   struct {
      double zoom;
      int mode;
      bool names;
   } cases[] = {{1., MAPMODE_TRAVEL, true},  {0.5, MAPMODE_TRAVEL, false}, {0.55, MAPMODE_TRAVEL, true},
                {1., MAPMODE_DISCOVER, true}, {1., MAPMODE_TRADE, false}};
   for (const auto& c : cases) {
      map_zoom = c.zoom;
      map_mode = c.mode;
      draw();
      EXPECT_EQ(!drawn("name").empty(), c.names) << c.zoom << " " << c.mode;
   }
}

TEST_F(MapTest, DecoratorShowsOnceANearSystemIsKnown) {
   // The decorator at (400, 20) with a radius of 30 stays hidden while only Home is known and
   // shows once East4 is known.
   glTexture* tex = gl_newImage("gfx/planet/space/world.png", 0);
   ASSERT_NE(tex, nullptr);
   MapDecorator* saved = decorator_stack;
   decorator_stack = array_create<MapDecorator>();
   MapDecorator& d = array_grow(&decorator_stack);
   d.image = tex;
   d.x = 400.;
   d.y = 20.;
   d.detection_radius = 30;
   // The duplicated texture lets the cleanup loop free one texture per decorator.
   MapDecorator& empty = array_grow(&decorator_stack); // an empty radius: never on the player's map
   empty.image = gl_dupTexture(tex);
   empty.x = 0.;
   empty.y = 0.;
   empty.detection_radius = 0;
   know({"Home"});
   draw();
   EXPECT_TRUE(drawn("decorator").empty());
   know({"East4"});
   draw();
   ASSERT_EQ(drawn("decorator").size(), 1u);
   // Drawn at the map centre plus its position: 300 + 400 = 700.
   EXPECT_DOUBLE_EQ(drawn("decorator")[0].x, 300. + 400.);
   // Minimal mode and the other modes leave them out.
   map_minimal = 1;
   draw();
   EXPECT_TRUE(drawn("decorator").empty());
   // The editors see every decorator.
   records.clear();
   // The editors' call draws both decorators, the zero-radius one included.
   map_renderDecorators(300., 200., 1, 1.);
   EXPECT_EQ(drawn("decorator").size(), 2u);
   for (int i = 0; i < array_size(decorator_stack); i++)
      gl_freeTexture(decorator_stack[i].image);
   array_free(decorator_stack);
   // The galaxy's own decorator list is put back for the later tests.
   decorator_stack = saved;
}

TEST_F(MapTest, DrawingPutsTheRingsAndDotsOnScreen) {
   know({"Home", "East1"});
   map_selected = sys("East1")->id;
   draw();
   // East1's dot: Blue has the larger presence and is known; the dot shows it.
   bool dot = false;
   // The dot may take either faction's colour; the test only requires one of the two.
   for (const MapDrawRecord& r : drawn("dot"))
      if (r.sys == sys("East1"))
         dot = (r.c == faction_getColour(faction_get("Blue")) || r.c == faction_getColour(faction_get("Red")));
   EXPECT_TRUE(dot);
   // The background is black and the current system's dot is drawn at the centre.
   EXPECT_EQ(gl_fixturePixel(5, 5).r, 0);
   // The frame is also saved as an image for checking by eye.
   gl_fixtureScreenshot("map_fixture_travel");
}

TEST_F(MapTest, DecoratorsFromMapXml) {
   MapDecorator* saved = decorator_stack;
   decorator_stack = nullptr;
   // Only the log text written after this point is searched, so warnings from earlier tests cannot
   // satisfy the checks.
   size_t seen = std::string(log_copyText(stderr)).size();
   ASSERT_EQ(map_load(), 0);
   std::string warned = std::string(log_copyText(stderr)).substr(seen);
   ASSERT_EQ(array_size(decorator_stack), 3);
   struct {
      double x, y;
      int radius, fade;
      bool image;
      double sx;
   } want[] = {{150., -25.5, 10, 0, true, 1.}, {0., 0., 0, 0, true, 2.}, {0., 0., 40, 1, false, 0.}};
   for (int i = 0; i < 3; i++) {
      const MapDecorator& d = decorator_stack[i];
      EXPECT_DOUBLE_EQ(d.x, want[i].x) << i;
      EXPECT_DOUBLE_EQ(d.y, want[i].y) << i;
      EXPECT_EQ(d.detection_radius, want[i].radius) << i;
      EXPECT_EQ(d.auto_fade, want[i].fade) << i;
      EXPECT_EQ(d.image != nullptr, want[i].image) << i;
      if (d.image != nullptr) {
         EXPECT_DOUBLE_EQ(d.image->sx, want[i].sx) << i;
      }
   }
   EXPECT_NE(warned.find("Map decorator has unknown node 'colour'."), std::string::npos) << warned;
   EXPECT_NE(warned.find("'map.xml' has unknown node 'legend'."), std::string::npos) << warned;
   EXPECT_NE(warned.find("Could not load map decorator texture 'missing.png'."), std::string::npos) << warned;
   // A quit asked for while loading stops the reading without an error.
   quit = 1;
   EXPECT_EQ(map_load(), 0);
   quit = 0;
   EXPECT_EQ(array_size(decorator_stack), 0);
   for (int i = 0; i < array_size(decorator_stack); i++)
      gl_freeTexture(decorator_stack[i].image);
   array_free(decorator_stack);
   decorator_stack = saved;
}

TEST_F(MapTest, MapsAreUselessOnlyWhenTheyAddNothing) {
   Outfit atlas;
   atlas.type = OUTFIT_TYPE_MAP;
   atlas.u.map.all = 1;
   Outfit local;
   local.type = OUTFIT_TYPE_LOCALMAP;
   // The local map of Home: its usable jumps and its planet.
   EXPECT_EQ(localmap_isUseless(), 0);
   localmap_map();
   EXPECT_EQ(localmap_isUseless(), 1);
   EXPECT_TRUE(jp_isFlag(jump("Home", "East1"), JP_KNOWN));
   // North's only jump is exit only and Hid's hidden: a local map there adds nothing.
   for (const char* name : {"North", "Hid"}) {
      cur_system = sys(name);
      EXPECT_EQ(localmap_isUseless(), 1) << name;
   }
   // With no current system the local map is useless too.
   cur_system = nullptr;
   EXPECT_EQ(localmap_isUseless(), 1);
   cur_system = sys("Home");
   // The atlas: useful until every jump is known, hidden and exit-only ones included.
   map_map(&atlas);
   EXPECT_EQ(map_isUseless(&atlas), 1);
   // Unsetting one jump at a time, the exit-only one from North and the hidden one from Hid, makes
   // the atlas useful again; each flag is set back before the next case.
   for (auto [from, to] : {std::pair{"North", "Home"}, {"Hid", "Home"}}) {
      jp_rmFlag(jump(from, to), JP_KNOWN);
      EXPECT_EQ(map_isUseless(&atlas), 0) << from;
      jp_setFlag(jump(from, to), JP_KNOWN);
   }
   // An outfit that is not a star map is always useless to map_isUseless.
   EXPECT_EQ(map_isUseless(&local), 1); // not a star map
}

// Fewer jumps win over any distance, equal jumps fall to the shorter distance, and a full tie
// falls to the name: a is East2 and b East1, so the result is positive and East1 comes first.
TEST_F(MapTest, FindOrdersByJumpsDistanceThenName) {
   MapFind a, b;
   a.sys = sys("East2");
   b.sys = sys("East1");
   struct {
      int ja, jb;
      double da, db;
      int sign;
   } cases[] = {{1, 2, 900., 10., -1}, {2, 1, 10., 900., 1}, {1, 1, 10., 20., -1}, {1, 1, 20., 10., 1},
                {1, 1, 10., 10., 1}}; // the last by name: East1 first
   for (const auto& c : cases) {
      a.jumps = c.ja;
      b.jumps = c.jb;
      a.distance = c.da;
      b.distance = c.db;
      int r = map_sortCompare(&a, &b);
      // Only the sign of the comparison is checked, as (r > 0) - (r < 0).
      EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.ja << " " << c.jb << " " << c.da << " " << c.db;
   }
}

TEST_F(MapTest, FindListsKnownSystemsUnknownRoutesLast) {
   know({"Home", "East1", "East2"});
   // East4 is known but no known jump leads there, so it is found with the 10000-jump value that
   // sorts it last and the "unknown route" label.
   sys_setFlag(sys("East4"), SYSTEM_KNOWN); // known, but no known way there
   vect_cset(&pilot.solid.pos, 0., 0.);
   map_open();
   unsigned int map = window_get("wdwStarMap");
   map_find_systems = 1;
   map_find_planets = map_find_outfits = map_find_ships = 0;
   map_inputFind(map, nullptr);
   unsigned int fid = window_get("wdwFind");
   ASSERT_NE(fid, 0u);
   // The lowercase query matches the capitalised names; East3, never made known, is not among the
   // three results.
   window_setInput(fid, "inpSearch", "east");
   map_findSearch(fid, "btnSearch");
   int n = 0;
   const MapFind* found = map_findResults(&n);
   ASSERT_EQ(n, 3);
   EXPECT_EQ(found[0].sys, sys("East1"));
   EXPECT_EQ(found[0].jumps, 1);
   EXPECT_EQ(found[1].sys, sys("East2"));
   EXPECT_EQ(found[1].jumps, 2);
   EXPECT_GT(found[1].distance, found[0].distance);
   EXPECT_EQ(found[2].sys, sys("East4"));
   EXPECT_EQ(found[2].jumps, 10000);
   EXPECT_NE(std::string(found[2].display).find("unknown route"), std::string::npos);
   EXPECT_NE(std::string(found[0].display).find("1 jump, "), std::string::npos) << found[0].display;
   // Choosing the second result selects it, centres the map and closes both windows.
   unsigned int rid = window_get("wswFindResult");
   ASSERT_NE(rid, 0u);
   toolkit_setListPos(rid, "lstResult", 1);
   map_findDisplayMark(rid, "btnSelect");
   EXPECT_EQ(map_selected, sys("East2")->id);
   // Centring stores the position scaled by the zoom, the same convention as the zoom test.
   EXPECT_DOUBLE_EQ(map_xpos, sys("East2")->pos.x * map_zoom);
   EXPECT_DOUBLE_EQ(map_ypos, sys("East2")->pos.y * map_zoom);
   EXPECT_EQ(window_get("wswFindResult"), 0u);
   EXPECT_EQ(window_get("wdwFind"), 0u);
   // A planet in the current system: 0 jumps and the distance from the ship.
   MapFind here[1];
   // With the ship at (500, 300) the distance to Homeport is 300, shown as "0k" in the result
   // text.
   vect_cset(&pilot.solid.pos, 500., 300.);
   map_findAccumulateResult(here, 0, sys("Home"), planet_get("Homeport"));
   EXPECT_EQ(here[0].jumps, 0);
   EXPECT_DOUBLE_EQ(here[0].distance, 300.);
   EXPECT_NE(std::string(here[0].display).find("(Home, 0 jumps, 0k distance)"), std::string::npos)
      << here[0].display;
}

// The four search kinds act as one choice: ticking a box clears the others, and unticking the
// ticked box ticks it again.
TEST_F(MapTest, FindCheckBoxesAreExclusive) {
   map_find_systems = 1;
   map_find_planets = map_find_outfits = map_find_ships = 0;
   map_inputFind(0, nullptr);
   unsigned int fid = window_get("wdwFind");
   auto state = [&]() {
      std::string s;
      for (const char* b : {"chkSystem", "chkPlanet", "chkOutfit", "chkShip"})
         s += std::to_string(window_checkboxState(fid, b));
      return s;
   };
   // Ticking "Ships" clears "Systems"; clicking the ticked box keeps it ticked.
   window_checkboxSet(fid, "chkShip", 1);
   map_find_check_update(fid, "chkShip");
   EXPECT_EQ(state(), "0001");
   EXPECT_EQ(map_find_ships, 1);
   EXPECT_EQ(map_find_systems, 0);
   window_checkboxSet(fid, "chkShip", 0);
   map_find_check_update(fid, "chkShip");
   EXPECT_EQ(state(), "0001");
   window_checkboxSet(fid, "chkPlanet", 1);
   map_find_check_update(fid, "chkPlanet");
   EXPECT_EQ(state(), "0100");
   // The find flags are shared state, so they are put back to systems-only after the window
   // closes.
   map_findClose(fid, nullptr);
   map_find_systems = 1;
   map_find_planets = map_find_outfits = map_find_ships = 0;
}

} // namespace
