// The first minutes of a new player on dat/ in the real program: a new game
// started from the main menu by the keyboard beside a station the map names,
// the way out of the start system with H and J, ships of each kind answering a
// hail (raiders with a toll the pilot can pay), the afterburner on the default
// keys, a battle of every faction of the pack with no warning, and a raider
// disabling and boarding its prey.
// Steps run without drawing, except the frames that handle pushed keys.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "comm.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "messages.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "player_target.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "start.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_tk.hpp"
#include "weapon.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

void press(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
}

// Game steps as the frame loop runs them (autonav and its time compression
// included), without drawing.
void step(int n) {
   const double dt = 1. / 30.;
   for (int i = 0; i < n; i++) {
      harness_advance(33);
      if (player_isFlying())
         player_updateAutonav(dt);
      double g = dt * dt_mod;
      int k = std::max(1, (int)std::ceil(g * 30. - 1e-9));
      for (int j = 0; j < k; j++)
         update_routine(g / k);
   }
}

// The warnings written since `from` (an offset into standard error).
std::string warningsSince(size_t from) {
   std::string err = harness_stderr().substr(from);
   std::string out;
   size_t pos = 0;
   while ((pos = err.find("Warning", pos)) != std::string::npos) {
      size_t end = err.find('\n', pos);
      out += err.substr(pos, end - pos) + "\n";
      pos = end;
   }
   return out;
}

// The dialogues' answers: the pilot's name for the prompt, "no" to every
// question (or "yes" while answer_yes is set), OK to every message; the texts
// shown are kept.
std::vector<std::string> shown;
unsigned int answered = 0;
bool answer_yes = false;
void answerHook(void) {
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || t->id == answered)
      return;
   if (t->name == "dlgInput") {
      if (!harness_pushText("Newcomer")) // not focused yet: next frame
         return;
      press(SDLK_RETURN);
   } else if (t->name == "dlgYesNo") {
      shown.push_back(window_getwgt(t->id, "txtYesNo")->dat.txt.text);
      press(answer_yes ? SDLK_y : SDLK_n);
   } else if (t->name == "dlgMsg") {
      shown.push_back(window_getwgt(t->id, "txtMsg")->dat.txt.text);
      press(SDLK_RETURN);
   } else
      return;
   answered = t->id;
}

size_t err_start = 0;

// The new game the first test starts from the main menu's N; a later test run
// alone starts it here the same way (same seed, same answers).
void startGame(void) {
   if (player.p == nullptr) {
      dialogue_frameHook = answerHook;
      rng_seed(20261215);
      press(SDLK_n);
      for (int i = 0; i < 10 && player.p == nullptr; i++)
         harness_frame(16);
   }
   ASSERT_NE(player.p, nullptr) << "no new game from the main menu's N";
   ASSERT_FALSE(toolkit_isOpen());
}

// Whether the pack lists a faction as known before any game (faction.xml).
bool knownByDefault(int f) {
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_stack[i]->id == f)
         return (faction_stack[i]->flags_default & FACTION_KNOWN) != 0;
   return false;
}

} // namespace

// From the main menu: N starts a new game in Tessaly. The station the ship
// starts beside and everyone present in the system are known from the first
// moment, so the star map names them; the flight log opens rather than resumes.
TEST(NewPlayer, StartsBesideAKnownStation) {
   ASSERT_TRUE(harness_running());
   err_start = harness_stderr().size();
   dialogue_frameHook = answerHook;
   rng_seed(20261215); // the ship's heading at the start
   press(SDLK_n);
   for (int i = 0; i < 10 && player.p == nullptr; i++)
      harness_frame(16);
   ASSERT_NE(player.p, nullptr) << "no new game from the main menu's N";
   ASSERT_FALSE(toolkit_isOpen());
   ASSERT_STREQ(cur_system->name.c_str(), "Tessaly");

   // The start station: the nearest planet with a spaceport.
   const Planet* home = nullptr;
   double best = 0.;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* p = cur_system->planets[i];
      double d = vect_dist(&p->pos, &player.p->solid.pos);
      if (p->real && planet_hasService(p, PLANET_SERVICE_LAND) && (home == nullptr || d < best)) {
         home = p;
         best = d;
      }
   }
   ASSERT_NE(home, nullptr);
   EXPECT_TRUE(planet_isKnown(home)) << home->name;
   EXPECT_TRUE(faction_isKnown(home->faction)) << home->name;
   // Known before the first step, not found by the ship's sensors in it (which
   // would say so in the log), and not by the pack's defaults: the start event
   // made them known. A faction unknown by default among them keeps the check
   // from passing by itself.
   for (const std::string& l : test_messageLines())
      EXPECT_FALSE(l.find("You discovered") != std::string::npos && l.find(home->name) != std::string::npos) << l;
   int unknown_by_default = !knownByDefault(home->faction);
   for (int i = 0; i < array_size(cur_system->presences); i++) {
      if (cur_system->presences[i].value > 0.) {
         EXPECT_TRUE(faction_isKnown(cur_system->presences[i].faction))
            << faction_name(cur_system->presences[i].faction);
         unknown_by_default += !knownByDefault(cur_system->presences[i].faction);
      }
   }
   EXPECT_GT(unknown_by_default, 0) << "every faction of the start system is known anyway";

   press(SDLK_m);
   harness_frame(16);
   unsigned int map = window_get("wdwStarMap");
   ASSERT_NE(map, 0u);
   auto text = [map](const char* name) { return std::string(window_getwgt(map, name)->dat.txt.text); };
   EXPECT_NE(text("txtFaction").find(faction_name(home->faction)), std::string::npos) << text("txtFaction");
   EXPECT_EQ(text("txtStanding").find("N/A"), std::string::npos) << text("txtStanding");
   EXPECT_EQ(text("txtPresence").find("Unknown"), std::string::npos) << text("txtPresence");
   EXPECT_NE(text("txtPlanets").find(home->name), std::string::npos) << text("txtPlanets");
   EXPECT_EQ(text("txtPlanets").find('?'), std::string::npos) << text("txtPlanets");
   EXPECT_EQ(text("txtServices").find('?'), std::string::npos) << text("txtServices");
   press(SDLK_m);
   harness_frame(16);
   ASSERT_EQ(window_get("wdwStarMap"), 0u);

   int opened = 0, resumed = 0;
   for (const std::string& l : test_messageLines()) {
      opened += l.find("Ship's log opened.") != std::string::npos;
      resumed += l.find("Ship's log resumed.") != std::string::npos;
   }
   EXPECT_EQ(opened, 1);
   EXPECT_EQ(resumed, 0);
}

// Tessaly's two lanes out are known at once; H picks one, J flies there and
// jumps.
TEST(NewPlayer, LeavesTheStartSystemWithHThenJ) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   ASSERT_STREQ(cur_system->name.c_str(), "Tessaly");
   // Alone on the way (entering the next system spawns again): no fight
   // breaks autonav off.
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_stack[i] != player.p)
         pilot_delete(pilot_stack[i]);
   space_spawn = 0;
   step(2);
   for (const char* to : {"Sefari", "Ilvane"}) {
      const JumpPoint* jp = jump_getTarget(system_get(to), cur_system);
      ASSERT_NE(jp, nullptr) << to;
      EXPECT_TRUE(jp_isFlag(jp, JP_KNOWN)) << to;
   }

   press(SDLK_h);
   harness_frame(16);
   ASSERT_GE(player.p->nav_hyperspace, 0) << "H targets no jump point";
   std::string dest = cur_system->jumps[player.p->nav_hyperspace].target->name;
   press(SDLK_j);
   harness_frame(16);
   ASSERT_TRUE(player_isFlag(PF_AUTONAV)) << "J does not fly to the jump point";
   for (int i = 0; i < 30 * 300 && cur_system->name != dest; i++)
      step(1);
   EXPECT_EQ(cur_system->name, dest);
   if (cur_system->name != dest) {
      for (const std::string& l : test_messageLines())
         std::printf("msg: %s\n", l.c_str());
      const JumpPoint* jj = &cur_system->jumps[player.p->nav_hyperspace];
      std::printf("jump %g %g r %g; vel %g %g dir %g state %d\n", jj->pos.x, jj->pos.y, jj->radius, player.p->solid.vel.x,
                  player.p->solid.vel.y, player.p->solid.dir, (int)player.autonav);
      std::printf("pos %g %g autonav %d nav %d fuel %g flags hyp %d prep %d\n", player.p->solid.pos.x, player.p->solid.pos.y,
                  player_isFlag(PF_AUTONAV), player.p->nav_hyperspace, player.p->fuel,
                  pilot_isFlag(player.p, PILOT_HYPERSPACE), pilot_isFlag(player.p, PILOT_HYP_PREP));
   }
   step(30);
   EXPECT_EQ(warningsSince(err_start), "");
}

// A ship of the pack near the player, with its faction's own profile, after
// the profile's first thoughts have filled its answers.
unsigned int hailable(const char* ship, const char* faction) {
   vec2 pos;
   vect_cset(&pos, player.p->solid.pos.x + 150., player.p->solid.pos.y);
   PilotFlags f;
   pilot_clearFlagsRaw(f);
   unsigned int id = pilot_create(ship_get(ship), nullptr, faction_get(faction), nullptr, 0., &pos, nullptr, f, 0, -1);
   EXPECT_NE(pilot_get(id)->ai, nullptr) << faction << " has no default profile";
   step(2);
   return id;
}

// Hails the ship (Y), presses a button of the comm window and closes it: the
// first text a dialogue showed, empty when none.
std::string hail(unsigned int id, SDL_Keycode button) {
   player.p->fuel = 0.;
   vect_cset(&player.p->solid.vel, 0., 0.);
   player_targetSet(id);
   shown.clear();
   press(SDLK_y);
   harness_frame(16);
   EXPECT_TRUE(comm_isOpen()) << pilot_get(id)->name << " does not answer";
   press(button);
   harness_frame(16);
   harness_frame(16);
   if (comm_isOpen())
      window_destroy(window_get("wdwComm"));
   harness_frame(16);
   return shown.empty() ? std::string() : shown.front();
}

// An amount of credits as the game writes it ("6.10 k¢", "500.00 ¢"), read
// back; -1 when the text is not one.
int64_t creditsRead(const std::string& text) {
   const size_t nb = text.find("\u00a0");
   if (nb == std::string::npos || nb == 0)
      return -1;
   const std::string unit = text.substr(nb + strlen("\u00a0"));
   struct Scale {
      const char* unit;
      double factor;
   } scales[] = {{"\u00a2", 1.}, {"k\u00a2", 1e3}, {"M\u00a2", 1e6}, {"G\u00a2", 1e9}};
   for (const Scale& sc : scales)
      if (unit == sc.unit)
         return std::llround(std::stod(text.substr(0, nb)) * sc.factor);
   return -1;
}

// The toll a raider names in its own words and in the comm window's question
// under them; -1 when it names none. Both read one amount, written as every
// price of the game is.
int64_t tollNamed(const std::string& raider) {
   EXPECT_EQ(raider.find("Money won't save"), std::string::npos) << raider;
   const std::string lead = "The toll on this lane is ", tail = ". Pay it and we never met.";
   const size_t at = raider.find(lead);
   if (at == std::string::npos)
      return -1;
   const size_t words_end = raider.find(tail, at);
   const size_t pay = raider.rfind("Pay ");
   if (words_end == std::string::npos || pay == std::string::npos || raider.back() != '?') {
      ADD_FAILURE() << raider;
      return -1;
   }
   const std::string words = raider.substr(at + lead.size(), words_end - at - lead.size());
   const std::string question = raider.substr(pay + 4, raider.size() - pay - 5);
   EXPECT_EQ(words, question) << "the toll reads two ways: " << raider;
   const int64_t amount = creditsRead(words);
   EXPECT_GE(amount, 0) << words;
   char written[ECON_CRED_STRLEN];
   credits2str(written, amount, 2);
   EXPECT_EQ(words, written);
   return amount;
}

// A trader, a raider and a patrol, each made with its faction's own profile,
// answer a hail (Y): the trader and the patrol offer fuel (R), the raider
// names its toll (B) or refuses outright, and nothing is logged as missing.
// A raider's toll is one the pilot can pay: a tenth to a quarter of the
// credits the pilot carries (a new game's, here), never under 500 ¢ but never
// more than the pilot carries, and for a rich pilot never more than the raid
// is worth (a share of the raider's ship).
TEST(NewPlayer, ShipsAnswerHails) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   size_t err_before = harness_stderr().size();
   player.p->credits = 1000000;
   auto hailOnce = [](const char* ship, const char* faction, SDL_Keycode button) {
      unsigned int id = hailable(ship, faction);
      std::string said = hail(id, button);
      if (Pilot* q = pilot_get(id))
         pilot_delete(q);
      return said;
   };
   std::string trader = hailOnce("Drover", "Guild", SDLK_r);
   EXPECT_NE(trader.find("\""), std::string::npos) << trader; // the Guild's own words
   EXPECT_EQ(trader.find("does not respond"), std::string::npos) << trader;
   std::string patrol = hailOnce("Dart", "Meridian", SDLK_r);
   EXPECT_NE(patrol.find("kL of fuel"), std::string::npos) << patrol;

   struct Purse {
      int64_t credits;
      const char* ship; // the raider's
   } purses[] = {
      {(int64_t)start_credits(), "Dart"},
      {(int64_t)start_credits(), "Lancer"},
      {1000000, "Dart"},
      {1000, "Dart"},
      {300, "Dart"},
   };
   for (const Purse& pu : purses) {
      SCOPED_TRACE(std::to_string(pu.credits) + " credits, a " + pu.ship);
      // Some raiders take no money; among a few, one names its price.
      int priced = 0;
      for (int i = 0; i < 12 && priced < 2; i++) {
         player.p->credits = pu.credits;
         const int64_t t = tollNamed(hailOnce(pu.ship, "Reavers", SDLK_b));
         if (t < 0)
            continue;
         priced++;
         EXPECT_GE(t, std::min<int64_t>(500, pu.credits));
         EXPECT_LE(t, std::max<int64_t>(std::min<int64_t>(500, pu.credits), pu.credits / 4));
         EXPECT_LE(t, (int64_t)(ship_buyPrice(ship_get(pu.ship)) * 0.4) + 500);
      }
      EXPECT_GT(priced, 0);
   }

   // A new pilot pays one: the toll leaves the purse, the raider thanks them.
   answer_yes = true;
   int64_t paid = -1;
   for (int i = 0; i < 12 && paid < 0; i++) {
      player.p->credits = start_credits();
      paid = tollNamed(hailOnce("Dart", "Reavers", SDLK_b));
   }
   answer_yes = false;
   ASSERT_GT(paid, 0);
   EXPECT_EQ(player.p->credits, (int64_t)start_credits() - paid);
   EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                          [](const std::string& s) { return s.find("Smart.") != std::string::npos; }),
             shown.end());
   EXPECT_EQ(warningsSince(err_before), "");
}

// One raider hailed again and again while the player's purse changes between
// the hails, the raider thinking in between as in play: each toll follows the
// credits carried and stays one the pilot can pay; with no credit at all the
// raider names none. (TheTollIsReckonedAtTheHail hails with no thought between.)
TEST(NewPlayer, ARaidersTollFollowsThePurseBetweenHails) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   dialogue_frameHook = answerHook;
   answer_yes = false;
   size_t err_before = harness_stderr().size();
   // A raider that sells passage (some take no money), hailed first by a rich
   // pilot: the toll is past what the poorer purses below can bear.
   unsigned int raider = 0;
   int64_t rich_toll = -1;
   for (int i = 0; i < 12 && rich_toll < 0; i++) {
      if (raider != 0)
         pilot_delete(pilot_get(raider));
      player.p->credits = 1000000;
      raider = hailable("Dart", "Reavers");
      rich_toll = tollNamed(hail(raider, SDLK_b));
   }
   ASSERT_GT(rich_toll, 4000 / 4) << "no raider of twelve named a toll";

   struct Purse {
      int64_t credits;
      int64_t least, most; // the toll named, or -1 for none
   } purses[] = {
      {4000, 500, 1000},
      {1000, 500, 500},
      {300, 300, 300},
      {0, -1, -1},
      {1000000, rich_toll, rich_toll},
   };
   for (const Purse& pu : purses) {
      SCOPED_TRACE(std::to_string(pu.credits) + " credits");
      player.p->credits = pu.credits;
      // The raider thinks between the hails: its next thought, at most a
      // second away in play, comes at once (no fight meanwhile).
      ASSERT_NE(pilot_get(raider), nullptr);
      pilot_get(raider)->tcontrol = -1.;
      step(1);
      const std::string said = hail(raider, SDLK_b);
      const int64_t t = tollNamed(said);
      EXPECT_GE(t, pu.least) << said;
      EXPECT_LE(t, pu.most) << said;
      if (pu.least < 0) {
         EXPECT_NE(said.find("Not a credit to your name?"), std::string::npos) << said;
      }
   }
   pilot_delete(pilot_get(raider));
   EXPECT_EQ(warningsSince(err_before), "");
}

// The toll is reckoned at the hail, from the credits carried at that moment:
// the purse changes and the hail follows in one frame, long before the
// raider's next thought. A rich pilot who spent down to 1,500 is named a toll
// that 1,500 pays, pays it and is left in peace; a pilot with nothing, who
// heard "Not a credit to your name?", is named one as soon as money came in.
TEST(NewPlayer, TheTollIsReckonedAtTheHail) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   dialogue_frameHook = answerHook;
   size_t err_before = harness_stderr().size();
   struct Turn {
      int64_t before, after; // the credits at the raider's thoughts, and at the hail
      const char* first;     // what the raider answers the first hail, with `before`
      int64_t least, most;   // the toll named at the hail with `after`
   } turns[] = {
      {50000, 1500, "The toll on this lane is ", 500, 500},
      {0, 4000, "Not a credit to your name?", 500, 1000},
   };
   for (const Turn& tu : turns) {
      SCOPED_TRACE(std::to_string(tu.before) + " credits, then " + std::to_string(tu.after));
      // A raider that sells passage (some take no money), having thought with
      // the first purse; it thinks no more while the test runs.
      unsigned int raider = 0;
      std::string said;
      answer_yes = false;
      for (int i = 0; i < 12 && said.find(tu.first) == std::string::npos; i++) {
         if (raider != 0)
            pilot_delete(pilot_get(raider));
         player.p->credits = tu.before;
         raider = hailable("Dart", "Reavers");
         pilot_get(raider)->tcontrol = 1e9;
         said = hail(raider, SDLK_b);
      }
      ASSERT_NE(said.find(tu.first), std::string::npos) << "no raider of twelve sells passage: " << said;

      player.p->credits = tu.after;
      answer_yes = true;
      said = hail(raider, SDLK_b);
      answer_yes = false;
      const int64_t t = tollNamed(said);
      EXPECT_GE(t, tu.least) << said;
      EXPECT_LE(t, tu.most) << said;
      EXPECT_EQ(player.p->credits, tu.after - std::max<int64_t>(t, 0)) << "the toll named is not the toll taken";
      EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                             [](const std::string& s) { return s.find("Smart.") != std::string::npos; }),
                shown.end())
         << "the raider takes no toll";
      ASSERT_NE(pilot_get(raider), nullptr);
      EXPECT_FALSE(pilot_isHostile(pilot_get(raider))) << "the raider stays hostile";
      pilot_delete(pilot_get(raider));
   }
   EXPECT_EQ(warningsSince(err_before), "");
}

// A script that spoils a raider's memory (its toll share no number) gets a
// clear answer and loses nothing: the toll, reckoned as the comm window reads
// it, fails quietly, and the window says the pilot names no price.
TEST(NewPlayer, ASpoiledTollIsNoPriceAndNoCrash) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   dialogue_frameHook = answerHook;
   answer_yes = true;
   player.p->credits = 50000;
   unsigned int raider = 0;
   std::string out;
   for (int i = 0; i < 12 && out != "spoiled"; i++) {
      if (raider != 0)
         pilot_delete(pilot_get(raider));
      raider = hailable("Dart", "Reavers");
      ASSERT_TRUE(harness_lua("for _i, p in ipairs(pilot.get()) do\n"
                              "   local m = p:id() == " + std::to_string(raider) + " and p:memory()\n"
                              "   if m and m.toll_share ~= nil then m.toll_share = 'x' return 'spoiled' end\n"
                              "end",
                              &out))
         << out;
   }
   ASSERT_EQ(out, "spoiled") << "no raider of twelve sells passage";
   size_t err_before = harness_stderr().size();
   const std::string said = hail(raider, SDLK_b);
   answer_yes = false;
   EXPECT_EQ(said, "\"Money won't save your hide now!\"");
   EXPECT_NE(harness_stderr().find("accepts bribes but doesn't give price!", err_before), std::string::npos);
   EXPECT_EQ(player.p->credits, 50000);
   pilot_delete(pilot_get(raider));
}

// The engine reads and writes a hailed pilot's memory through its metatable; a
// script may put one there that raises. The window then logs the error and
// answers as to a memory without the value: no exception leaves the engine,
// nothing is paid.
TEST(NewPlayer, AMemoryThatRaisesIsLoggedAndAnswersNothing) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   dialogue_frameHook = answerHook;
   answer_yes = true;
   player.p->credits = 50000;
   const unsigned int raider = hailable("Dart", "Reavers");
   std::string out;
   ASSERT_TRUE(harness_lua("for _i, p in ipairs(pilot.get()) do\n"
                           "   if p:id() == " + std::to_string(raider) + " then\n"
                           "      local m = p:memory()\n"
                           "      rawset(m, 'bribe', nil) rawset(m, 'bribe_no', nil)\n"
                           "      setmetatable(m, { __index = function(_t, k) error('spoilt ' .. k) end,\n"
                           "                        __newindex = function(_t, k) error('spoilt ' .. k) end })\n"
                           "      return 'spoilt'\n"
                           "   end\n"
                           "end",
                           &out))
      << out;
   ASSERT_EQ(out, "spoilt");
   pilot_get(raider)->tcontrol = 1e9; // it thinks no more while the test runs
   const size_t err_before = harness_stderr().size();
   hail(raider, SDLK_b);
   answer_yes = false;
   const std::string err = harness_stderr().substr(err_before);
   EXPECT_NE(err.find("its memory's 'bribe' failed"), std::string::npos) << err;
   EXPECT_NE(err.find("spoilt bribe"), std::string::npos) << err;
   EXPECT_EQ(player.p->credits, 50000);
   pilot_delete(pilot_get(raider));
}

// A warship's silence is decided at the hail too, by the player's standing
// with its side at that moment: a standing that fell below 0 in the frame of
// the hail closes the channel, one that rose to 0 opens it.
TEST(NewPlayer, AWarshipAnswersByTheStandingAtTheHail) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   dialogue_frameHook = answerHook;
   answer_yes = false;
   const int meridian = faction_get("Meridian");
   const double standing = faction_getPlayer(meridian);
   struct Turn {
      double before, after; // the standing at the warship's thoughts, and at the hail
      bool talks;
   } turns[] = {{10., -10., false}, {-10., 0., true}};
   for (const Turn& tu : turns) {
      SCOPED_TRACE(std::to_string(tu.before) + " then " + std::to_string(tu.after));
      faction_setPlayer(meridian, tu.before);
      const unsigned int id = hailable("Dart", "Meridian");
      pilot_get(id)->tcontrol = 1e9; // it thinks no more while the test runs
      faction_setPlayer(meridian, tu.after);
      player.p->fuel = 0.;
      player_targetSet(id);
      gui_clearMessages();
      press(SDLK_y);
      harness_frame(16);
      EXPECT_EQ(comm_isOpen() != 0, tu.talks);
      bool refused = false;
      for (const std::string& l : test_messageLines())
         refused |= l.find("This channel is closed to criminals.") != std::string::npos;
      EXPECT_EQ(refused, !tu.talks);
      if (comm_isOpen())
         window_destroy(window_get("wdwComm"));
      harness_frame(16);
      pilot_delete(pilot_get(id));
   }
   faction_setPlayer(meridian, standing);
}

// The pack writes an amount of credits as the engine does (fmt.credits beside
// credits2str with two decimals, given the amount cut to whole credits as a
// C++ caller cuts it): a price named in a script's words and the same price in
// an engine window read alike. At the edges of every scale; at exact halves of
// the second decimal in every scale, which C's formatting rounds to the even
// digit (1.625 is exact in binary: "1.62"), beside near halves that are not
// exact (1.005 lies below its half); at small negatives and fractions.
TEST(NewPlayer, ThePackWritesCreditsAsTheEngineDoes) {
   const double amounts[] = {
      // edges of the scales
      0, 999, 1000, 6100, 999499, 999500, 1234567, 999499999, 999500000, -5000, -999500, 999500000000.,
      1e15, 999500000000000000., 9007199254740992.,
      // exact halves: .125, .375, .625 and .875 of each scale
      1125, 1375, 1625, 7125, 33625, 999375, 1625000, 7125000, 33625000, 1625000000, 7375000000.,
      1625000000000., 999375000000000., 1625000000000000., 1625000000000000000., 7125000000000000000.,
      // near halves, and halves of whole credits
      1005, 2675, 1005000, 0.5, 2.5,
      // small negatives and fractions, cut toward zero
      -0.5, -0.25, -0.999, -1, -1.5, -999, -1625, 1625.9, 999.9,
   };
   for (double a : amounts) {
      char literal[64];
      std::snprintf(literal, sizeof(literal), "%.17g", a);
      SCOPED_TRACE(literal);
      std::string lua;
      ASSERT_TRUE(harness_lua(std::string("return require('fmt').credits(") + literal + ")", &lua)) << lua;
      char engine[ECON_CRED_STRLEN];
      credits2str(engine, (credits_t)a, 2);
      EXPECT_EQ(lua, engine);
   }
}

// The starting ship's afterburner sits in a set of its own, on key 3.
TEST(NewPlayer, TheAfterburnerLightsOnTheDefaultKey) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   ASSERT_NE(player.p->afterburner, nullptr) << "the ship has no afterburner";
   player.p->energy = player.p->energy_max;
   press(SDLK_3);
   harness_frame(16);
   EXPECT_TRUE(pilot_isFlag(player.p, PILOT_AFTERBURNER));
   press(SDLK_3);
   harness_frame(16);
   EXPECT_FALSE(pilot_isFlag(player.p, PILOT_AFTERBURNER));
}

// Every ship class of the pack for every faction that flies ships, made with
// the faction's own profile in the system with the most presence, fights for
// 3,000 steps: every launcher starts full and nothing warns.
TEST(NewPlayer, ABattleOfEveryFactionWarnsOfNothing) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   const StarSystem* busiest = nullptr;
   double most = -1.;
   for (int i = 0; i < array_size(systems_stack); i++) {
      double sum = 0.;
      for (int j = 0; j < array_size(systems_stack[i].presences); j++)
         sum += std::max(0., systems_stack[i].presences[j].value);
      if (sum > most) {
         most = sum;
         busiest = &systems_stack[i];
      }
   }
   ASSERT_NE(busiest, nullptr);
   size_t err_before = harness_stderr().size();
   rng_seed(41);
   ASSERT_EQ(space_init(busiest->name.c_str()), 0);
   pilot_setFlag(player.p, PILOT_INVINCIBLE);
   int made = 0, launchers = 0;
   for (int i = 0; i < array_size(faction_stack); i++) {
      const Faction* fa = faction_stack[i];
      if (faction_default_ai(fa->id) == nullptr)
         continue;
      for (int s = 0; s < array_size(ship_stack); s++) {
         std::string code = "local p = pilot.add('" + ship_stack[s].name + "', '" + fa->name +
                            "', vec2.new(" + std::to_string(rng_int(-2500, 2500)) + ", " +
                            std::to_string(rng_int(-2500, 2500)) + ")) return p:id()";
         std::string id;
         ASSERT_TRUE(harness_lua(code, &id)) << id;
         Pilot* p = pilot_get((unsigned int)std::stoul(id));
         ASSERT_NE(p, nullptr);
         made++;
         for (int k = 0; k < array_size(p->outfits); k++) {
            const PilotOutfitSlot* o = p->outfits[k];
            if (o->outfit == nullptr || !outfit_isLauncher(o->outfit))
               continue;
            launchers++;
            EXPECT_EQ(o->quantity, pilot_maxAmmoO(p, o->outfit))
               << p->name << " of " << fa->name << ": " << o->outfit->name;
         }
      }
   }
   EXPECT_GT(made, 0);
   EXPECT_GT(launchers, 0);
   int before = array_size(pilot_stack);
   step(3000);
   std::printf("%s: %d ships made, %d launchers, %d pilots before the battle, %d after\n", busiest->name.c_str(),
               made, launchers, before, array_size(pilot_stack));
   pilot_rmFlag(player.p, PILOT_INVINCIBLE);
   EXPECT_EQ(warningsSince(err_before), "");
}

// A raider of the pack, with its faction's own fitting and profile, disables a
// trader carrying cargo rather than killing it, and boards it.
TEST(NewPlayer, RaidersDisableAndBoardTheirPrey) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   size_t err_before = harness_stderr().size();
   rng_seed(43);
   pilot_setFlag(player.p, PILOT_INVINCIBLE);
   int boarded = 0, killed = 0;
   for (int round = 0; round < 4; round++) {
      // Far from the player, so that the raider's nearest enemy is the trader.
      std::string id;
      ASSERT_TRUE(harness_lua("local at = player.pos() + vec2.new(30000, " + std::to_string(round * 9000) +
                                 ") "
                                 "local t = pilot.add('Drover', 'Guild', at, 'Prey', {ai='dummy'}) "
                                 "t:cargoAdd('Raw Ore', 30) "
                                 "pilot.add('Dart', 'Reavers', at + vec2.new(0, 1200), 'Hunter') "
                                 "return t:id()",
                              &id))
         << id;
      const unsigned int prey = (unsigned int)std::stoul(id);
      for (int i = 0; i < 120 * 30; i++) {
         step(1);
         const Pilot* t = pilot_get(prey);
         if (t == nullptr || pilot_isFlag(t, PILOT_DEAD)) {
            killed++;
            break;
         }
         if (pilot_isFlag(t, PILOT_BOARDED)) {
            boarded++;
            break;
         }
      }
      // Clear the field for the next round.
      for (int i = 0; i < array_size(pilot_stack); i++)
         if (pilot_stack[i] != player.p && (pilot_stack[i]->name == "Prey" || pilot_stack[i]->name == "Hunter"))
            pilot_delete(pilot_stack[i]);
      step(2);
   }
   pilot_rmFlag(player.p, PILOT_INVINCIBLE);
   std::printf("raiders: %d boarded, %d killed of 4\n", boarded, killed);
   EXPECT_GE(boarded, 3);
   EXPECT_EQ(warningsSince(err_before), "");
}

// Script prompts a player could never answer are refused before they open;
// a custom dialogue's area stays within the screen however it is resized.
TEST(NewPlayer, ScriptDialoguesKeepToWhatAPlayerCanAnswer) {
   ASSERT_NO_FATAL_FAILURE(startGame());
   static vlua_env env = VLUA_NOENV;
   if (env == VLUA_NOENV) {
      env = vlua_newEnv(1);
      vlua_loadStandard(env);
      vlua_loadTk(env);
   }
   // Runs code in that environment: true on success, *out the first result
   // (as text) or the error.
   auto lua = [](const std::string& code, std::string* out) {
      lua_State* L = velkL;
      int top = lua_gettop(L);
      bool ok = vlua_dobufenv(env, code.data(), code.size(), "script") == 0;
      const char* s = (lua_gettop(L) > top) ? lua_tostring(L, top + 1) : nullptr;
      *out = s != nullptr ? s : "";
      lua_settop(L, top);
      return ok;
   };
   const struct {
      const char* code;
      const char* err;
   } bad[] = {
      {"tk.input('t', 1, 2147483648, 'x')", "Invalid parameter for tk_input."},
      {"tk.input('t', 1, 0, 'x')", "Invalid parameter for tk_input."},
      {"tk.input('t', 1, -1, 'x')", "Invalid parameter for tk_input."},
      {"tk.input('t', 1, 0/0, 'x')", "Invalid parameter for tk_input."},
      {"tk.input('t', 5, 4, 'x')", "Invalid parameter for tk_input."},
      {"tk.input('t', 0/0, 4, 'x')", "Invalid parameter for tk_input."},
   };
   for (const auto& b : bad) {
      std::string err;
      EXPECT_FALSE(lua(b.code, &err)) << b.code;
      EXPECT_NE(err.find(b.err), std::string::npos) << b.code << ": " << err;
   }
   EXPECT_FALSE(toolkit_isOpen());

   std::string size;
   ASSERT_TRUE(lua("local w, h "
                           "tk.custom('Sized', 100, 100, function() "
                           "   tk.customResize(1e9, -1e9) w, h = tk.customSize() tk.customDone() end, "
                           "   function() end, function() return false end, function() return false end) "
                           "return w .. 'x' .. h",
                           &size))
      << size;
   int w = 0, h = 0;
   ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &w, &h), 2) << size;
   EXPECT_LE(w, gl_screen.w);
   EXPECT_GE(w, 40);
   EXPECT_EQ(h, 60); // the area's height held at 0, the border kept
   std::string err;
   ASSERT_TRUE(lua("local e "
                           "tk.custom('Sized', 100, 100, function() "
                           "   e = select(2, pcall(tk.customResize, 0/0, 1)) tk.customDone() end, "
                           "   function() end, function() return false end, function() return false end) "
                           "return e",
                           &err));
   EXPECT_NE(err.find("Invalid parameter for tk_customResize."), std::string::npos) << err;
   for (int i = 0; i < 3; i++)
      harness_frame(16);
}
