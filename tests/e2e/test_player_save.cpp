// The player's saved-game element on dat/ in the real program: a fixture game
// written, read into a cleared player and written again; a new game changed
// through the Lua console, written, read by a fresh process and written again; tables of hand-made
// "player" elements for the reader (legacy and broken times, hostile numbers,
// weapon sets, quantities, duplicates, escorts); the updater script of
// tests/data/player_save and the fallbacks for a lost ship or planet; and the
// pack's own "save_updater.lua" against the pack's ships and outfits.
#include <gtest/gtest.h>

#include <physfs.h>
#include <SDL2/SDL.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include "array.hpp"
#include "commodity.hpp"
#include "event.hpp"
#include "gui.hpp"
#include "harness.hpp"
#include "land.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "proc.hpp"
#include "quiet_systems.hpp"
#include "toolkit.hpp"
#include "scratch.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "start.hpp"
#include "vdata.hpp"
#include "vlua.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

int64_t clock_now = 1000;
int64_t testClock(void) {
   return clock_now;
}

// The player element and its siblings inside a document of the test's own.
std::string writePlayer(int* result = nullptr) {
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterSetIndent(w, 1);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST "velk_save");
   int r = player_save(w);
   xmlTextWriterEndDocument(w);
   xmlFreeTextWriter(w);
   std::string s = (const char*)xmlBufferContent(buf);
   xmlBufferFree(buf);
   if (result != nullptr)
      *result = r;
   return s;
}

// What the saved-game loader does around player_load: a cleared player, then
// landing on the returned planet and the GUI.
Planet* loadPlayer(const std::string& xml) {
   xmlDocPtr doc = xmlReadMemory(xml.data(), (int)xml.size(), "save", nullptr, XML_PARSE_NONET);
   EXPECT_NE(doc, nullptr);
   player_cleanup();
   Planet* pnt = player_load(xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
   if (pnt != nullptr) {
      land(pnt, 1);
      gui_load(player_guiChoice());
   }
   return pnt;
}

// The same, into a file.
int writePlayerFile(const std::string& path) {
   std::string s = writePlayer();
   std::ofstream f(path, std::ios::binary);
   f << s;
   return f.good() ? 0 : -1;
}
std::string readFile(const std::string& path) {
   std::ifstream f(path, std::ios::binary);
   std::stringstream ss;
   ss << f.rdbuf();
   return ss.str();
}

// The document without its wall-clock fields.
std::string withoutClock(const std::string& s) {
   static const std::regex re("<(last_played|time_played)>[0-9]*</\\1>");
   return std::regex_replace(s, re, "");
}

size_t log_mark = 0;
// Warnings logged since the last call.
std::string freshLog(void) {
   std::string all = harness_stderr();
   std::string fresh = all.substr(std::min(log_mark, all.size()));
   log_mark = all.size();
   return fresh;
}
int count(const std::string& text, const std::string& what) {
   int n = 0;
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      n++;
   return n;
}

// A hand-made saved game: %TIME%, %CREDITS%, %SHIP%, %EXTRA% (more children
// of "player") and %AFTER% (siblings after it) are filled per case.
struct Doc {
   std::string time = "<time><years>400</years><days>3</days><seconds>7</seconds><Remainder>0.5</Remainder></time>";
   std::string credits = "<credits>100</credits>";
   std::string location = "<location>Lumen Hollow</location>";
   std::string ship = "<ship name=\"Reader\" model=\"Dart\"><fuel>100</fuel></ship>";
   std::string extra;
   std::string before;
   std::string after;
   std::string str() const {
      return "<?xml version=\"1.0\"?><velk_save>" + before + "<player name=\"Tester\">" + credits + time +
             location + ship + extra + "</player>" + after + "</velk_save>";
   }
};

const Outfit* out(const char* name) {
   const Outfit* o = outfit_getW(name);
   EXPECT_NE(o, nullptr) << name;
   return o;
}
int owned(const char* name) {
   return player_outfitOwned(out(name));
}

// Puts mission 9, holding the cargo id 77, in the first free slot: the owner
// the saved mission cargo names. None when every slot is taken.
Mission* cargoOwner(void) {
   for (Mission* m : player_missions)
      if (m->data == nullptr) {
         m->data = &mission_stack[0];
         m->id = 9;
         m->cargo = array_create<unsigned int>();
         array_push_back(&m->cargo, 77u);
         return m;
      }
   return nullptr;
}

class PlayerSave : public QuietSuite {
 protected:
   static inline int64_t (*wall_clock)(void) = nullptr;
   static void SetUpTestSuite() {
      quietBegin();
      wall_clock = player_saveClock;
      player_saveClock = testClock;
      // The updater of the tests answers before the pack's own.
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/player_save", nullptr, 0), 0);
      // Definitions the finished lists name, then the pack's own, so that a new
      // game still starts its start mission.
      MissionDef* pack = mission_stack;
      mission_stack = array_create<MissionDef>();
      array_grow(&mission_stack).name = "Courier Run";
      array_grow(&mission_stack).name = "Salvage Claim";
      for (int i = 0; i < array_size(pack); i++) {
         array_push_back(&mission_stack, pack[i]);
         pack[i].factions = nullptr; // the copy owns the list now
      }
      array_free(pack);
      EventDef* epack = event_data;
      event_data = array_create<EventDef>();
      array_grow(&event_data).name = "Harbour Festival";
      array_grow(&event_data).name = "Quiet Signal";
      for (int i = 0; i < array_size(epack); i++)
         array_push_back(&event_data, epack[i]);
      array_free(epack);
      // Loading a game landed at a Driftborn port would run the pack's first-contact
      // event and add it to the finished list these tables count.
      for (int i = 0; i < array_size(event_data); i++)
         if (event_data[i].name == "Driftborn Contact")
            event_data[i].trigger = EVENT_TRIGGER_NULL;
   }
   static void TearDownTestSuite() {
      player_saveClock = wall_clock;
      QuietSuite::TearDownTestSuite();
   }
   void SetUp() override { freshLog(); }
   void TearDown() override {
      for (Mission* m : player_missions)
         mission_cleanup(m);
   }

   // The player element of a document read and written again.
   static std::string reload(const Doc& d) {
      Planet* pnt = loadPlayer(d.str());
      return (pnt != nullptr) ? writePlayer() : "";
   }
};

} // namespace

TEST_F(PlayerSave, FixtureGameRoundTrips) {
   ASSERT_TRUE(harness_newGame("Roundtrip"));
   Pilot* p = player.p;
   ASSERT_NE(p, nullptr);
   land(planet_get("Lumen Hollow"), 0);

   // A stored Kestrel with its launcher loaded, on automatic weapon sets.
   ASSERT_NE(player_newShip(ship_get("Kestrel"), "Spare Wing", 0, 1), nullptr);
   Pilot* k = player_stack[0].p;
   pilot_fillAmmo(k);
   int loaded = 0;
   for (int i = 0; i < array_size(k->outfit_weapon); i++)
      if (k->outfit_weapon[i].outfit != nullptr && outfit_isLauncher(k->outfit_weapon[i].outfit))
         loaded += k->outfit_weapon[i].quantity;
   ASSERT_GT(loaded, 0);
   ASSERT_EQ(k->autoweap, 1);

   // The flown Dart: a gap left in the structure slots, a manual set.
   ASSERT_EQ(pilot_addOutfitRaw(p, out("Layered Hull Plating"), &p->outfit_structure[3]), 0);
   pilot_calcStats(p);
   p->autoweap = 0;
   p->weapon_sets[4].type = WEAPSET_TYPE_CHANGE;
   pilot_weapSetAdd(p, 4, &p->outfit_weapon[1], 1);
   p->active_set = 0;
   p->aim_lines = 0;
   p->fuel = std::floor(p->fuel_max) - 50.;

   // Cargo: ordinary, and mission cargo of a running mission.
   const Commodity* c = commodity_getW("Reactor Salts");
   ASSERT_NE(c, nullptr);
   pilot_cargoAddRaw(p, c, 4, 0);
   pilot_cargoAddRaw(p, c, 2, 77);
   ASSERT_NE(cargoOwner(), nullptr);

   // Inventory, two licences, a persistent bay escort, finished work.
   player_addOutfit(out("Wideband Sensors"), 3);
   player_addOutfit(out("Ordnance License"), 1);
   player_addOutfit(out("Capital Hull License"), 1);
   p->escorts = array_create<Escort>();
   array_push_back(&p->escorts, Escort{"Wisp", ESCORT_TYPE_BAY, 0, 1});
   missions_done = array_create<int>();
   array_push_back(&missions_done, 1);
   events_done = array_create<int>();
   array_push_back(&events_done, 0);
   p->credits = 123456;
   vtime_setR(417, 100, 4321, 250.375);
   player.time_played = 50;
   player.time_since_save = 1000;
   player.date_created = 900;

   clock_now = 1030;
   int r = -1;
   std::string first = writePlayer(&r);
   ASSERT_EQ(r, 0);
   EXPECT_NE(first.find("<time_played>80</time_played>"), std::string::npos);
   EXPECT_NE(first.find("<last_played>1030</last_played>"), std::string::npos);
   EXPECT_NE(first.find("id=\"77\""), std::string::npos);
   const vtime_t t = velk_time;
   const double rem = velk_remainder;

   clock_now = 2000;
   // The landing refuels for free: the saved fuel is read back only where no
   // refuelling happens.
   Planet* home = planet_get("Lumen Hollow");
   ASSERT_NE(home, nullptr);
   const unsigned int home_services = home->services;
   home->services &= ~PLANET_SERVICE_REFUEL;
   Planet* loaded_at = loadPlayer(first);
   home->services = home_services;
   ASSERT_NE(loaded_at, nullptr);
   EXPECT_EQ(velk_time, t);
   EXPECT_DOUBLE_EQ(velk_remainder, rem);
   ASSERT_NE(player.p, nullptr);
   EXPECT_EQ(player.p->credits, 123456);
   EXPECT_EQ(player.name, "Roundtrip");
   ASSERT_EQ(array_size(player_stack), 1);
   EXPECT_EQ(player_stack[0].p->name, "Spare Wing");
   EXPECT_EQ(owned("Wideband Sensors"), 3);
   EXPECT_EQ(array_size(player_licenses), 2);
   ASSERT_EQ(array_size(missions_done), 1);
   EXPECT_EQ(missions_done[0], 1);
   EXPECT_EQ(array_size(player.p->escorts), 1);
   EXPECT_EQ(std::string(cur_system->name), planet_getSystem("Lumen Hollow"));

   // Loading cleaned the slots; the missions section (read after the player) gives
   // the cargo its owner back, as here.
   ASSERT_NE(cargoOwner(), nullptr);
   clock_now = 2045;
   std::string second = writePlayer(&r);
   ASSERT_EQ(r, 0);
   EXPECT_NE(second.find("<time_played>125</time_played>"), std::string::npos);
   EXPECT_EQ(withoutClock(first), withoutClock(second));
   EXPECT_EQ(freshLog().find("Warning"), std::string::npos);
}

TEST_F(PlayerSave, AutomaticSetsWriteOnlyRangeAndId) {
   Doc d;
   d.ship = "<ship name=\"Auto\" model=\"Dart\"><weaponsets autoweap=\"1\" active_set=\"0\" aim_lines=\"1\">"
            "<weaponset inrange=\"0\" id=\"3\" type=\"1\"><weapon level=\"1\">0</weapon></weaponset>"
            "</weaponsets></ship>";
   std::string s = reload(d);
   ASSERT_FALSE(s.empty());
   EXPECT_EQ(player.p->autoweap, 1);
   EXPECT_EQ(player.p->weapon_sets[3].inrange, 0);
   EXPECT_EQ(player.p->aim_lines, 1);
   EXPECT_NE(s.find("<weaponset inrange=\"1\" id=\"0\"/>"), std::string::npos) << s;
   EXPECT_EQ(s.find("<weapon "), std::string::npos);
   EXPECT_EQ(s.find("type="), std::string::npos);
}

TEST_F(PlayerSave, TimeTable) {
   const vtime_t start = start_date();
   const struct {
      const char* time;
      vtime_t expect;
      double rem;
      const char* warning; // expected, or null for none
   } cases[] = {
      {"<time><SCU>3</SCU><STP>20</STP><STU>500</STU><Remainder>0</Remainder></time>", vtime_create(3, 2, 500), 0.,
       nullptr},
      {"<time><SCU>3</SCU><STP>20</STP><STU>500</STU></time>", vtime_create(3, 2, 500) - 1, 0.,
       "Malformed time in save game!"},
      {"<time/>", vtime_create(-1, 0, -1) - 1, 0., "Malformed time in save game!"},
      {"", start, 0., "Save has no time information, setting to start information."},
      {"<time><years>2</years><days>1</days><seconds>9</seconds><Remainder>12.25</Remainder></time>",
       vtime_create(2, 1, 9) + 12, 0.25, nullptr},
      {"<time><years>1000000000000</years><days>0</days><seconds>0</seconds><Remainder>0</Remainder></time>",
       vtime_create(0, 0, 0) + (INT64_MAX / INT64_C(36000000000) - 1) * INT64_C(36000000000), 0.,
       "Malformed time in save game!"},
      {"<time><years>1</years><days>0</days><seconds>0</seconds><Remainder>1e300</Remainder></time>",
       vtime_create(1, 0, 0) + 1000, 0., nullptr},
   };
   for (const auto& c : cases) {
      Doc d;
      d.time = c.time;
      ASSERT_NE(loadPlayer(d.str()), nullptr) << c.time;
      EXPECT_EQ(velk_time, c.expect) << c.time;
      EXPECT_DOUBLE_EQ(velk_remainder, c.rem) << c.time;
      std::string log = freshLog();
      if (c.warning != nullptr)
         EXPECT_NE(log.find(c.warning), std::string::npos) << c.time;
      else
         EXPECT_EQ(log.find("time"), std::string::npos) << c.time << log;
   }
}

TEST_F(PlayerSave, HostileNumbersAreClampedOrRefused) {
   const struct {
      const char* credits;
      int64_t expect;
   } cases[] = {
      {"12345", 12345},
      {"1e30", INT64_C(1) << 53},
      {"-5", 0},
      {"abc", 0},
      {"18446744073709551615", INT64_C(1) << 53},
      {"9007199254740992", INT64_C(1) << 53},
   };
   for (const auto& c : cases) {
      Doc d;
      d.credits = std::string("<credits>") + c.credits + "</credits>";
      d.ship = "<ship name=\"Hostile\" model=\"Dart\"><fuel>99999999999999</fuel>"
               "<outfits_weapon><outfit slot=\"2147483648\">Ember Cannon</outfit>"
               "<outfit slot=\"-9999999999\">Ember Cannon</outfit></outfits_weapon>"
               "<commodities><commodity quantity=\"-40\">Reactor Salts</commodity>"
               "<commodity quantity=\"99999999999\">Reactor Salts</commodity></commodities></ship>";
      d.extra = "<radar_res>nan</radar_res>";
      ASSERT_NE(loadPlayer(d.str()), nullptr) << c.credits;
      EXPECT_EQ(player.p->credits, c.expect) << c.credits;
      EXPECT_LE(player.p->fuel, player.p->fuel_max);
      EXPECT_EQ(player.radar_res, 100.);
      EXPECT_EQ(array_size(player.p->commodities), 0);
      EXPECT_EQ(owned("Ember Cannon"), 2);
   }
   freshLog();
}

// One limit for an entry of the hold, for the scripts that fill it and for the
// saved game that keeps it: what the hold counts. A hold the game wrote reads
// back whole; only what no hold could count is refused.
TEST_F(PlayerSave, CargoReadsBackWhateverAHoldCounts) {
   const struct {
      std::vector<std::string> quantities;
      long long carried;
   } cases[] = {
      {{"16777216"}, 16777216},
      {{"16777217"}, 16777217},
      {{"2147483647"}, 2147483647},
      {{"2147483648"}, 0},
      {{"4294967297"}, 0}, // not 1 after a wrap
      {{"2000000000", "147483647"}, 2147483647},
      {{"2000000000", "147483648"}, 2000000000}, // the sum would pass what the hold counts
   };
   for (const auto& c : cases) {
      std::string goods;
      for (const std::string& q : c.quantities)
         goods += "<commodity quantity=\"" + q + "\">Reactor Salts</commodity>";
      Doc d;
      d.ship = "<ship name=\"Hauler\" model=\"Dart\"><commodities>" + goods + "</commodities></ship>";
      ASSERT_NE(loadPlayer(d.str()), nullptr) << goods;
      EXPECT_EQ(pilot_cargoTotals(player.p).carried, c.carried) << goods;
      EXPECT_DOUBLE_EQ(player.p->mass_cargo, (double)c.carried) << goods;
   }
   freshLog();

   // Mission cargo as large as misn.cargoAdd gives is written and read back.
   const Commodity* salts = commodity_getW("Reactor Salts");
   ASSERT_NE(salts, nullptr);
   ASSERT_EQ(pilot_cargoAddRaw(player.p, salts, 20000000, 77), 20000000);
   ASSERT_NE(cargoOwner(), nullptr);
   const std::string saved = writePlayer();
   ASSERT_NE(loadPlayer(saved), nullptr);
   bool found = false;
   for (int i = 0; i < array_size(player.p->commodities); i++)
      if (player.p->commodities[i].id == 77) {
         EXPECT_EQ(player.p->commodities[i].quantity, 20000000);
         found = true;
      }
   EXPECT_TRUE(found) << freshLog();
}

// Names a script can no longer give a ship (none at all, a tab) were written
// by earlier games: such a saved game still loads, the names kept, and saves
// again.
TEST_F(PlayerSave, ShipNamesScriptsCanNoLongerGiveStillLoad) {
   Doc d;
   d.ship = "<ship name=\"\" model=\"Dart\"><fuel>100</fuel></ship>"
            "<ships><ship name=\"Tab&#9;Ship\" model=\"Dart\"><fuel>100</fuel></ship></ships>";
   ASSERT_NE(loadPlayer(d.str()), nullptr) << freshLog();
   EXPECT_EQ(player.p->name, "");
   ASSERT_EQ(array_size(player_stack), 1);
   EXPECT_EQ(player_stack[0].p->name, "Tab\tShip");
   int result = -1;
   const std::string again = writePlayer(&result);
   EXPECT_EQ(result, 0);
   EXPECT_NE(again.find("name=\"Tab&#9;Ship\""), std::string::npos) << again;
   freshLog();
}

TEST_F(PlayerSave, WeaponSetTable) {
   Pilot* p = nullptr;
   auto load = [&](const std::string& sets) {
      Doc d;
      d.ship = "<ship name=\"Sets\" model=\"Dart\"><outfits_weapon><outfit slot=\"0\">Ember Cannon</outfit>"
               "<outfit slot=\"1\">Ember Cannon</outfit></outfits_weapon>" +
               sets + "</ship>";
      EXPECT_NE(loadPlayer(d.str()), nullptr);
      p = player.p;
      return freshLog();
   };
   // The active set: 15 and -1 fall back to the first switched set; 14 stays.
   const struct {
      int given, expect;
   } active[] = {{15, 0}, {-1, 0}, {14, 14}, {3, 3}};
   for (const auto& a : active) {
      load("<weaponsets autoweap=\"1\" active_set=\"" + std::to_string(a.given) + "\"/>");
      EXPECT_EQ(p->active_set, a.expect) << a.given;
   }
   // A set id past the last and a weapon index equal to the slot count warn.
   std::string log = load(
      "<weaponsets autoweap=\"0\" active_set=\"2\"><weaponset id=\"15\" type=\"0\"/>"
      "<weaponset id=\"2\" type=\"0\" inrange=\"1\"><weapon level=\"0\">9</weapon><weapon level=\"1\">9000</weapon>"
      "<weapon level=\"7\">10</weapon><weapon>-1</weapon></weaponset></weaponsets>");
   const int n = array_size(p->outfits);
   ASSERT_EQ(n, 9);
   EXPECT_NE(log.find("Player ship 'Sets' has invalid weapon set id '15' [max 14]."), std::string::npos) << log;
   EXPECT_NE(log.find("Player ship 'Sets' has invalid weapon id 9 [max 8]."), std::string::npos) << log;
   EXPECT_NE(log.find("has invalid weapon id 9000 [max 8]"), std::string::npos);
   EXPECT_NE(log.find("has invalid weapon id -1 [max 8]"), std::string::npos);
   EXPECT_NE(log.find("has invalid weapon level 7"), std::string::npos);
   EXPECT_EQ(p->active_set, 2);
   // Slot 10 does not exist either; nothing was added to set 2.
   EXPECT_EQ(array_size(p->weapon_sets[2].slots), 0);
}

TEST_F(PlayerSave, QuantitiesDuplicatesAndEscorts) {
   Doc d;
   d.extra = "<outfits><outfit quantity=\"0\">Ember Cannon</outfit><outfit>Ember Cannon</outfit>"
             "<outfit quantity=\"2.7\">Ember Cannon</outfit><outfit quantity=\"-3\">Ember Cannon</outfit>"
             "<outfit quantity=\"nan\">Ember Cannon</outfit><outfit quantity=\"1\"/></outfits>"
             "<licenses><license>Capital Hull License</license><license>Capital Hull License</license>"
             "<license/></licenses>"
             "<guis><gui>bogus</gui></guis><location_system>Brannock</location_system>";
   d.before = "<escorts><escort type=\"bay\">Wisp</escort></escorts>";
   d.after = "<missions_done><done>Salvage Claim</done><done>Salvage Claim</done><done>Unknown</done><done/>"
             "</missions_done><events_done><done>Quiet Signal</done><done>Quiet Signal</done></events_done>"
             "<escorts><escort type=\"x\">Wisp</escort><escort type=\"bay\"/><escort>Wisp</escort></escorts>";
   ASSERT_NE(loadPlayer(d.str()), nullptr);
   std::string log = freshLog();
   EXPECT_EQ(owned("Ember Cannon"), 2);
   EXPECT_EQ(count(log, "Outfit 'Ember Cannon' was saved without quantity!"), 4);
   EXPECT_EQ(count(log, "Outfit was saved without name, skipping."), 1);
   EXPECT_EQ(array_size(player_licenses), 1);
   EXPECT_EQ(count(log, "License node is missing name attribute."), 1);
   ASSERT_EQ(array_size(missions_done), 1);
   EXPECT_EQ(missions_done[0], 1);
   ASSERT_EQ(array_size(events_done), 1);
   EXPECT_EQ(events_done[0], 1);
   // "location_system" and "guis" change nothing.
   EXPECT_EQ(cur_system->name, planet_getSystem("Lumen Hollow"));
   for (int i = 0; i < array_size(gui_list); i++)
      EXPECT_STRNE(gui_list[i], "bogus");
   // Escorts: the one before the player waits for it; type "x" and a missing
   // type are kept with no kind, one without a ship is skipped.
   ASSERT_EQ(array_size(player.p->escorts), 3);
   EXPECT_EQ(player.p->escorts[0].type, ESCORT_TYPE_BAY);
   EXPECT_EQ(player.p->escorts[1].type, ESCORT_TYPE_NULL);
   EXPECT_EQ(player.p->escorts[2].type, ESCORT_TYPE_NULL);
   EXPECT_EQ(player.p->escorts[1].persist, 1);
   EXPECT_NE(log.find("Escort has invalid type 'x'."), std::string::npos);
   EXPECT_NE(log.find("Escort is missing ship type, skipping"), std::string::npos);
}

TEST_F(PlayerSave, UpdaterAnswers) {
   Doc d;
   d.ship = "<ship name=\"Mapped\" model=\"Old Dart\"><outfits_utility><outfit slot=\"2\">Object Form</outfit>"
            "</outfits_utility><outfits_weapon><outfit slot=\"0\">Old Ember</outfit>"
            "<outfit slot=\"1\">Half</outfit></outfits_weapon></ship>";
   d.credits = "<credits>10</credits>";
   d.extra = "<outfits><outfit quantity=\"3\">Thousand</outfit><outfit quantity=\"2\">Half</outfit>"
             "<outfit quantity=\"1\">Misnamed</outfit><outfit quantity=\"1\">Table Row</outfit>"
             "<outfit quantity=\"1\">Broken</outfit></outfits>"
             "<ships><ship name=\"Relic\" model=\"Retired Hull\"/><ship name=\"Obj\" model=\"Object Ship\"/></ships>";
   ASSERT_NE(loadPlayer(d.str()), nullptr);
   std::string log = freshLog();
   Pilot* p = player.p;
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->ship, ship_get("Dart"));
   EXPECT_EQ(p->outfit_weapon[0].outfit, out("Ember Cannon"));
   EXPECT_EQ(p->outfit_weapon[1].outfit, nullptr);
   EXPECT_EQ(p->outfit_utility[2].outfit, out("Surge Afterburner"));
   // 10 + 3 x 1000 + 2 x round(2.5) + 1 x round(2.5) + 5000 for the hull.
   EXPECT_EQ(p->credits, 10 + 3000 + 6 + 3 + 5000);
   ASSERT_EQ(array_size(player_stack), 1);
   EXPECT_EQ(player_stack[0].p->ship, ship_get("Kestrel"));
   EXPECT_NE(log.find("Outfit 'No Such Outfit' not found in stack."), std::string::npos);
   EXPECT_NE(log.find("Outfit 'Table Row' in player save not found!"), std::string::npos);
   EXPECT_NE(log.find("Updater (outfit): '"), std::string::npos);
   EXPECT_EQ(log.find("Outfit 'Thousand' in player save not found!"), std::string::npos);
   EXPECT_EQ(log.find("Error loading file"), std::string::npos);
}

TEST_F(PlayerSave, FailuresToWriteReturnMinusOne) {
   ASSERT_NE(loadPlayer(Doc().str()), nullptr);
   int r = 0;
   // An output that refuses every byte: the writer fails part way.
   xmlOutputBufferPtr sink = xmlOutputBufferCreateIO([](void*, const char*, int) { return -1; },
                                                     [](void*) { return 0; }, nullptr, nullptr);
   xmlTextWriterPtr w = xmlNewTextWriter(sink);
   ASSERT_NE(w, nullptr);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST "velk_save");
   EXPECT_EQ(player_save(w), -1);
   xmlFreeTextWriter(w);
   EXPECT_NE(freshLog().find("xmlw: unable to"), std::string::npos);
   // A name XML cannot hold, and a player in space.
   player.p->name = "Bad\x01Name";
   writePlayer(&r);
   EXPECT_EQ(r, -1);
   player.p->name = "Good Name";
   land_cleanup();
   writePlayer(&r);
   EXPECT_EQ(r, -1);
   freshLog();
}

TEST_F(PlayerSave, SavedGuiGoesThroughTheListedNames) {
   Doc d;
   d.extra = "<gui>../../conf</gui><guiOverride>1</guiOverride><gui>default</gui><gui>../evil</gui>";
   ASSERT_NE(loadPlayer(d.str()), nullptr);
   EXPECT_NE(freshLog().find("Node 'gui' already loaded and being replaced from 'default' to '../evil'"),
             std::string::npos);
   EXPECT_EQ(player.gui, "../evil");
   EXPECT_EQ(gui_load(player_guiChoice()), -1);
   freshLog();
}

TEST_F(PlayerSave, LostShipsAndPlanets) {
   // An unknown flown class: the last owned ship takes its place, outfits to the inventory.
   {
      Doc d;
      d.ship = "<ship name=\"Ghost\" model=\"Nameless Hull\"/>";
      d.extra = "<ships><ship name=\"First\" model=\"Dart\"/><ship name=\"Last\" model=\"Kestrel\">"
                "<outfits_weapon><outfit slot=\"0\">Ember Cannon</outfit></outfits_weapon></ship></ships>";
      ASSERT_NE(loadPlayer(d.str()), nullptr);
      std::string log = freshLog();
      EXPECT_NE(log.find("Ship 'Nameless Hull' in player save not found!"), std::string::npos);
      EXPECT_NE(log.find("Player ship 'Nameless Hull' not found!"), std::string::npos);
      EXPECT_NE(log.find("Giving player ship 'Last'."), std::string::npos);
      EXPECT_EQ(player.p->name, "Last");
      EXPECT_EQ(player.p->ship, ship_get("Kestrel"));
      EXPECT_EQ(array_size(player_stack), 1);
      EXPECT_EQ(owned("Ember Cannon"), 1);
   }
   // No other ship: the start ship named "MIA".
   {
      Doc d;
      d.ship = "<ship name=\"Ghost\" model=\"Nameless Hull\"/>";
      ASSERT_NE(loadPlayer(d.str()), nullptr);
      EXPECT_NE(freshLog().find("Player has no other ships, giving starting ship."), std::string::npos);
      EXPECT_EQ(player.p->name, "MIA");
      EXPECT_EQ(player.p->ship, ship_get(start_ship()));
   }
   // A planet without the land service, and one that is gone: the criteria choose.
   for (const char* where : {"Ombrel", "Vanished Rock"}) {
      Doc d;
      d.location = std::string("<location>") + where + "</location>";
      Planet* pnt = loadPlayer(d.str());
      ASSERT_NE(pnt, nullptr);
      std::string log = freshLog();
      EXPECT_NE(log.find(std::string("Player starts out in non-existent or invalid planet '") + where),
                std::string::npos);
      EXPECT_TRUE(planet_hasService(pnt, PLANET_SERVICE_LAND));
      EXPECT_TRUE(planet_hasService(pnt, PLANET_SERVICE_REFUEL));
      EXPECT_EQ(cur_system->name, planet_getSystem(pnt->name.c_str()));
   }
   // No pilot at all: the load fails and the program runs on.
   {
      Doc d;
      d.ship = "<ship name=\"Ghost\" model=\"Nameless Hull\"/>";
      start_cleanup();
      Planet* pnt = loadPlayer(d.str());
      ASSERT_EQ(start_load(), 0);
      EXPECT_EQ(pnt, nullptr);
      EXPECT_NE(freshLog().find("Something went horribly wrong, player does not exist after load..."),
                std::string::npos);
      EXPECT_EQ(loadPlayer("<velk_save/>"), nullptr);
      player_cleanup();
      harness_frame(16);
      EXPECT_TRUE(harness_running());
   }
}

static bool exists(bool is_outfit, const std::string& name) {
   if (is_outfit)
      return outfit_getW(name.c_str()) != nullptr;
   for (int i = 0; i < array_size(ship_stack); i++)
      if (ship_stack[i].name == name)
         return true;
   return false;
}

// The pack's updater: every name it gives exists in the pack, every name it
// maps is one the pack no longer has, refunds are whole credits, and retired
// licences go quietly.
TEST_F(PlayerSave, PackUpdaterNamesExist) {
   std::ifstream f(VELK_SOURCE_DAT "/save_updater.lua");
   std::stringstream ss;
   ss << f.rdbuf();
   std::string code = ss.str();
   ASSERT_FALSE(code.empty());
   vlua_env env = vlua_newEnv(0);
   vlua_loadStandard(env);
   lua_State* L = velkL;
   ASSERT_EQ(vlua_dobufenv(env, code.data(), code.size(), "save_updater.lua"), 0) << lua_tostring(L, -1);
   lua_settop(L, 0);
   const struct {
      const char* table;
      const char* func;
   } tables[] = {{"outfit_renames", "outfit"}, {"outfit_refunds", "outfit"}, {"licence_renames", "outfit"},
                 {"ship_renames", "ship"},     {"ship_refunds", "ship"}};
   int rows = 0;
   for (const auto& t : tables) {
      vlua_getenv(env, t.table);
      ASSERT_TRUE(lua_istable(L, -1)) << t.table;
      std::vector<std::string> keys;
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
         keys.push_back(lua_tostring(L, -2));
         lua_pop(L, 1);
      }
      lua_pop(L, 1);
      for (const std::string& k : keys) {
         rows++;
         const bool is_outfit = std::string(t.func) == "outfit";
         EXPECT_FALSE(exists(is_outfit, k)) << k << " is still in the pack: the updater never sees it";
         vlua_getenv(env, t.func);
         lua_pushstring(L, k.c_str());
         ASSERT_EQ(vlua_pcall(env, 1, 1), 0) << lua_tostring(L, -1);
         if (lua_type(L, -1) == LUA_TSTRING) {
            std::string to = lua_tostring(L, -1);
            EXPECT_TRUE(exists(is_outfit, to)) << k << " -> " << to << " is not in the pack";
         } else {
            ASSERT_EQ(lua_type(L, -1), LUA_TNUMBER) << k;
            double n = lua_tonumber(L, -1);
            EXPECT_GE(n, 0.) << k;
            EXPECT_EQ(n, std::floor(n)) << k;
         }
         lua_pop(L, 1);
      }
   }
   EXPECT_GT(rows, 0);
   vlua_getenv(env, "outfit");
   lua_pushstring(L, "Ancient Salvage License");
   ASSERT_EQ(vlua_pcall(env, 1, 1), 0);
   EXPECT_EQ(lua_tonumber(L, -1), 0.);
   lua_settop(L, 0);
   vlua_freeEnv(env);
}

void tap(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
   harness_step(16);
}

// Lines typed into the Lua console, as the player would.
void consoleLines(const std::vector<std::string>& lines) {
   tap(SDLK_F2);
   ASSERT_TRUE(window_exists("wdwLuaConsole"));
   for (const std::string& line : lines) {
      // A text event carries at most 31 bytes: longer lines go in pieces.
      for (size_t at = 0; at < line.size(); at += 16)
         ASSERT_TRUE(harness_pushText(line.substr(at, 16).c_str())) << line;
      harness_step(16);
      tap(SDLK_RETURN);
      harness_step(16);
   }
   tap(SDLK_ESCAPE);
   for (int i = 0; i < 3; i++)
      harness_step(16);
   ASSERT_FALSE(window_exists("wdwLuaConsole"));
}

// A new game changed through the console and landed on a dat/ planet by
// player.land is written to a file, read by a fresh process of this program,
// which writes it again: the same but for the wall clock.
TEST(PlayerSaveFresh, NewGameReadInAFreshProcess) {
   QuietSystems quiet;
   player_saveClock = testClock;
   ASSERT_TRUE(harness_newGame("Voyager"));
   const int64_t credits = player.p->credits;
   consoleLines({"player.pay(1000)", "player.outfitAdd('Ember Cannon', 2)",
                 "player.addShip('Kestrel', 'Spare Wing', true)", "player.teleport('Kethra')",
                 "player.omsgAdd('SAVED SOON', 0, 32)", "player.land(planet.get('Ironhold'))"});
   for (int i = 0; i < 3 && !landed; i++)
      harness_step(16);
   ASSERT_TRUE(landed);
   ASSERT_EQ(land_planet, planet_get("Ironhold"));
   EXPECT_EQ(player.p->credits, credits + 1000);
   ASSERT_EQ(array_size(player_stack), 1);

   static ScratchDir dir("player-save");
   const std::string first = (dir / "first.xml").string(), again = (dir / "again.xml").string();
   ASSERT_EQ(writePlayerFile(first), 0);

   char self[PATH_MAX];
   ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
   ASSERT_GT(n, 0);
   self[n] = '\0';
   ScratchDir home("player-save-child");
   ProcRun child = proc_start(home.str(),
                              {"--gtest_also_run_disabled_tests", "--gtest_filter=PlayerSaveFresh.DISABLED_ReadingSide"},
                              {"VELK_PLAYER_SAVE_READ=" + first, "VELK_PLAYER_SAVE_WRITE=" + again}, self);
   ASSERT_EQ(proc_wait(child, 300), 0) << proc_stdout(child) << proc_stderr(child);
   ASSERT_NE(proc_stdout(child).find("[       OK ] PlayerSaveFresh.DISABLED_ReadingSide"), std::string::npos)
      << proc_stdout(child);
   const std::string a = readFile(first), b = readFile(again);
   ASSERT_FALSE(b.empty()) << proc_stderr(child);
   EXPECT_NE(a.find("<location>Ironhold</location>"), std::string::npos);
   EXPECT_NE(a.find("<outfit quantity=\"2\">Ember Cannon</outfit>"), std::string::npos);
   EXPECT_NE(a.find("<ship name=\"Spare Wing\" model=\"Kestrel\">"), std::string::npos);
   EXPECT_EQ(withoutClock(a), withoutClock(b));
   std::filesystem::remove(first);
   std::filesystem::remove(again);
}

// The child's half of the test above; runs only as its child.
TEST(PlayerSaveFresh, DISABLED_ReadingSide) {
   const char* in = getenv("VELK_PLAYER_SAVE_READ");
   const char* out = getenv("VELK_PLAYER_SAVE_WRITE");
   ASSERT_TRUE(in != nullptr && out != nullptr);
   QuietSystems quiet;
   harness_closeMenus();
   ASSERT_NE(loadPlayer(readFile(in)), nullptr);
   EXPECT_EQ(player.name, "Voyager");
   EXPECT_EQ(land_planet, planet_get("Ironhold"));
   ASSERT_EQ(writePlayerFile(out), 0);
}
