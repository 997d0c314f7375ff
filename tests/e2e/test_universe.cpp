// The default universe as docs/universe.md describes it: the real program starts on
// dat/ without a single warning, and the map, the planets' service mixes, the
// factions and their standing scripts, the ship classes, licences and tech groups
// are the ones the design promises. A new game then starts in flight at the start
// system near a planet the player may land on; the frame is kept as
// universe_start.png in the test's working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "array.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "render.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "start.hpp"
#include "tech.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

std::string startup_err;   // standard error as start-up left it

class UniverseEnvironment : public HarnessEnvironment {
 public:
   void SetUp() override {
      HarnessEnvironment::SetUp();
      startup_err = harness_stderr();
   }
};

::testing::Environment* const harness_env = [] {
   return ::testing::AddGlobalTestEnvironment(new UniverseEnvironment());
}();

const JumpPoint* jumpTo(const StarSystem* from, const char* to) {
   for (int i = 0; i < array_size(from->jumps); i++)
      if (from->jumps[i].target != nullptr && from->jumps[i].target->name == to)
         return &from->jumps[i];
   return nullptr;
}

const StarSystem* sys(const char* name) {
   const StarSystem* s = system_get(name);
   EXPECT_NE(s, nullptr) << name;
   return s;
}

std::set<std::string> systemsOf(const char* planet) {
   std::set<std::string> out;
   for (int i = 0; i < array_size(planetname_stack); i++)
      if (strcmp(planetname_stack[i], planet) == 0)
         out.insert(systemname_stack[i]);
   return out;
}

}  // namespace

// The suite's one check of the start-up log: every test program starts the same
// way on the same pack, so it is read here only. Beside any warning or error, the
// words of the messages each loader gives name what went wrong, should one ever be
// written some other way.
TEST(UniversePack, StartsWithoutAnyWarning) {
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << startup_err;
   const char* bad[] = {
      "Warning", "ERROR",
      // factions and their scripts
      "[faction", "[factions_load]", "standing script", "spawn script", "equip script", "Unknown colour",
      "not found in stack", "Error occurred while opening",
      // the catalogues: slots, damage types, ship statistics, outfits
      "[sp_load]", "[sp_get]", "[dtype_load]", "[DTYPE_parse]", "[dtype_get]", "[ss_typeFromName]", "[ss_check]",
      "slots.xml", "damagetype.xml", "[outfit_", "Outfit '", "Map '", "space_polygon", "outfits/",
      // the universe, its diffs and the loading screens
      "[planets_load]", "[planet_parse]", "[asteroidTypes_load]", "[systems_load]", "[system_parse", "[system_get]",
      "[planet_get]", "[jump_get", "[space_load]", "[system_parseJumps]", "asteroids.xml", "gfx/planet/", "nidiff",
      "No loading screens found!"};
   for (const char* b : bad)
      EXPECT_EQ(startup_err.find(b), std::string::npos) << b << "\n" << startup_err;
}

// The jump graph: the thirteen systems of the design with their links, the hidden,
// express, long-range and one-way ones among them; every system of the pack (these
// and any added later) reachable from the start over jumps one may leave by, and
// every jump with its way back.
TEST(UniversePack, JumpGraphIsTheDesignedOne) {
   const char* designed[] = {"Tessaly", "Sefari", "Brannock", "Ilvane", "Ashmere", "Verrin", "Calder",
                             "Kethra",  "Palisade", "Marrow", "Quillon", "Hollowmere", "Soot"};
   for (const char* name : designed)
      ASSERT_NE(sys(name), nullptr);
   const StarSystem* start = sys(start_system());
   ASSERT_NE(start, nullptr);
   EXPECT_EQ(start->name, "Tessaly");

   std::set<const StarSystem*> seen{start};
   std::vector<const StarSystem*> todo{start};
   while (!todo.empty()) {
      const StarSystem* s = todo.back();
      todo.pop_back();
      for (int i = 0; i < array_size(s->jumps); i++)
         if (!jp_isFlag(&s->jumps[i], JP_EXITONLY) && seen.insert(s->jumps[i].target).second)
            todo.push_back(s->jumps[i].target);
   }
   EXPECT_EQ(seen.size(), (size_t)array_size(systems_stack));

   using Link = std::pair<std::string, std::string>;
   const std::set<Link> links = {
      {"Tessaly", "Sefari"},   {"Tessaly", "Brannock"},  {"Tessaly", "Ilvane"},     {"Sefari", "Ashmere"},
      {"Sefari", "Brannock"},  {"Sefari", "Marrow"},     {"Sefari", "Palisade"},    {"Brannock", "Ashmere"},
      {"Brannock", "Hollowmere"}, {"Brannock", "Soot"},  {"Ilvane", "Quillon"},     {"Ilvane", "Soot"},
      {"Ashmere", "Verrin"},   {"Verrin", "Calder"},     {"Verrin", "Kethra"},      {"Verrin", "Marrow"},
      {"Calder", "Kethra"},    {"Calder", "Hollowmere"}, {"Kethra", "Palisade"},    {"Palisade", "Marrow"},
      {"Marrow", "Quillon"},   {"Hollowmere", "Soot"}};
   const std::set<Link> hidden = {{"Sefari", "Brannock"}, {"Ilvane", "Soot"}};
   const std::set<Link> oneway = {{"Brannock", "Tessaly"}, {"Hollowmere", "Calder"}};
   const std::set<Link> express = {{"Verrin", "Ashmere"}, {"Ashmere", "Sefari"}, {"Verrin", "Calder"},
                                   {"Sefari", "Marrow"}};
   const std::set<Link> longrange = {{"Verrin", "Marrow"}};
   auto has = [](const std::set<Link>& set, const std::string& a, const std::string& b) {
      return set.count({a, b}) != 0 || set.count({b, a}) != 0;
   };
   const std::set<std::string> designed_set(std::begin(designed), std::end(designed));
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* s = &systems_stack[i];
      for (int j = 0; j < array_size(s->jumps); j++) {
         const JumpPoint* jp = &s->jumps[j];
         const std::string a = s->name, b = jp->target->name;
         SCOPED_TRACE(a + ">" + b);
         const JumpPoint* back = jumpTo(jp->target, a.c_str());
         ASSERT_NE(back, nullptr) << "no return jump";
         // Among the designed systems, only the designed links; a system added
         // later brings links of its own.
         if (designed_set.count(a) == 0 || designed_set.count(b) == 0)
            continue;
         EXPECT_TRUE(has(links, a, b)) << "a link the design does not have";
         EXPECT_EQ(jp_isFlag(jp, JP_HIDDEN), has(hidden, a, b));
         EXPECT_EQ(jp_isFlag(jp, JP_EXPRESS), has(express, a, b));
         EXPECT_EQ(jp_isFlag(jp, JP_LONGRANGE), has(longrange, a, b));
         // A one-way passage: the arrival end is exit only, the departure end is not.
         EXPECT_EQ(jp_isFlag(jp, JP_EXITONLY), oneway.count({b, a}) != 0);
      }
   }
   for (const Link& l : links) {
      EXPECT_NE(jumpTo(sys(l.first.c_str()), l.second.c_str()), nullptr) << l.first << ">" << l.second;
      EXPECT_NE(jumpTo(sys(l.second.c_str()), l.first.c_str()), nullptr) << l.second << ">" << l.first;
   }

   // Nebulae among the designed systems: one calm, one volatile; no other haze.
   for (const char* name : designed) {
      const StarSystem* s = sys(name);
      SCOPED_TRACE(s->name);
      EXPECT_EQ(s->nebula_density > 0., s->name == "Brannock" || s->name == "Soot");
      EXPECT_EQ(s->nebula_volatility > 0., s->name == "Soot");
   }
   // The regions' owners (a system is owned through a real planet of the faction).
   for (auto [name, owner] : std::vector<std::pair<const char*, const char*>>{
           {"Verrin", "Meridian"}, {"Calder", "Meridian"}, {"Kethra", "Bastion"}, {"Palisade", "Bastion"},
           {"Marrow", "Guild"}, {"Quillon", "Guild"}, {"Tessaly", "Driftborn"}, {"Ilvane", "Driftborn"},
           {"Hollowmere", "Reavers"}})
      EXPECT_EQ(sys(name)->faction, faction_get(owner)) << name;
   // Asteroid fields, each with its exclusion zone around the local port.
   for (const char* name : {"Brannock", "Palisade", "Tessaly", "Ilvane"})
      EXPECT_GE(array_size(sys(name)->asteroid_fields), 1) << name;
   for (const char* name : {"Brannock", "Palisade", "Ilvane"})
      EXPECT_GE(array_size(sys(name)->exclusions), 1) << name;
}

// Every service mix of the design, on the planets it names.
TEST(UniversePack, PlanetsOfferTheDesignedServiceMixes) {
   constexpr unsigned int L = PLANET_SERVICE_LAND, I = PLANET_SERVICE_INHABITED, R = PLANET_SERVICE_REFUEL,
                          B = PLANET_SERVICE_BAR, M = PLANET_SERVICE_MISSIONS, C = PLANET_SERVICE_COMMODITY,
                          O = PLANET_SERVICE_OUTFITS, S = PLANET_SERVICE_SHIPYARD, K = PLANET_SERVICE_BLACKMARKET;
   const unsigned int port = L | I | R | B | M | C | O;
   struct Want {
      const char* planet;
      const char* system;
      unsigned int services;
      const char* land_function;
      unsigned int flags;
   } wants[] = {
      {"Pellow", "Verrin", port | S, "", 0},
      {"Tarrow Yard", "Sefari", L | I | R | C | O | S, "", 0},
      {"Ironhold", "Kethra", port | S, "land_military", 0},
      {"Marrow Deep", "Marrow", port | S, "", 0},
      {"Orison", "Calder", port, "", 0},
      {"Kell Exchange", "Marrow", port, "", 0},
      {"Stonewatch", "Ashmere", 0, "land_military", PLANET_NOMISNSPAWN},
      {"Tiber Watch", "Palisade", L | I | R, "", 0},
      {"Lumen Hollow", "Tessaly", port | K, "", 0},
      {"Frostmoot", "Ilvane", port | K, "", 0},
      {"Cinderhold", "Hollowmere", L | I | R | B | C | O | K, "land_bribe", 0},
      {"Quillon Depot", "Quillon", L | I | R | B | C, "", PLANET_NOMISNSPAWN},
      {"Grisel", "Brannock", L, "", PLANET_UNINHABITED},
      {"Saltmere", "Quillon", L, "", PLANET_UNINHABITED},
      {"Ombrel", "Tessaly", 0, "", PLANET_UNINHABITED},
   };
   for (const Want& w : wants) {
      SCOPED_TRACE(w.planet);
      const Planet* p = planet_get(w.planet);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(systemsOf(w.planet), std::set<std::string>{w.system});
      EXPECT_EQ(p->real, 1);
      if (w.services != 0) {
         EXPECT_EQ(p->services, w.services);
      }
      EXPECT_EQ(p->land_function, w.land_function);
      EXPECT_EQ(p->flags & (PLANET_NOMISNSPAWN | PLANET_UNINHABITED), w.flags);
      EXPECT_FALSE(p->description.empty());
      if (planet_hasService(p, PLANET_SERVICE_BAR)) {
         EXPECT_FALSE(p->bar_description.empty());
      }
      if (planet_hasService(p, PLANET_SERVICE_OUTFITS) || planet_hasService(p, PLANET_SERVICE_SHIPYARD)) {
         EXPECT_NE(p->tech, nullptr);
      }
   }
   EXPECT_FALSE(planet_hasService(planet_get("Ombrel"), PLANET_SERVICE_LAND));
   for (const char* name : {"Brannock Haunts", "Soot Raiders", "Kethra Picket"}) {
      const Planet* p = planet_get(name);
      ASSERT_NE(p, nullptr) << name;
      EXPECT_EQ(p->real, 0) << name;
      EXPECT_GT(p->presence_value, 0.) << name;
   }
   // Only the modification places the relay.
   EXPECT_TRUE(systemsOf("Vesper Relay").empty());
}

// Factions: one static, the Driftborn unknown until met, the Derelict invisible;
// each standing script answers with the right types over the whole range.
TEST(UniversePack, FactionsAndTheirStandingScripts) {
   const char* names[] = {"Meridian", "Guild", "Reavers", "Bastion", "Driftborn", "Derelict"};
   for (const char* name : names)
      EXPECT_GE(faction_get(name), 0) << name;
   EXPECT_TRUE(faction_isStatic(faction_get("Derelict")));
   EXPECT_TRUE(faction_isInvisible(faction_get("Derelict")));
   EXPECT_FALSE(faction_isKnown(faction_get("Driftborn")));
   EXPECT_TRUE(faction_isKnown(faction_get("Meridian")));
   EXPECT_TRUE(areAllies(faction_get("Meridian"), faction_get("Bastion")));
   EXPECT_TRUE(areAllies(faction_get("Meridian"), faction_get("Guild")));
   for (const char* name : {"Meridian", "Guild", "Bastion", "Driftborn"})
      EXPECT_TRUE(areEnemies(faction_get("Reavers"), faction_get(name))) << name;

   lua_State* L = velkL;
   for (const char* name : names) {
      SCOPED_TRACE(name);
      const Faction* f = nullptr;
      for (int i = 0; i < array_size(faction_stack); i++)
         if (faction_stack[i]->id == faction_get(name))
            f = faction_stack[i];
      ASSERT_NE(f, nullptr);
      ASSERT_NE(f->standing_env, VLUA_NOENV);
      int top = lua_gettop(L);
      for (int v = -100; v <= 100; v += 5) {
         SCOPED_TRACE(v);
         for (const char* fn : {"faction_player_friend", "faction_player_enemy"}) {
            vlua_getenv(f->standing_env, fn);
            lua_pushnumber(L, v);
            ASSERT_EQ(vlua_pcall(f->standing_env, 1, 1), 0) << fn << ": " << lua_tostring(L, -1);
            EXPECT_TRUE(lua_isboolean(L, -1)) << fn;
            lua_pop(L, 1);
         }
         vlua_getenv(f->standing_env, "faction_standing_text");
         lua_pushnumber(L, v);
         ASSERT_EQ(vlua_pcall(f->standing_env, 1, 1), 0) << lua_tostring(L, -1);
         EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
         lua_pop(L, 1);
         for (int override : {-1, 0, 1})
            for (int bribed : {0, 1}) {
               vlua_getenv(f->standing_env, "faction_standing_broad");
               lua_pushnumber(L, v);
               lua_pushboolean(L, bribed);
               lua_pushnumber(L, override);
               ASSERT_EQ(vlua_pcall(f->standing_env, 3, 1), 0) << lua_tostring(L, -1);
               EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
               lua_pop(L, 1);
            }
         vlua_getenv(f->standing_env, "faction_hit");
         lua_pushnumber(L, v);
         lua_pushnumber(L, -10);
         lua_pushstring(L, "kill");
         lua_pushboolean(L, 0);
         ASSERT_EQ(vlua_pcall(f->standing_env, 4, 1), 0) << lua_tostring(L, -1);
         EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
         lua_pop(L, 1);
      }
      EXPECT_EQ(lua_gettop(L), top);
   }
}

// Ships: every size class of the design, the licences that gate them, and each
// ship but the carrier's fighter sold at some shipyard.
TEST(UniversePack, ShipClassesLicencesAndShipyards) {
   struct Want {
      const char* ship;
      const char* cls;
      const char* license;
   } wants[] = {
      {"Wisp", "Fighter", ""},          {"Kestrel", "Fighter", ""},     {"Dart", "Interceptor", ""},
      {"Skiff", "Courier", ""},         {"Drover", "Freighter", ""},    {"Lancer", "Corvette", ""},
      {"Bulwark", "Gunboat", ""},       {"Citadel", "Carrier", "Ordnance License"},
      {"Ironbarge", "Bulk Freighter", "Capital Hull License"},
   };

   std::set<std::string> sold, sold_outfits;
   for (int i = 0; i < array_size(planet_stack); i++) {
      const Planet* p = &planet_stack[i];
      if (p->tech == nullptr || systemsOf(p->name.c_str()).empty())
         continue;
      if (planet_hasService(p, PLANET_SERVICE_SHIPYARD)) {
         const Ship** ships = tech_listShips(p->tech);
         for (int j = 0; j < array_size(ships); j++)
            sold.insert(ships[j]->name);
         array_free(ships);
      }
      if (planet_hasService(p, PLANET_SERVICE_OUTFITS)) {
         const Outfit** outfits = tech_listOutfits(p->tech);
         for (int j = 0; j < array_size(outfits); j++)
            sold_outfits.insert(outfits[j]->name);
         array_free(outfits);
      }
   }
   for (const Want& w : wants) {
      SCOPED_TRACE(w.ship);
      const Ship* s = ship_get(w.ship);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->class_, w.cls);
      EXPECT_EQ(s->license, w.license);
      if (*w.license != '\0') {
         const Outfit* lic = outfit_get(w.license);
         ASSERT_NE(lic, nullptr);
         EXPECT_TRUE(outfit_isLicense(lic));
         EXPECT_EQ(sold_outfits.count(w.license), 1u) << "the licence is sold somewhere";
      }
      EXPECT_EQ(sold.count(w.ship), std::string(w.ship) == "Wisp" ? 0u : 1u);
   }
   // Every map outfit is sold somewhere.
   for (const char* map : {"Meridian Chart", "Frontier Chart", "Driftborn Star Notes",
                           "Galactic Chart", "System Survey"})
      EXPECT_EQ(sold_outfits.count(map), 1u) << map;
}

// Every tech group's items resolve, every slot kind and size has its outfits, and
// every outfit but the fighters is stocked by some outfitter.
TEST(UniversePack, TechGroupsResolveAndStockEveryOutfit) {
   std::string* groups = tech_listGroupNames();
   ASSERT_GT(array_size(groups), 0);
   array_free(groups);
   std::set<std::string> stocked;
   for (int i = 0; i < array_size(planet_stack); i++) {
      const Planet* p = &planet_stack[i];
      if (p->tech == nullptr)
         continue;
      std::string* items = tech_listItemNames(p->tech);
      EXPECT_GT(array_size(items), 0) << p->name;
      array_free(items);
      const Outfit** outfits = tech_listOutfits(p->tech);
      for (int j = 0; j < array_size(outfits); j++)
         stocked.insert(outfits[j]->name);
      array_free(outfits);
   }
   // Each kind and size of slot has an outfit of its own beside the cores, and
   // each is sold somewhere (ammunition and fighters come with their launchers
   // and bays).
   std::set<std::pair<int, int>> kinds;
   for (int i = 0; i < array_size(outfit_stack); i++) {
      const Outfit* o = &outfit_stack[i];
      if (o->slot.spid == 0)
         kinds.insert({o->slot.type, o->slot.size});
      if (outfit_isFighter(o))
         continue;
      EXPECT_EQ(stocked.count(o->name), 1u) << o->name << " is sold nowhere";
   }
   for (int type : {OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_WEAPON})
      for (int size : {OUTFIT_SLOT_SIZE_SMALL, OUTFIT_SLOT_SIZE_MEDIUM, OUTFIT_SLOT_SIZE_LARGE})
         EXPECT_EQ(kinds.count({type, size}), 1u) << "no outfit for slot kind " << type << " size " << size;
}

// The second modification hands the pirate harbour to the fleet and back.
TEST(UniversePack, CinderholdTakenAndGivenBack) {
   const Planet* p = planet_get("Cinderhold");
   ASSERT_NE(p, nullptr);
   ASSERT_EQ(p->faction, faction_get("Reavers"));
   auto sellsDriver = [&] {
      const Outfit** outfits = tech_listOutfits(planet_get("Cinderhold")->tech);
      bool found = false;
      for (int i = 0; i < array_size(outfits); i++)
         found = found || outfits[i]->name == "Cinder Driver";
      array_free(outfits);
      return found;
   };
   EXPECT_TRUE(sellsDriver());
   size_t err0 = harness_stderr().size();
   ASSERT_TRUE(harness_lua("diff.apply('Cinderhold Taken')"));
   EXPECT_EQ(planet_get("Cinderhold")->faction, faction_get("Bastion"));
   EXPECT_FALSE(sellsDriver());
   ASSERT_TRUE(harness_lua("diff.remove('Cinderhold Taken')"));
   EXPECT_EQ(planet_get("Cinderhold")->faction, faction_get("Reavers"));
   EXPECT_TRUE(sellsDriver());
   EXPECT_EQ(harness_stderr().substr(err0), "");
}

namespace {

}  // namespace

// A new game: the start ship in flight in the start system, near a planet that
// lets the player land, and the first seconds pass without a warning.
TEST(UniversePack, NewGameStartsInFlightNearALandablePlanet) {
   ASSERT_TRUE(harness_newGame("Universe Tester"));
   ASSERT_NE(cur_system, nullptr);
   EXPECT_EQ(cur_system->name, start_system());
   EXPECT_EQ(player.p->ship->name, start_ship());

   size_t err0 = harness_stderr().size();
   for (int i = 0; i < 120; i++)
      harness_step(16);

   const Planet* near = nullptr;
   double best = 1e18;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* p = cur_system->planets[i];
      if (!p->real || !planet_hasService(p, PLANET_SERVICE_LAND))
         continue;
      double d = std::hypot(p->pos.x - player.p->solid.pos.x, p->pos.y - player.p->solid.pos.y);
      if (d < best) {
         best = d;
         near = p;
      }
   }
   ASSERT_NE(near, nullptr);
   EXPECT_LT(best, 2000.) << near->name;
   EXPECT_TRUE(near->can_land) << near->name << ": " << near->land_message;

   // Landing answers at the start standings: the capital lets anyone land, the
   // fortresses want a record the player lacks and take no money, the pirate
   // harbour sells its berths.
   for (auto [planet, want] : std::vector<std::pair<const char*, const char*>>{
           {"Pellow", "true,false"}, {"Ironhold", "false,false"}, {"Stonewatch", "false,false"},
           {"Cinderhold", "false,true"}, {"Lumen Hollow", "true,false"}}) {
      std::string got;
      EXPECT_TRUE(harness_lua(std::string("local a, b = planet.get('") + planet +
                                 "'):canLand() return tostring(a) .. ',' .. tostring(b)",
                              &got))
         << got;
      EXPECT_EQ(got, want) << planet;
   }

   render_all(0., 0.);
   harness_screenshot("universe_start.png");

   // The start system is safe: a new player who idles for a minute among its
   // traffic is still alive and unharmed in armour.
   for (int i = 0; i < 600 && player.p != nullptr; i++)
      harness_step(100);
   ASSERT_NE(player.p, nullptr) << "the new player died idling in " << start_system();
   EXPECT_EQ(player.p->armour, player.p->armour_max);
   std::string err = harness_stderr().substr(err0);
   EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
}

// Every system in turn, two game minutes at four times the normal speed with the
// player's ship untouchable: the present factions' pilots come and go, the pilot
// count stays bounded and nothing warns or fails in a script. The frames are
// stepped without drawing; the last of each system is drawn and kept as
// universe_run_<system>.png.
TEST(UniversePack, EverySystemRunsTwoGameMinutes) {
   // The new game of the test before; alone, one of its own.
   if (player.p == nullptr) {
      ASSERT_TRUE(harness_newGame("Universe Tester"));
   }
   ASSERT_NE(player.p, nullptr);
   pilot_setFlag(player.p, PILOT_INVINCIBLE);
   size_t err0 = harness_stderr().size();
   double saved_mod = dt_mod;
   int spawned_anywhere = 0;
   for (int i = 0; i < array_size(systems_stack); i++) {
      std::string name = systems_stack[i].name;
      SCOPED_TRACE(name);
      ASSERT_EQ(space_init(name.c_str()), 0);
      dt_mod = 4.;
      std::set<unsigned int> seen;
      int most = 0;
      // 300 frames of 0.1 s real time, each 0.4 s of game time in 12 steps.
      for (int f = 0; f < 300; f++) {
         harness_step(100);
         for (int k = 0; k < array_size(pilot_stack); k++)
            if (!pilot_isPlayer(pilot_stack[k]))
               seen.insert(pilot_stack[k]->id);
         most = std::max(most, array_size(pilot_stack));
      }
      spawned_anywhere += (int)seen.size();
      EXPECT_LT(most, 80) << "pilots at most";
      EXPECT_NE(player.p, nullptr);
      render_all(0., 0.);
      std::string file = "universe_run_" + name + ".png";
      std::replace(file.begin(), file.end(), ' ', '_');
      harness_screenshot(file);
      ASSERT_NE(player.p, nullptr);
   }
   dt_mod = saved_mod;
   // The spawn scripts put pilots in space through pilot.add: the factions
   // present show up somewhere.
   EXPECT_GT(spawned_anywhere, 0);
   std::string err = harness_stderr().substr(err0);
   EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
   EXPECT_EQ(err.find("rror"), std::string::npos) << err;
}
