// The comm window on dat/ in the real program: pilots of the pack's factions
// whose AI memories the tests set, hailed through player_hail, answered
// through the real event queue (hotkeys of the window's buttons and of the
// dialogues). The window reopened by a bribe is kept as comm_window.png
// beside the test program.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "comm.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "menu.hpp"
#include "messages.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_request.hpp"
#include "player_target.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Answers, one per dialogue: "y"/"n" for a question, a choice's hotkey letter,
// "" for a message (OK). Texts of the dialogues are recorded.
std::vector<std::string> answers;
// Cleared by SetUp for each test; a test may also clear it partway through so that only the
// dialogues after that point are counted.
std::vector<std::string> texts;
// Set once and never reset, so only the first text prompt of the whole suite gets a name;
// SetUpTestSuite's player_new runs with the hooks installed and meets that prompt.
int name_given = 0;

// A key-down followed by a key-up, so the toolkit sees a whole press and not a held key.
void press(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
}

// Types "Talker" into the first text prompt and confirms it with Return. Any later prompt is left
// alone, because name_given stays 1.
void frameHook(void) {
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr)
      return;
   if (t->name == "dlgInput" && !name_given) {
      name_given = 1;
      harness_pushText("Talker");
      press(SDLK_RETURN);
      return;
   }
}

// One answer per new dialogue window.
unsigned int last_wid = 0;
// Installed as dialogue_frameHook, so it runs on every modal frame. last_wid holds the id of the
// window that was answered last, so a dialogue still open on later frames is not answered a second
// time. Text prompts go to frameHook instead.
void answerHook(void) {
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || t->id == last_wid)
      return frameHook();
   if (t->name == "dlgInput")
      return frameHook();
   // The front answer is only read here. It is removed at the end, and only if a known dialogue
   // took it; with no answers left, "" means OK, yes, or the 'c' choice.
   std::string a = answers.empty() ? "" : answers.front();
   if (t->name == "dlgMsg") {
      last_wid = t->id;
      texts.push_back(window_getwgt(t->id, "txtMsg")->dat.txt.text);
      press(SDLK_RETURN);
   } else if (t->name == "dlgYesNo") {
      last_wid = t->id;
      texts.push_back(window_getwgt(t->id, "txtYesNo")->dat.txt.text);
      // Any answer other than "n" presses y, so an empty or missing answer accepts the question.
      press(a == "n" ? SDLK_n : SDLK_y);
   } else if (t->name == "dlgChoice") {
      last_wid = t->id;
      // A choice's text is not read: only the word "choice" is recorded.
      texts.push_back("choice");
      // The answer's first letter is used directly as the keycode. SDL letter keycodes equal their
      // lowercase ASCII codes, so "f" presses SDLK_f.
      press(a.empty() ? SDLK_c : (SDL_Keycode)a[0]);
   } else
      return;
   if (!answers.empty())
      answers.erase(answers.begin());
}

// Writes one key of the pilot's AI "mem" table. cur_pilot is switched to p so that ai_setMemory
// selects p's memory, and is then restored. vlua_getenv pushes the table and lua_setfield pops the
// value, so the final pop leaves the Lua stack as it was found. A null string stores nil, which
// removes the key.
void setMem(Pilot* p, const char* key, const char* str, double num, bool isnum) {
   lua_State* L = velkL;
   Pilot* old = cur_pilot;
   cur_pilot = p;
   ai_setMemory();
   vlua_getenv(p->ai->env, "mem");
   if (isnum)
      lua_pushnumber(L, num);
   else if (str != nullptr)
      lua_pushstring(L, str);
   else
      lua_pushnil(L);
   lua_setfield(L, -2, key);
   lua_pop(L, 1);
   cur_pilot = old;
}
void setStr(Pilot* p, const char* key, const char* s) {
   setMem(p, key, s, 0., false);
}
void setNum(Pilot* p, const char* key, double n) {
   setMem(p, key, nullptr, n, true);
}
// Reads a key from the same table. lua_tonumber gives 0 for a nil or non-number value, so a
// cleared key reads as 0. The pop of 2 removes the value and the table.
double getNum(Pilot* p, const char* key) {
   lua_State* L = velkL;
   cur_pilot = p;
   ai_setMemory();
   vlua_getenv(p->ai->env, "mem");
   lua_getfield(L, -1, key);
   double v = lua_tonumber(L, -1);
   lua_pop(L, 2);
   cur_pilot = nullptr;
   return v;
}

class Comm : public ::testing::Test {
 protected:
   // The answer hook is installed before player_new so that its dialogues are answered. Every test
   // relies on the player pilot that exists afterwards.
   static void SetUpTestSuite() {
      harness_closeMenus();
      dialogue_frameHook = answerHook;
      harness_frame(16);
      player_new();
      ASSERT_NE(player.p, nullptr);
   }
   // The hook is set again for each test, and hook runs are recorded so tests can look for "hail".
   // Credits are fixed at 100000 so that payments can be checked as exact sums.
   void SetUp() override {
      ASSERT_NE(player.p, nullptr);
      dialogue_frameHook = answerHook;
      answers.clear();
      texts.clear();
      gui_clearMessages();
      hook_recording = 1;
      hook_runs.clear();
      player.p->credits = 100000;
   }
   // Order matters. The comm window is destroyed first, then three frames let closed windows be
   // freed, and only after that are the test's pilots deleted. A pilot that is already gone gives
   // null from pilot_get and is skipped.
   void TearDown() override {
      hook_recording = 0;
      if (comm_isOpen())
         window_destroy(window_get("wdwComm"));
      for (int i = 0; i < 3; i++)
         harness_frame(16);
      for (unsigned int id : made)
         if (Pilot* p = pilot_get(id))
            pilot_delete(p);
      harness_frame(16);
   }
   // Ids of the pilots made by make during the current test, for TearDown to delete.
   std::vector<unsigned int> made;
   // A pilot of a faction beside the player, flying a patrol profile.
   Pilot* make(const char* faction, int hostile) {
      // Same ship as the player, 100 units to its right, with the "patrol" AI profile and no flags
      // set.
      PilotFlags f;
      pilot_clearFlagsRaw(f);
      vec2 pos;
      vect_cset(&pos, player.p->solid.pos.x + 100., player.p->solid.pos.y);
      unsigned int id = pilot_create(player.p->ship, "Contact", faction_get(faction), "patrol", 0., &pos, nullptr, f,
                                     0, -1);
      made.push_back(id);
      Pilot* p = pilot_get(id);
      setNum(p, "comm_ready", 1.); // the profile leaves the keys to the test
      // Every comm key is cleared, so each test sets only the keys whose effect it checks.
      for (const char* k : {"comm_no", "bribe_no", "bribe", "bribe_prompt", "bribe_paid", "refuel_no", "refuel",
                            "refuel_msg", "refuel_cannot", "refuel_paid"})
         setStr(p, k, nullptr);
      if (hostile)
         pilot_setFlag(p, PILOT_HOSTILE);
      // Targeted so that the next player_hail is aimed at this pilot.
      player_targetSet(id);
      return p;
   }
   // Only a whole line that matches exactly counts.
   static bool logHas(const std::string& s) {
      for (const std::string& l : test_messageLines())
         if (l == s)
            return true;
      return false;
   }
   // False when no comm window is open.
   static bool commButton(const char* name) {
      unsigned int wid = window_get("wdwComm");
      return wid != 0 && widget_exists(wid, name);
   }
};

} // namespace

// With comm_no set, the hail is refused before any window opens, and the hail hook is not run.
TEST_F(Comm, CommNoLogsItsTextAndRunsNoHailHook) {
   Pilot* p = make("Bastion", 0);
   setStr(p, "comm_no", "Channel closed.");
   player_hail();
   EXPECT_FALSE(comm_isOpen());
   EXPECT_TRUE(logHas("Channel closed."));
   for (const HookRun& r : hook_runs)
      EXPECT_NE(r.stack, "hail");
}

// A pilot that was hailing the player is answered by player_hail, which clears its flag and runs
// the hail hook exactly once. A second hail, with the window open, closes it.
TEST_F(Comm, HailingTwiceClosesAndTheHailHookRuns) {
   Pilot* p = make("Guild", 0);
   pilot_setFlag(p, PILOT_HAILING);
   player_hail();
   ASSERT_TRUE(comm_isOpen());
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HAILING));
   int hails = 0;
   for (const HookRun& r : hook_runs)
      hails += r.stack == "hail";
   EXPECT_EQ(hails, 1);
   EXPECT_TRUE(commButton("btnRequest")); // not hostile: fuel
   player_hail();
   harness_frame(16);
   EXPECT_FALSE(comm_isOpen());
}

// b is the bribe button's hotkey. A price of 0 gives one refusal message and no question, and no
// credits are taken.
TEST_F(Comm, ZeroBribeRefusesWithoutAQuestion) {
   Pilot* p = make("Reavers", 1);
   setNum(p, "bribe", 0.);
   player_hail();
   ASSERT_TRUE(commButton("btnBribe"));
   press(SDLK_b);
   harness_frame(16);
   ASSERT_EQ(texts.size(), 1u);
   EXPECT_EQ(texts[0], "\"Money won't save your hide now!\"");
   EXPECT_EQ(player.p->credits, 100000);
}

// The wingman is joined both ways: its parent is the leader and it is in the leader's escorts.
// Only the leader's 1500 is charged, not the wingman's 700, yet both pilots end bribed, calmed,
// with no price left and targeting themselves.
TEST_F(Comm, APaidBribeReopensWithRefuelAndCalmsTheFollowers) {
   Pilot* p = make("Reavers", 1);
   setNum(p, "bribe", 1500.);
   setStr(p, "bribe_prompt", "Pay the toll.");
   setStr(p, "bribe_paid", "Off you go.");
   Pilot* wing = make("Reavers", 1);
   wing->parent = p->id;
   p->escorts = array_create<Escort>();
   array_grow(&p->escorts).id = wing->id;
   setNum(wing, "bribe", 700.);
   player_targetSet(p->id);
   player_hail();
   ASSERT_TRUE(commButton("btnBribe"));
   // Yes to the prompt, then OK on the paid message.
   answers = {"y", ""};
   press(SDLK_b);
   harness_frame(16);
   ASSERT_EQ(texts.size(), 2u);
   // The prompt's 13 characters plus two newlines give 15, so the 16th character is the first of
   // whatever the dialogue appends after a blank line.
   EXPECT_EQ(texts[0].substr(0, 16), "Pay the toll.\n\nP");
   EXPECT_EQ(texts[1], "Off you go.");
   EXPECT_EQ(player.p->credits, 100000 - 1500);
   for (Pilot* q : {p, wing}) {
      EXPECT_TRUE(pilot_isFlag(q, PILOT_BRIBED));
      EXPECT_FALSE(pilot_isFlag(q, PILOT_HOSTILE));
      EXPECT_EQ(getNum(q, "bribe"), 0.);
      EXPECT_EQ(q->target, q->id);
   }
   // Once paid, the window reopens with the fuel request in place of the bribe button.
   ASSERT_TRUE(comm_isOpen());
   EXPECT_TRUE(commButton("btnRequest"));
   EXPECT_FALSE(commButton("btnBribe"));
   // Kept for a look at the window.
   harness_frame(16);
   // Beside the test program: the harness works in a scratch folder it removes.
   char exe[4096] = {};
   // readlink does not write a terminator, so n is used as the length. If it fails, dir is "." and
   // rfind finds no '/', so substr keeps the whole ".".
   ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
   std::string dir = (n > 0) ? std::string(exe, (size_t)n) : std::string(".");
   dir = dir.substr(0, dir.rfind('/'));
   EXPECT_TRUE(harness_savePNG(dir + "/comm_window.png"));
}

// Three prices in turn. At 0 the fuel is free and a refuel task starts. At -300 the pilot pays the
// player: 100000 + 300 and 5000 - 300. The third pilot can spare nothing.
TEST_F(Comm, FuelAtPriceZeroNegativeAndWithNoneToSpare) {
   Pilot* p = make("Driftborn", 0);
   p->fuel = 10. * p->fuel_consumption;
   player.p->fuel = 0.;
   setNum(p, "refuel", 0.);
   setStr(p, "refuel_msg", "Free fuel.");
   player_hail();
   answers = {""};
   press(SDLK_r);
   harness_frame(16);
   ASSERT_EQ(texts.size(), 1u);
   EXPECT_EQ(texts[0], "Free fuel.");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_REFUELING));
   ASSERT_NE(p->task, nullptr);
   EXPECT_EQ(p->task->name, "refuel");
   EXPECT_EQ(player.p->credits, 100000);

   Pilot* q = make("Driftborn", 0);
   q->fuel = 10. * q->fuel_consumption;
   q->credits = 5000;
   setNum(q, "refuel", -300.);
   setStr(q, "refuel_msg", "We pay you.");
   // make has already targeted the new pilot, so the second hail opens its window.
   player_hail(); // closes the first window
   player_hail();
   texts.clear();
   press(SDLK_r);
   harness_frame(16);
   EXPECT_EQ(player.p->credits, 100300);
   EXPECT_EQ(q->credits, 4700);

   Pilot* r = make("Guild", 0);
   r->fuel = r->fuel_consumption; // only its own jump
   setNum(r, "refuel", 100.);
   setStr(r, "refuel_msg", "Sure.");
   setStr(r, "refuel_cannot", "None to spare.");
   player_hail();
   player_hail();
   texts.clear();
   press(SDLK_r);
   harness_frame(16);
   ASSERT_EQ(texts.size(), 1u);
   EXPECT_EQ(texts[0], "None to spare.");
}

// A pilot of the player's faction is an escort. Hailing it gives a choice, and "f" picks its
// formation order; no comm window opens and the reply is logged.
TEST_F(Comm, EscortOrdersAndPlanets) {
   Pilot* e = make("Reavers", 0);
   e->faction = FACTION_PLAYER;
   answers = {"f"};
   player_hail();
   EXPECT_FALSE(comm_isOpen());
   EXPECT_TRUE(logHas("#FContact#0: Holding formation."));
   // Moves the target away from the escort before the planets are checked.
   player_targetSet(PLAYER_ID);
   // Planets: an uninhabited one does not respond; a refusing one without a
   // bribe text opens with no bribe button.
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      Planet* pl = cur_system->planets[i];
      gui_clearMessages();
      unsigned int old = pl->services;
      // Without the inhabited service the planet only logs that it does not respond.
      pl->services &= ~PLANET_SERVICE_INHABITED;
      comm_openPlanet(pl, 0);
      EXPECT_FALSE(comm_isOpen());
      EXPECT_TRUE(logHas(pl->name + " does not respond."));
      pl->services = old | PLANET_SERVICE_INHABITED;
      int can = pl->can_land;
      std::string bm = pl->bribe_message;
      pl->can_land = 0;
      pl->bribe_message.clear();
      comm_openPlanet(pl, 0);
      ASSERT_TRUE(comm_isOpen());
      EXPECT_FALSE(commButton("btnBribe"));
      comm_openPlanet(pl, 0); // closes
      harness_frame(16);
      // The planet's services, landing and bribe text are restored for the tests that follow.
      pl->can_land = can;
      pl->bribe_message = bm;
      pl->services = old;
      break;
   }
}
