// The AI in the real program on dat/: the pack's profiles load without a
// warning, and two pilots of enemy factions flying the "patrol" profile close in
// and engage each other, firing, without a script error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <SDL.h>
#include <SDL_image.h>
#include <string>
#include <set>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "velk.hpp"
#include "weapon.hpp"
#include "camera.hpp"
#include "opengl.hpp"
#include "render.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Draws the game around a point and keeps the frame as a PNG.
void screenshotAt(const std::string& name, const vec2& at) {
   camera_X = at.x;
   camera_Y = at.y;
   camera_Z = 1.;
   render_all(0., 0.);
   harness_screenshot(name);
}

TEST(AiRun, PackProfilesLoad) {
   ASSERT_TRUE(harness_running());
   for (const char* name : {"dummy", "escort", "player", "patrol"}) {
      const AI_Profile* prof = ai_getProfile(name);
      ASSERT_NE(prof, nullptr) << name;
      EXPECT_NE(prof->control, -2) << name;
      EXPECT_NE(prof->control_manual, -2) << name;
      EXPECT_NE(prof->refuel, -2) << name;
   }
   EXPECT_NE(equip_env, VLUA_NOENV);
   std::string err = harness_stderr();
   EXPECT_EQ(err.find("AI"), std::string::npos) << err;
}

TEST(AiRun, EnemyPatrolsEngage) {
   ASSERT_TRUE(harness_running());
   ASSERT_GT(array_size(systems_stack), 0);
   space_init(systems_stack[0].name.c_str());
   pilots_clean(); // only the two of the test
   space_spawn = 0;
   size_t err_before = harness_stderr().size();
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   vec2 pa, pb;
   vect_cset(&pa, -1200., 0.);
   vect_cset(&pb, 1200., 0.);
   Pilot* a = pilot_get(pilot_create(ship_get("Dart"), "Raider", faction_get("Reavers"), "patrol", 0., &pa,
                                     nullptr, f, 0, -1));
   Pilot* b = pilot_get(pilot_create(ship_get("Wisp"), "Guard", faction_get("Bastion"), "patrol", M_PI, &pb,
                                     nullptr, f, 0, -1));
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   const double dt = 1. / 30.;
   double start = vect_dist(&a->solid.pos, &b->solid.pos);
   // Thinking and moving (the frame update's share of it: timers and the body).
   // Read back each step: hits may end the fight early, so what counts is that
   // both closed in, attacked each other and fired at some point.
   int fired[2] = {0, 0}; // weapons of each in flight, summed over the steps
   int engaged[2] = {0, 0};
   double closest = start;
   for (int i = 0; i < 30 * 20; i++) {
      for (Pilot* p : {a, b}) {
         p->tcontrol -= dt;
         ai_think(p, dt);
         p->solid.update(&p->solid, dt);
         for (int j = 0; j < array_size(p->outfits); j++)
            if (p->outfits[j]->timer > 0.)
               p->outfits[j]->timer -= dt;
      }
      for (int j = 0; j < array_size(wbackLayer); j++) {
         fired[0] += wbackLayer[j]->parent == a->id;
         fired[1] += wbackLayer[j]->parent == b->id;
      }
      weapons_updateLayer(dt, 0);
      weapons_purge();
      closest = std::min(closest, vect_dist(&a->solid.pos, &b->solid.pos));
      engaged[0] |= a->task != nullptr && a->task->name == "__attack" && a->target == b->id;
      engaged[1] |= b->task != nullptr && b->task->name == "__attack" && b->target == a->id;
   }
   EXPECT_GT(fired[0], 0);
   EXPECT_GT(fired[1], 0);
   EXPECT_GT(vect_odist(&a->solid.vel) + vect_odist(&b->solid.vel), 0.);
   EXPECT_LT(closest, start);
   EXPECT_TRUE(engaged[0]);
   EXPECT_TRUE(engaged[1]);
   std::string err = harness_stderr().substr(err_before);
   EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
   EXPECT_EQ(err.find("ai ->"), std::string::npos) << err;
   pilots_clean();
   weapon_clear();
   space_spawn = 1;
}

// A pilot ordered to leave or land, then (that order cleared) to another jump
// or planet, makes for the new one: nothing of the first order's way is kept.
TEST(AiRun, ANewOrderMakesForItsOwnDestination) {
   ASSERT_TRUE(harness_running());
   const int guild = faction_get("Guild");
   // Jumps and planets of a system an AI pilot of the Guild may use.
   auto jumps = [](const StarSystem* s) {
      std::vector<int> out;
      for (int i = 0; i < array_size(s->jumps); i++)
         if (s->jumps[i].target != nullptr && !jp_isFlag(&s->jumps[i], JP_HIDDEN | JP_EXITONLY))
            out.push_back(i);
      return out;
   };
   auto ports = [&](const StarSystem* s) {
      std::vector<int> out;
      for (int i = 0; i < array_size(s->planets); i++) {
         const Planet* p = s->planets[i];
         if (p->real && planet_hasService(p, PLANET_SERVICE_LAND) && planet_hasService(p, PLANET_SERVICE_INHABITED) &&
             !areEnemies(guild, p->faction))
            out.push_back(i);
      }
      return out;
   };
   StarSystem* sys = nullptr;
   for (int i = 0; i < array_size(systems_stack) && sys == nullptr; i++)
      if (jumps(&systems_stack[i]).size() >= 2 && ports(&systems_stack[i]).size() >= 2)
         sys = &systems_stack[i];
   ASSERT_NE(sys, nullptr) << "the pack has no system with two jumps and two ports";
   ASSERT_EQ(space_init(sys->name.c_str()), 0);
   space_spawn = 0;
   size_t err_before = harness_stderr().size();
   std::vector<int> js = jumps(cur_system), ps = ports(cur_system);

   struct Case {
      const char* order;
      std::string first, second; // the order's argument, as Lua
      int want_first, want_second;
      int Pilot::*nav;
      vec2 second_pos;
   } cases[] = {
      {"hyperspace", "'" + cur_system->jumps[js[0]].target->name + "'",
       "'" + cur_system->jumps[js[1]].target->name + "'", js[0], js[1], &Pilot::nav_hyperspace,
       cur_system->jumps[js[1]].pos},
      {"land", "'" + cur_system->planets[ps[0]]->name + "'", "'" + cur_system->planets[ps[1]]->name + "'", ps[0],
       ps[1], &Pilot::nav_planet, cur_system->planets[ps[1]]->pos},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.order);
      pilots_clean();
      std::string out;
      ASSERT_TRUE(harness_lua("local p = pilot.add('Drover', 'Guild', vec2.new(0, 0), 'Leaver', {ai = 'trader'}) "
                              "p:control() p:" + std::string(c.order) + "(" + c.first + ") return p:id()",
                              &out))
         << out;
      Pilot* p = pilot_get((unsigned int)std::stoul(out));
      ASSERT_NE(p, nullptr);
      for (int i = 0; i < 10; i++)
         update_routine(1. / 30.);
      ASSERT_EQ(pilot_get(p->id), p);
      ASSERT_EQ(p->*c.nav, c.want_first);
      ASSERT_TRUE(harness_lua("for _, p in ipairs(pilot.get()) do if p:id() == " + std::to_string(p->id) +
                                 " then p:taskClear() p:" + c.order + "(" + c.second + ") end end",
                              &out))
         << out;
      for (int i = 0; i < 90; i++)
         update_routine(1. / 30.);
      ASSERT_EQ(pilot_get(p->id), p);
      EXPECT_EQ(p->*c.nav, c.want_second);
      // Under way to it.
      double dx = c.second_pos.x - p->solid.pos.x, dy = c.second_pos.y - p->solid.pos.y;
      EXPECT_GT(p->solid.vel.x * dx + p->solid.vel.y * dy, 0.)
         << "flying (" << p->solid.vel.x << ", " << p->solid.vel.y << ") from (" << p->solid.pos.x << ", "
         << p->solid.pos.y << ") to (" << c.second_pos.x << ", " << c.second_pos.y << ")";
   }
   std::string err = harness_stderr().substr(err_before);
   EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
   pilots_clean();
   space_spawn = 1;
}

// A patrol closes in on an enemy that does not move and shoots it to pieces.
TEST(AiRun, PatrolDestroysAStationaryEnemy) {
   ASSERT_TRUE(harness_running());
   ASSERT_EQ(space_init("Verrin"), 0);
   pilots_clean();
   space_spawn = 0;
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   vec2 pa, pb;
   vect_cset(&pa, 0., 0.);
   vect_cset(&pb, 900., 300.);
   Pilot* a = pilot_get(pilot_create(ship_get("Dart"), "Hunter", faction_get("Bastion"), "patrol", 0., &pa, nullptr, f,
                                     0, -1));
   Pilot* b = pilot_get(pilot_create(ship_get("Wisp"), "Sitting Duck", faction_get("Reavers"), "dummy", 0., &pb,
                                     nullptr, f, 0, -1));
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   unsigned int bid = b->id;
   int step = 0;
   int shots = 0;
   for (; step < 30 * 180 && pilot_get(bid) != nullptr; step++) {
      update_routine(1. / 30.);
      shots += array_size(wfrontLayer) + array_size(wbackLayer);
   }
   EXPECT_GT(shots, 0);
   EXPECT_EQ(pilot_get(bid), nullptr) << "still there after " << step / 30 << " s";
   pilots_clean();
   space_spawn = 1;
}

// Sum of the presence the pilots of a faction hold (those marked for deletion
// hand theirs back at the next delete pass).
double held(int faction) {
   double sum = 0.;
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_stack[i]->faction == faction)
         sum += pilot_stack[i]->presence;
   return sum;
}

// The pack's systems fill from their factions' spawn scripts, and the traffic
// lives: ships leave by landing or jumping, enemies fight, nothing fails.
TEST(AiRun, SystemsFillByPresenceAndTheirTrafficLives) {
   ASSERT_TRUE(harness_running());
   for (const char* name : {"Brannock", "Ashmere"}) {
      SCOPED_TRACE(name);
      size_t err_before = harness_stderr().size();
      // A fixed draw: which groups spawn, and whether a ship lands or jumps
      // within the two minutes, depend on it.
      rng_seed(20261215);
      ASSERT_EQ(space_init(name), 0);
      int spawned = 0, holding = 0;
      for (int i = 0; i < array_size(cur_system->presences); i++) {
         const SystemPresence& sp = cur_system->presences[i];
         SCOPED_TRACE(faction_name(sp.faction));
         // Every faction present takes its share, never far beyond it, and
         // its entry counts exactly what its pilots hold.
         EXPECT_EQ(sp.used, held(sp.faction));
         // The pre-simulation on entry already fights, lands and jumps, so
         // a faction can have lost all it spawned: count those that hold some.
         holding += (sp.value >= 30. && sp.used > 0.);
         EXPECT_LE(sp.used, sp.value + 60.);
         spawned += sp.used > 0.;
         std::printf("%s %s: presence %.0f, used %.0f\n", name, faction_name(sp.faction), sp.value, sp.used);
      }
      EXPECT_GT(spawned, 0);
      EXPECT_GE(holding, 2);

      // Two game minutes.
      std::vector<unsigned int> ids;
      for (int i = 0; i < array_size(pilot_stack); i++)
         ids.push_back(pilot_stack[i]->id);
      std::set<unsigned int> landing, jumping, boarding;
      int fights = 0, hits = 0;
      for (int step = 0; step < 30 * 120; step++) {
         update_routine(1. / 30.);
         for (int i = 0; i < array_size(pilot_stack); i++) {
            const Pilot* p = pilot_stack[i];
            if (pilot_isFlag(p, PILOT_LANDING))
               landing.insert(p->id);
            if (pilot_isFlag(p, PILOT_HYP_PREP))
               jumping.insert(p->id);
            if (pilot_isFlag(p, PILOT_BOARDING))
               boarding.insert(p->id);
            fights += p->task != nullptr && p->task->name == "__attack";
            hits += p->armour < p->armour_max || p->shield < p->shield_max;
         }
         for (int i = 0; i < array_size(cur_system->presences); i++)
            EXPECT_GE(cur_system->presences[i].used, 0.);
         // A frame of the fighting, once a minute.
         if (step % 1800 == 900) {
            for (int i = 0; i < array_size(pilot_stack); i++) {
               const Pilot* p = pilot_stack[i];
               if (p->task != nullptr && p->task->name == "__attack") {
                  screenshotAt(std::string("traffic_") + name + "_" + std::to_string(step / 1800) + ".png", p->solid.pos);
                  break;
               }
            }
         }
      }
      int gone = 0;
      for (unsigned int id : ids)
         gone += pilot_get(id) == nullptr;
      EXPECT_GT(gone, 0) << "nobody left the system";
      EXPECT_GT(landing.size() + jumping.size(), 0u);
      for (int i = 0; i < array_size(cur_system->presences); i++)
         EXPECT_EQ(cur_system->presences[i].used, held(cur_system->presences[i].faction));
      std::string err = harness_stderr().substr(err_before);
      EXPECT_EQ(err.find("ai ->"), std::string::npos) << err;
      EXPECT_EQ(err.find("Lua"), std::string::npos) << err;
      EXPECT_EQ(err.find("rror"), std::string::npos) << err;
      std::printf("%s: %d gone, %d landing, %d jumping, %d pilot-steps fighting, %d damaged, %d boarding\n",
                  name, gone, (int)landing.size(), (int)jumping.size(), fights, hits, (int)boarding.size());
   }
   pilots_clean();
}

// Traders on their way out when a change of the universe drops every pilot's
// planet and jump targets (a system's planets and jumps may be numbered anew):
// each takes its destination again and lands or jumps there; one whose
// destination the change removed, or that is ordered to it just before,
// gives the trip up and leaves another way. No AI error meanwhile. The player
// is in the system, as the engine drops the targets only then.
TEST(AiRun, TradersGoOnAfterAUniverseChange) {
   ASSERT_TRUE(harness_running());
   if (player.p == nullptr) {
      ASSERT_TRUE(harness_newGame("Wayfarer"));
      for (int i = 0; i < 4; i++)
         harness_step(16);
      if (paused)
         unpause_game();
   }
   ASSERT_NE(player.p, nullptr);
   if (cur_system == nullptr || cur_system->name != "Tessaly") {
      ASSERT_EQ(space_init("Tessaly"), 0);
   }
   space_spawn = 0;
   std::string out;

   struct Traveller {
      const char* what;
      const char* order; // Lua, p the trader
      const char* near;  // where it starts: near this planet or this jump's way; "" the system's centre
      const char* to;    // where it must leave for; "" anywhere
      bool under_way;    // on its way when the change comes; else ordered just before
   };
   struct Case {
      const char* change;
      bool relay_before;
      std::vector<Traveller> travellers;
   } cases[] = {
      {"diff.apply('Vesper Relay')",
       false,
       {
          {"landing on Lumen Hollow", "p:control() p:land('Lumen Hollow')", "Lumen Hollow", "Lumen Hollow", true},
          {"jumping to Sefari", "p:control() p:hyperspace('Sefari')", "Sefari", "Sefari", true},
          {"leaving its own way", "", "Lumen Hollow", "", true},
          {"leaving its own way", "", "Sefari", "", true},
       }},
      {"diff.remove('Vesper Relay')",
       true,
       {
          {"landing on Lumen Hollow", "p:control() p:land('Lumen Hollow')", "Lumen Hollow", "Lumen Hollow", true},
          {"landing on the relay", "p:control() p:land('Vesper Relay')", "Vesper Relay", "", true},
          {"jumping to Verrin", "p:control() p:hyperspace('Verrin')", "Verrin", "", true},
          {"ordered to Verrin", "p:control() p:hyperspace('Verrin')", "", "", false},
       }},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.change);
      ASSERT_TRUE(harness_lua(c.relay_before ? "diff.apply('Vesper Relay')" : "diff.remove('Vesper Relay')", &out))
         << out;
      pilots_clean();
      size_t err_before = harness_stderr().size();
      // A start 1,500 units short of the place, toward the centre of the system.
      auto startNear = [](const char* name) {
         vec2 at;
         vect_cset(&at, 0., 0.);
         for (int i = 0; i < array_size(cur_system->planets); i++)
            if (cur_system->planets[i]->name == name)
               at = cur_system->planets[i]->pos;
         for (int i = 0; i < array_size(cur_system->jumps); i++)
            if (cur_system->jumps[i].target != nullptr && cur_system->jumps[i].target->name == name)
               at = cur_system->jumps[i].pos;
         double d = std::hypot(at.x, at.y);
         if (d > 0.)
            vect_cset(&at, at.x * (d - 1500.) / d, at.y * (d - 1500.) / d);
         return at;
      };
      auto add = [&](const Traveller& t) -> unsigned int {
         vec2 at = startNear(t.near);
         std::string id;
         EXPECT_TRUE(harness_lua("local p = pilot.add('Drover', 'Guild', vec2.new(" + std::to_string(at.x) + ", " +
                                    std::to_string(at.y) + "), 'Drover', {ai = 'trader'}) " + t.order +
                                    " return p:id()",
                                 &id))
            << id;
         return (unsigned int)std::strtoul(id.c_str(), nullptr, 10);
      };
      std::vector<unsigned int> ids;
      for (const Traveller& t : c.travellers)
         ids.push_back(t.under_way ? add(t) : 0u);
      // Under way: each flies its way to its destination.
      for (int step = 0; step < 30 * 5; step++) {
         bool all = true;
         for (size_t i = 0; i < ids.size(); i++) {
            const Pilot* p = ids[i] != 0 ? pilot_get(ids[i]) : nullptr;
            if (c.travellers[i].under_way && (p == nullptr || p->task == nullptr || p->task->subtask == nullptr))
               all = false;
         }
         if (all)
            break;
         update_routine(1. / 30.);
      }
      for (size_t i = 0; i < ids.size(); i++) {
         if (!c.travellers[i].under_way)
            continue;
         const Pilot* p = pilot_get(ids[i]);
         ASSERT_NE(p, nullptr) << c.travellers[i].what;
         ASSERT_TRUE(p->task != nullptr && p->task->subtask != nullptr) << c.travellers[i].what << " not under way";
         ASSERT_FALSE(pilot_isFlag(p, PILOT_LANDING) || pilot_isFlag(p, PILOT_HYP_PREP)) << c.travellers[i].what;
      }
      for (size_t i = 0; i < ids.size(); i++)
         if (!c.travellers[i].under_way)
            ids[i] = add(c.travellers[i]);
      ASSERT_TRUE(harness_lua(c.change, &out)) << out;

      // Where each one leaves for: the planet it lands on or the system it
      // jumps to, as it starts to. One bound for a destination keeps the
      // script's order (the task with the order's data) until then, rather
      // than dropping it and choosing the same way out by chance.
      std::vector<std::string> left(ids.size());
      std::vector<std::string> dropped(ids.size());
      for (int step = 0; step < 30 * 240; step++) {
         bool all = true;
         for (size_t i = 0; i < ids.size(); i++) {
            if (!left[i].empty())
               continue;
            const Pilot* p = pilot_get(ids[i]);
            if (p == nullptr || pilot_isFlag(p, PILOT_DELETE))
               left[i] = "vanished";
            else if (pilot_isFlag(p, PILOT_LANDING))
               left[i] = p->nav_planet >= 0 ? cur_system->planets[p->nav_planet]->name : "a planet";
            else if (pilot_isFlag(p, PILOT_HYP_PREP))
               left[i] = p->nav_hyperspace >= 0 ? cur_system->jumps[p->nav_hyperspace].target->name : "a jump";
            else if (*c.travellers[i].to != '\0' && dropped[i].empty() && (p->task == nullptr || p->task->dat == -2))
               dropped[i] = p->task != nullptr ? p->task->name : "nothing";
            all = all && !left[i].empty();
         }
         if (all)
            break;
         update_routine(1. / 30.);
      }
      for (size_t i = 0; i < ids.size(); i++) {
         const Traveller& t = c.travellers[i];
         SCOPED_TRACE(t.what);
         const Pilot* p = pilot_get(ids[i]);
         EXPECT_FALSE(left[i].empty()) << "still in the system, flying "
                                       << (p != nullptr && p->task != nullptr ? p->task->name : "nothing");
         EXPECT_NE(left[i], "vanished");
         if (*t.to != '\0') {
            EXPECT_EQ(left[i], t.to);
            EXPECT_EQ(dropped[i], "") << "the order was dropped";
         }
      }
      std::string err = harness_stderr().substr(err_before);
      EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
      EXPECT_EQ(err.find("ai ->"), std::string::npos) << err;
      pilots_clean();
   }
   ASSERT_TRUE(harness_lua("diff.remove('Vesper Relay')", &out)) << out;
   space_spawn = 1;
}

} // namespace
