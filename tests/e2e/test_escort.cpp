// Escorts and fighters in the real program on dat/: the player's wing obeys the
// escort keys (attack, hold, clear, return) and docks back into its bays, and an
// AI carrier launches its fighters in a fight and takes them home after it.
// Every wait is counted in game steps, so a slow machine only takes longer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "escort.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "outfit.hpp"
#include "gui.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "pause.hpp"
#include "vlua.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

constexpr uint32_t STEP_MS = 33;

// Steps the game until done() holds, at most max_s seconds of game time; the
// failure names what was waited for.
::testing::AssertionResult stepUntil(const char* what, double max_s, const std::function<bool()>& done) {
   const int steps = (int)(max_s * 1000. / STEP_MS);
   for (int i = 0; i < steps; i++) {
      if (done())
         return ::testing::AssertionSuccess();
      harness_step(STEP_MS);
   }
   if (done())
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << what << ": not after " << max_s << " s of game time";
}

std::vector<PilotOutfitSlot*> bays(const Pilot* p) {
   std::vector<PilotOutfitSlot*> out;
   for (int i = 0; i < array_size(p->outfits); i++)
      if (p->outfits[i]->outfit != nullptr && outfit_isFighterBay(p->outfits[i]->outfit))
         out.push_back(p->outfits[i]);
   return out;
}

// The live fighters of a carrier's escort list.
std::vector<Pilot*> wing(const Pilot* p) {
   std::vector<Pilot*> out;
   for (int i = 0; i < array_size(p->escorts); i++) {
      Pilot* e = pilot_get(p->escorts[i].id);
      if (e != nullptr && !pilot_isFlag(e, PILOT_DELETE))
         out.push_back(e);
   }
   return out;
}

int bayCapacity(const Pilot* p, const PilotOutfitSlot* s) {
   return (int)(s->outfit->u.bay.amount * p->stats.fbay_capacity + 0.5);
}

// Every fighter is back in its bay: none out, none listed, each bay full.
::testing::AssertionResult allDocked(const Pilot* p, const std::vector<unsigned int>& launched) {
   for (unsigned int id : launched) {
      const Pilot* f = pilot_get(id);
      if (f != nullptr && !pilot_isFlag(f, PILOT_DELETE))
         return ::testing::AssertionFailure() << "fighter " << id << " still out";
   }
   if (array_size(p->escorts) != 0)
      return ::testing::AssertionFailure() << array_size(p->escorts) << " escort entries left";
   for (const PilotOutfitSlot* s : bays(p))
      if (s->deployed != 0 || s->quantity != bayCapacity(p, s))
         return ::testing::AssertionFailure()
                << "a bay holds " << s->quantity << "/" << bayCapacity(p, s) << " with " << s->deployed << " out";
   return ::testing::AssertionSuccess();
}

void pressKey(SDL_Keycode key) {
   harness_pushKey(key, 1);
   harness_step(STEP_MS);
   harness_pushKey(key, 0);
   harness_step(STEP_MS);
}

double dist(const Pilot* a, const vec2& b) {
   return vect_dist(&a->solid.pos, &b);
}

bool logHas(const char* text) {
   for (const Mesg& m : mesg_stack)
      if (m.text != nullptr && std::strstr(m.text, text) != nullptr)
         return true;
   return false;
}

Pilot* makePilot(const char* ship, const char* name, const char* faction, const char* ai, double x, double y) {
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   vec2 pos;
   vect_cset(&pos, x, y);
   return pilot_get(pilot_create(ship_get(ship), name, faction_get(faction), ai, 0., &pos, nullptr, f, 0, -1));
}

// A new game in flight, running: nothing left paused by its start.
bool newFlight(const char* name) {
   if (!harness_newGame(name))
      return false;
   for (int i = 0; i < 4; i++)
      harness_step(16);
   if (paused)
      unpause_game();
   return player.p != nullptr;
}

// Traffic stays off while the tests fly, and comes back however they end.
class Escorts : public ::testing::Test {
 protected:
   void SetUp() override { space_spawn = 0; }
   void TearDown() override { space_spawn = 1; }
};

// A new game whose player flies a Citadel at rest at the origin, alone, its
// two fighter bays full; total is the fighters they carry.
void flyCitadel(const char* name, Pilot** me, std::vector<PilotOutfitSlot*>* bay, int* total) {
   ASSERT_TRUE(newFlight(name));
   pilots_clean();
   std::string out;
   ASSERT_TRUE(harness_lua("local n = player.addShip('Citadel', 'Ward Deck', true) player.swapShip(n, true)", &out))
      << out;
   *me = player.p;
   ASSERT_NE(*me, nullptr);
   ASSERT_EQ((*me)->ship->name, "Citadel");
   pilots_clean();
   vect_cset(&(*me)->solid.pos, 0., 0.);
   vect_cset(&(*me)->solid.vel, 0., 0.);
   // A new hull comes with empty bays: fighters are bought like ammunition,
   // and the outfit change builds the weapon sets, as landed.
   pilot_fillAmmo(*me);
   pilot_weaponAuto(*me);
   pilot_weaponSafe(*me);
   *bay = bays(*me);
   ASSERT_EQ(bay->size(), 2u);
   *total = 0;
   for (const PilotOutfitSlot* s : *bay) {
      ASSERT_GT(s->quantity, 0);
      *total += s->quantity;
   }
}

// Launch: the fighter-bay set held until the wing counts total fighters.
void launchWing(Pilot* me, int total) {
   pilot_weapSetPress(me, 1, 1);
   ASSERT_TRUE(stepUntil("the wing launched", 60., [&] { return (int)wing(me).size() == total; }));
   pilot_weapSetPress(me, 1, -1);
}

// The player flies a Citadel with two fighter bays, launches the wing and
// gives it each order by its key.
TEST_F(Escorts, PlayerWingObeysEveryOrderThenDocks) {
   Pilot* me = nullptr;
   std::vector<PilotOutfitSlot*> bay;
   int total = 0;
   ASSERT_NO_FATAL_FAILURE(flyCitadel("Wingleader", &me, &bay, &total));
   ASSERT_NO_FATAL_FAILURE(launchWing(me, total));
   std::vector<unsigned int> launched;
   for (const Pilot* f : wing(me))
      launched.push_back(f->id);
   for (const PilotOutfitSlot* s : bay)
      EXPECT_EQ(s->quantity, 0);
   // They take their places beside the carrier.
   ASSERT_TRUE(stepUntil("the wing formed up", 30., [&] {
      for (const Pilot* f : wing(me))
         if (dist(f, me->solid.pos) > 400.)
            return false;
      return true;
   }));

   // Attack: every fighter goes after the player's target.
   Pilot* foe = makePilot("Dart", "Target Drone", "Reavers", "dummy", 1500., 0.);
   ASSERT_NE(foe, nullptr);
   pilot_setFlag(foe, PILOT_INVINCIBLE);
   me->target = foe->id;
   pressKey(SDLK_END);
   ASSERT_TRUE(stepUntil("every fighter attacking the target", 10., [&] {
      for (const Pilot* f : wing(me))
         if (f->target != foe->id || f->task == nullptr || f->task->name != "__attack")
            return false;
      return true;
   }));
   ASSERT_TRUE(stepUntil("the wing near the target", 30., [&] {
      for (const Pilot* f : wing(me))
         if (dist(f, foe->solid.pos) > 700.)
            return false;
      return true;
   }));
   pilot_delete(foe);
   me->target = me->id;

   // Hold: the wing stays where it is while the carrier moves on.
   pressKey(SDLK_INSERT);
   EXPECT_TRUE(logHas("Holding formation."));
   harness_step(1000);
   std::vector<vec2> held;
   for (const Pilot* f : wing(me))
      held.push_back(f->solid.pos);
   vect_cset(&me->solid.pos, -3000., 2000.);
   for (int i = 0; i < 300; i++)
      harness_step(STEP_MS);
   {
      std::vector<Pilot*> w = wing(me);
      ASSERT_EQ(w.size(), held.size());
      for (size_t i = 0; i < w.size(); i++)
         EXPECT_LT(dist(w[i], held[i]), 150.) << "fighter " << w[i]->id << " left its place";
   }

   // Clear: back to the carrier's side.
   pressKey(SDLK_HOME);
   ASSERT_TRUE(stepUntil("the wing back beside the carrier", 60., [&] {
      for (const Pilot* f : wing(me))
         if (dist(f, me->solid.pos) > 400.)
            return false;
      return true;
   }));

   // Return: every fighter docks and becomes a fighter in its bay again.
   pressKey(SDLK_DELETE);
   EXPECT_TRUE(logHas("Returning to ship."));
   EXPECT_TRUE(stepUntil("the wing docked", 90., [&] { return (bool)allDocked(me, launched); }))
      << allDocked(me, launched).message();
   EXPECT_TRUE(allDocked(me, launched));
   EXPECT_EQ(harness_stderr().find("ai error"), std::string::npos);
}

// An AI carrier in a fight launches its wing, and once the enemy is gone the
// fighters dock again: a patrol that finds the enemy itself, and a raider a
// script orders to attack a ship 700 units away.
TEST_F(Escorts, CarrierLaunchesInCombatAndTakesTheWingHome) {
   ASSERT_TRUE(newFlight("Onlooker"));
   struct Case {
      const char* what;
      const char* ai;
      bool ordered;
   } cases[] = {
      {"patrol on its own", "patrol", false},
      {"raider ordered by a script", "raider", true},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      pilots_clean();
      size_t err_before = harness_stderr().size();
      // Far from the player, so the fight is theirs alone; the enemy is a
      // heavy hull that does not fight back, so it lasts until the wing is out.
      std::string ids;
      ASSERT_TRUE(harness_lua(std::string("local c = pilot.add('Citadel', 'Reavers', vec2.new(30000, 0), "
                                          "'Reaver Carrier', {ai = '") +
                                 c.ai +
                                 "'}) local f = pilot.add('Citadel', 'Bastion', vec2.new(30700, 0), "
                                 "'Bastion Hulk', {ai = 'dummy'}) " +
                                 (c.ordered ? "c:control() c:attack(f) " : "") + "return c:id() .. ' ' .. f:id()",
                              &ids))
         << ids;
      unsigned int cid = 0, fid = 0;
      ASSERT_EQ(std::sscanf(ids.c_str(), "%u %u", &cid, &fid), 2) << ids;
      Pilot* carrier = pilot_get(cid);
      Pilot* foe = pilot_get(fid);
      ASSERT_NE(carrier, nullptr);
      ASSERT_NE(foe, nullptr);
      std::vector<PilotOutfitSlot*> bay = bays(carrier);
      ASSERT_EQ(bay.size(), 2u);
      for (const PilotOutfitSlot* s : bay)
         ASSERT_EQ(s->quantity, bayCapacity(carrier, s));

      ASSERT_TRUE(stepUntil("the carrier launched its wing", 30., [&] { return wing(carrier).size() >= 2; }));
      std::vector<unsigned int> launched;
      ASSERT_TRUE(stepUntil("the fighters attacking the enemy", 15., [&] {
         std::vector<Pilot*> w = wing(carrier);
         for (const Pilot* f : w)
            if (f->target != fid)
               return false;
         for (const Pilot* f : w)
            launched.push_back(f->id);
         return true;
      }));

      // The enemy leaves: the fight is over.
      pilot_delete(foe);
      ASSERT_TRUE(stepUntil("the wing docked", 120., [&] {
         for (Pilot* f : wing(carrier))
            launched.push_back(f->id);
         return (bool)allDocked(carrier, launched);
      })) << allDocked(carrier, launched).message();
      EXPECT_EQ(pilot_get(cid), carrier);
      std::string err = harness_stderr().substr(err_before);
      EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
      EXPECT_EQ(err.find("ai ->"), std::string::npos) << err;
   }
   pilots_clean();
}

// A carrier that starts a fight with empty bays launches once they are full
// again, whatever profile flies it and whether or not that profile's control
// step looks at the bays: an escort and a dummy under a script's orders, and
// the player's own ship flown by a script.
TEST_F(Escorts, CarrierLaunchesWhenItsBaysRefillMidFight) {
   struct Case {
      const char* ai;
      bool player;
   } cases[] = {
      {"escort", false},
      {"dummy", false},
      {"player", true},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.ai);
      Pilot* carrier = nullptr;
      if (c.player) {
         std::vector<PilotOutfitSlot*> full;
         int total = 0;
         ASSERT_NO_FATAL_FAILURE(flyCitadel("Flightdeck", &carrier, &full, &total));
      } else {
         ASSERT_TRUE(player.p != nullptr || newFlight("Flightdeck"));
         pilots_clean();
         carrier = makePilot("Citadel", "Script Carrier", "Reavers", c.ai, 30000., 0.);
         ASSERT_NE(carrier, nullptr);
      }
      Pilot* foe =
         makePilot("Citadel", "Bastion Hulk", "Bastion", "dummy", carrier->solid.pos.x + 700., carrier->solid.pos.y);
      ASSERT_NE(foe, nullptr);
      pilot_setFlag(foe, PILOT_INVINCIBLE);
      std::vector<PilotOutfitSlot*> bay = bays(carrier);
      ASSERT_EQ(bay.size(), 2u);
      for (PilotOutfitSlot* s : bay) {
         pilot_rmAmmo(carrier, s, s->quantity);
         ASSERT_EQ(s->quantity, 0);
      }
      size_t err_before = harness_stderr().size();
      // The carrier and its target as Lua values.
      const std::string pick = "local c, f for _, p in ipairs(pilot.get()) do "
                               "if p:id() == " + std::to_string(carrier->id) + " then c = p end "
                               "if p:id() == " + std::to_string(foe->id) + " then f = p end end " +
                               (c.player ? "c = player.pilot() " : "");
      std::string out;
      ASSERT_TRUE(harness_lua(pick + "c:control() c:attack(f)", &out)) << out;
      ASSERT_NE(carrier->ai, nullptr);
      ASSERT_EQ(carrier->ai->name, c.ai);
      // The fight runs with the bays empty: nothing to launch.
      ASSERT_TRUE(stepUntil("the carrier attacking", 5., [&] {
         return carrier->task != nullptr && carrier->task->name == "attack_forced" && carrier->target == foe->id;
      }));
      for (int i = 0; i < 30; i++)
         harness_step(STEP_MS);
      ASSERT_TRUE(wing(carrier).empty());

      // Fighters come home, or are bought: the bays are full again.
      pilot_fillAmmo(carrier);
      for (const PilotOutfitSlot* s : bay)
         ASSERT_EQ(s->quantity, bayCapacity(carrier, s));
      EXPECT_TRUE(stepUntil("a fighter launched", 10., [&] { return !wing(carrier).empty(); }));
      EXPECT_EQ(carrier->task != nullptr ? carrier->task->name : "nothing", "attack_forced");

      ASSERT_TRUE(harness_lua(pick + "c:control(false)", &out)) << out;
      if (c.player)
         pilot_weapSetPress(carrier, 1, -1);
      std::string err = harness_stderr().substr(err_before);
      EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
      pilots_clean();
   }
}

// A fighter a script hands to another leader has no bay to go home to: it is
// carried no more, so told to return by its new leader it comes to its place
// beside it and follows it instead of trying to dock for ever.
TEST_F(Escorts, HandedOverFighterStopsTryingToDock) {
   ASSERT_TRUE(newFlight("Dockmaster"));
   pilots_clean();
   size_t err_before = harness_stderr().size();
   Pilot* carrier = makePilot("Citadel", "Depot", "Bastion", "dummy", 30000., 0.);
   ASSERT_NE(carrier, nullptr);
   pilot_fillAmmo(carrier);
   std::vector<PilotOutfitSlot*> bay = bays(carrier);
   ASSERT_FALSE(bay.empty());
   vec2 pos = carrier->solid.pos, vel = carrier->solid.vel;
   unsigned int fid = escort_create(carrier, bay[0]->outfit->u.bay.ammo->u.fig.ship.c_str(), &pos, &vel, 0.,
                                    ESCORT_TYPE_BAY, 1, bay[0]->id);
   ASSERT_NE(fid, 0u);
   ASSERT_EQ(pilot_rmAmmo(carrier, bay[0], 1), 1);
   Pilot* other = makePilot("Dart", "New Leader", "Bastion", "dummy", 30000., 1500.);
   ASSERT_NE(other, nullptr);
   std::string out;
   ASSERT_TRUE(harness_lua("local f, l for _, p in ipairs(pilot.get()) do "
                           "if p:id() == " + std::to_string(fid) + " then f = p end "
                           "if p:id() == " + std::to_string(other->id) + " then l = p end end "
                           "f:setLeader(l) l:msg(f, 'e_return')",
                           &out))
      << out;
   Pilot* f = pilot_get(fid);
   ASSERT_NE(f, nullptr);
   EXPECT_EQ(bay[0]->deployed, 0);
   ASSERT_TRUE(stepUntil("the fighter taking up the return order", 5., [&] {
      return f->task != nullptr && f->task->name == "escort_return";
   }));
   ASSERT_TRUE(stepUntil("the fighter following its new leader", 60., [&] {
      return f->task != nullptr && f->task->name == "follow_accurate";
   }));
   EXPECT_EQ(pilot_get(fid), f);
   EXPECT_LT(dist(f, other->solid.pos), 400.);
   std::string err = harness_stderr().substr(err_before);
   EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
   pilots_clean();
}

// A value of a pilot's AI memory as text ("nil" when unset).
std::string aiMem(const Pilot* p, const char* key) {
   lua_State* L = velkL;
   lua_rawgeti(L, LUA_REGISTRYINDEX, p->memory);
   std::string v = "nil";
   if (lua_istable(L, -1)) {
      lua_getfield(L, -1, key);
      if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
         v = lua_tostring(L, -1);
      else if (!lua_isnil(L, -1))
         v = luaL_typename(L, -1);
      lua_pop(L, 1);
   }
   lua_pop(L, 1);
   return v;
}

// The player arrives from hyperspace through the first usable jump, as the
// end of the jump's flight does.
void arriveThroughJump(Pilot* me) {
   int j = -1;
   for (int i = 0; i < array_size(cur_system->jumps) && j < 0; i++)
      if (cur_system->jumps[i].target != nullptr && jp_isUsable(&cur_system->jumps[i]))
         j = i;
   ASSERT_GE(j, 0) << cur_system->name << " has no usable jump";
   const StarSystem* dest = cur_system->jumps[j].target;
   me->nav_hyperspace = j;
   me->fuel = me->fuel_max;
   player_setFlag(PF_JUMP_ARRIVAL_PENDING);
   harness_step(STEP_MS);
   ASSERT_EQ(cur_system, dest);
}

// An order given in one system ends at the jump: the wing holding its place
// or flying home arrives beside the player and follows it, every fighter still
// out, instead of flying back to a point of the system left behind or docking.
TEST_F(Escorts, OrdersEndAtTheJump) {
   struct Case {
      const char* order;
      SDL_Keycode key;
      const char* task;
   } cases[] = {
      {"hold", SDLK_INSERT, "escort_hold"},
      {"return", SDLK_DELETE, "escort_return"},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.order);
      Pilot* me = nullptr;
      std::vector<PilotOutfitSlot*> bay;
      int total = 0;
      ASSERT_NO_FATAL_FAILURE(flyCitadel("Wayfarer", &me, &bay, &total));
      ASSERT_NO_FATAL_FAILURE(launchWing(me, total));
      size_t err_before = harness_stderr().size();
      // The order is taken far from the player, who then leaves.
      vect_cset(&me->solid.pos, 5000., -3000.);
      pressKey(c.key);
      ASSERT_TRUE(stepUntil("the wing taking the order", 5., [&] {
         for (const Pilot* f : wing(me))
            if (f->task == nullptr || f->task->name != c.task)
               return false;
         return true;
      }));
      std::vector<Pilot*> w = wing(me);
      ASSERT_EQ((int)w.size(), total);
      ASSERT_NO_FATAL_FAILURE(arriveThroughJump(me));

      for (int i = 0; i < 300; i++)
         harness_step(STEP_MS);
      ASSERT_EQ(wing(me), w) << "the wing changed after the jump";
      for (const Pilot* f : w) {
         EXPECT_EQ(aiMem(f, "order"), "nil") << "fighter " << f->id;
         EXPECT_TRUE(f->task != nullptr && f->task->name == "follow_accurate")
            << "fighter " << f->id << " flies " << (f->task != nullptr ? f->task->name : "nothing");
         EXPECT_LT(dist(f, me->solid.pos), 600.) << "fighter " << f->id;
      }
      std::string err = harness_stderr().substr(err_before);
      EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
   }
}

// Every escort of a leader holds a place of its own beside it: a fighter that
// docked and launched again takes a free place, not that of one still out, and
// pilots a script gives a leader take free places when they join it.
TEST_F(Escorts, EachEscortTakesAFreePlace) {
   auto distinctAngles = [](const std::vector<Pilot*>& w) -> ::testing::AssertionResult {
      std::vector<std::string> seen;
      for (const Pilot* f : w) {
         std::string a = aiMem(f, "angle");
         if (std::find(seen.begin(), seen.end(), a) != seen.end())
            return ::testing::AssertionFailure() << "two escorts at angle " << a;
         seen.push_back(a);
      }
      return ::testing::AssertionSuccess();
   };

   // Launch, dock the first fighter out, launch again.
   Pilot* me = nullptr;
   std::vector<PilotOutfitSlot*> bay;
   int total = 0;
   ASSERT_NO_FATAL_FAILURE(flyCitadel("Marshal", &me, &bay, &total));
   ASSERT_NO_FATAL_FAILURE(launchWing(me, total));
   harness_step(1000);
   EXPECT_TRUE(distinctAngles(wing(me)));
   Pilot* first = wing(me).front();
   first->solid.pos = me->solid.pos;
   first->solid.vel = me->solid.vel;
   ASSERT_EQ(pilot_dock(first, me), 0);
   ASSERT_TRUE(stepUntil("the fighter docked", 2., [&] { return (int)wing(me).size() == total - 1; }));
   ASSERT_NO_FATAL_FAILURE(launchWing(me, total));
   harness_step(1000);
   EXPECT_TRUE(distinctAngles(wing(me)));

   // Three pilots made without a leader, then given one by a script.
   pilots_clean();
   std::string out;
   ASSERT_TRUE(harness_lua("local l = pilot.add('Dart', 'Bastion', vec2.new(20000, 0), 'Lead', {ai = 'dummy'}) "
                           "for i = 1, 3 do "
                           "local f = pilot.add('Dart', 'Bastion', vec2.new(20000, 300 * i), 'Wing', {ai = 'escort'}) "
                           "f:setLeader(l) end "
                           "return l:id()",
                           &out))
      << out;
   Pilot* lead = pilot_get((unsigned int)std::stoul(out));
   ASSERT_NE(lead, nullptr);
   ASSERT_EQ(wing(lead).size(), 3u);
   harness_step(1000);
   EXPECT_TRUE(distinctAngles(wing(lead)));
   pilots_clean();
}

} // namespace
