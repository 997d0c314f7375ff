// End-to-end shop tests on dat/: a fixture that lands the player on a named
// planet and opens one of its tabs, answers the shops' dialogues (alerts,
// yes/no questions, the new ship's name) and keeps what each one said, and holds
// modifier keys the way the shops read them.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "array.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "mission.hpp"
#include "modal_script.hpp"
#include "npc.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "space.hpp"
#include "toolkit.hpp"

// One dialogue the player saw: its window name ("dlgMsg", "dlgYesNo",
// "dlgInput"), title and text.
struct ShopDialogue {
   std::string kind, title, text;
};

inline std::vector<ShopDialogue> shop_seen; // in the order they opened
inline int shop_yes = 1;                    // the answer to yes/no questions
inline std::string shop_name;               // typed into a name prompt; "" cancels it

inline void shop_press(unsigned int wid, const char* button) {
   Widget* w = window_getwgt(wid, button);
   ASSERT_NE(w, nullptr) << button;
   w->dat.btn.fptr(wid, button);
}

// The player's side of every dialogue a shop opens.
inline void shop_answer(void) {
   static unsigned int last = 0;
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || t->id == last)
      return;
   const char* text = t->name == "dlgMsg" ? "txtMsg" : t->name == "dlgYesNo" ? "txtYesNo" : "txtInput";
   if (t->name != "dlgMsg" && t->name != "dlgYesNo" && t->name != "dlgInput")
      return;
   last = t->id;
   shop_seen.push_back({t->name, t->displayname, window_getwgt(t->id, text)->dat.txt.text});
   if (t->name == "dlgMsg")
      shop_press(t->id, "btnOK");
   else if (t->name == "dlgYesNo")
      shop_press(t->id, shop_yes ? "btnYes" : "btnNo");
   else if (shop_name.empty())
      shop_press(t->id, "btnCancel");
   else {
      window_setInput(t->id, "inpInput", shop_name.c_str());
      shop_press(t->id, "btnClose");
   }
}

// Selects the cell of an image array by its caption as a click would (the
// array's selection callback runs); false when no cell has it.
inline bool shop_select(unsigned int wid, const char* iar, const std::string& caption) {
   Widget* w = window_getwgt(wid, iar);
   for (int i = 0; w != nullptr && i < w->dat.iar.nelements; i++)
      if (w->dat.iar.images[i].caption == caption) {
         toolkit_setImageArrayPos(wid, iar, i);
         return true;
      }
   return false;
}

// The texts of the alerts seen, in order.
inline std::vector<std::string> shop_alerts(void) {
   std::vector<std::string> v;
   for (const ShopDialogue& d : shop_seen)
      if (d.kind == "dlgMsg" && d.title == "Alert")
         v.push_back(d.text);
   return v;
}

// Modifier keys as SDL reports them (the toolkit's own memory stays clear).
inline void shop_mods(SDL_Keymod m) {
   SDL_SetModState(m);
}

// Every run of a hook stack recorded since the test began: "stack" or
// "stack(param, param)".
inline std::vector<std::string> shop_hookRuns(const char* stack) {
   std::vector<std::string> v;
   for (const HookRun& r : hook_runs) {
      if (r.stack != stack)
         continue;
      std::string s = r.stack;
      for (size_t i = 0; i < r.params.size(); i++) {
         s += (i == 0) ? "(" : ", ";
         if (r.params[i].type == HOOK_PARAM_NUMBER)
            s += std::to_string((long long)r.params[i].u.num);
         else if (r.params[i].type == HOOK_PARAM_STRING)
            s += i < r.strs.size() ? r.strs[i] : "?";
      }
      if (!r.params.empty())
         s += ")";
      v.push_back(s);
   }
   return v;
}

// Adds a mission definition running `lua` to the loaded pack and starts it;
// its id, 0 when it did not start. Running missions keep pointing at their
// definitions when the store has to grow for it.
inline unsigned int shop_startMission(const char* name, const std::string& lua) {
   std::vector<long> slots, offers;
   for (Mission* m : player_missions)
      slots.push_back(m->data != nullptr ? m->data - mission_stack : -1);
   for (int i = 0; i < array_size(npc_missions); i++)
      offers.push_back(npc_missions[i].data != nullptr ? npc_missions[i].data - mission_stack : -1);
   MissionDef& d = array_grow(&mission_stack);
   for (size_t i = 0; i < slots.size(); i++)
      if (slots[i] >= 0)
         player_missions[i]->data = &mission_stack[slots[i]];
   for (size_t i = 0; i < offers.size(); i++)
      if (offers[i] >= 0)
         npc_missions[i].data = &mission_stack[offers[i]];
   d.name = name;
   d.lua = lua;
   d.sourcefile = std::string("missions/") + name + ".lua";
   unsigned int id = 0;
   if (mission_start(name, &id) < 0)
      return 0;
   return id;
}

class ShopSuite : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Chandler"));
      for (int i = 0; i < 4; i++)
         harness_step(16);
   }
   void SetUp() override {
      ASSERT_NE(player.p, nullptr);
      shop_seen.clear();
      shop_yes = 1;
      shop_name.clear();
      modal_frames = 0;
      modal_script = shop_answer;
      dialogue_frameHook = modal_frameHook;
      hook_recording = 1;
      hook_runs.clear();
      shop_mods(KMOD_NONE);
   }
   void TearDown() override {
      shop_mods(KMOD_NONE);
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      hook_recording = 0;
      if (landed)
         land_cleanup();
   }

   // Lands on the planet (moving to its system first) with the tab shown;
   // the tab's sub-window.
   unsigned int landOn(const char* planet, int tab) {
      if (landed)
         land_cleanup();
      Planet* p = planet_get(planet);
      EXPECT_NE(p, nullptr) << planet;
      if (p == nullptr)
         return 0;
      const char* sys = planet_getSystem(planet);
      if (cur_system == nullptr || cur_system->name != sys) {
         std::string err;
         EXPECT_TRUE(harness_lua(std::string("player.teleport('") + sys + "')", &err)) << err;
      }
      land(p, 0);
      EXPECT_TRUE(landed);
      EXPECT_GE(land_windowsMap[tab], 0) << planet << " lacks the tab";
      if (!landed || land_windowsMap[tab] < 0)
         return 0;
      window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[tab]);
      return land_getWid(tab);
   }

   // Empties the hold and gives the ship `free` tonnes of room (its capacity
   // as the outfits make it when free is negative).
   static void setHold(int free = -1) {
      pilot_cargoRmAll(player.p, 1);
      pilot_calcStats(player.p);
      if (free >= 0)
         player.p->cargo_free = free;
   }
   static std::string text(unsigned int wid, const char* name) {
      Widget* w = window_getwgt(wid, name);
      return w != nullptr ? w->dat.txt.text : "<none>";
   }
   static Widget* button(unsigned int wid, const char* name) { return window_getwgt(wid, name); }
};
