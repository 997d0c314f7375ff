// The equipment tab and the ship computer on dat/ in the real program: fitting
// by right click (the outfit list's auto-equip and the slot widget's mouse),
// the fleet's buttons, selling, swapping, stripping and renaming with their
// questions and refusals; the ship computer's key, tabs, overview, Select GUI
// and weapon sets, and a secondary set edited there firing in flight.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "equipment.hpp"
#include "gui.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "info.hpp"
#include "land.hpp"
#include "land_outfits.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "modal_script.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "quiet_systems.hpp"
#include "save.hpp"
#include "load.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

#define PLANET "Lumen Hollow" // outfitter: the equipment tab

Window* top(void) {
   return toolkit_getActiveWindow();
}
std::string topText(void) {
   Window* t = top();
   for (const char* name : {"txtMsg", "txtYesNo", "txtInput"})
      if (t != nullptr && widget_exists(t->id, name))
         return window_getwgt(t->id, name)->dat.txt.text;
   return "";
}
void press(unsigned int wid, const char* button) {
   Widget* b = window_getwgt(wid, button);
   ASSERT_NE(b, nullptr) << button;
   b->dat.btn.fptr(wid, button);
}
// Window pixels (top-left origin) of a point given in toolkit screen coordinates.
void toPixel(double x, double y, int* px, int* py) {
   *px = (int)lround(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   *py = (int)lround((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
}

// Answers of the dialogues a step opens, in order: each one records what it
// saw (window name, title, text) and is answered by a button or an input.
struct Answer {
   std::string button;  // pressed (e.g. "btnYes", "btnNo", "btnOK", "btnClose")
   std::string input;   // typed into "inpInput" first, when not empty
};
std::vector<std::string> seen;
void answer(std::vector<Answer> answers) {
   seen.clear();
   modal_frames = 0;
   auto queue = std::make_shared<std::vector<Answer>>(std::move(answers));
   modal_script = [queue]() {
      Window* t = top();
      if (t == nullptr || queue->empty())
         return;
      Answer a = queue->front();
      queue->erase(queue->begin());
      seen.push_back(t->name + "|" + t->displayname + "|" + topText());
      if (!a.input.empty())
         window_setInput(t->id, "inpInput", a.input.c_str());
      press(t->id, a.button.c_str());
   };
   dialogue_frameHook = modal_frameHook;
}

class Equipment : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Tamsin Vey"));
      for (int i = 0; i < 4; i++)
         harness_frame(16);
   }
   void SetUp() override {
      hook_recording = 1;
      hook_runs.clear();
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      hook_recording = 0;
      info_close();
      if (landed)
         land_cleanup();
      for (int i = 0; i < 3; i++)
         harness_frame(16);
   }
   static Planet* planet(void) {
      for (int i = 0; i < array_size(cur_system->planets); i++)
         if (cur_system->planets[i]->name == PLANET)
            return cur_system->planets[i];
      return nullptr;
   }
   // Lands and shows the equipment tab; its sub-window.
   static unsigned int openEquipment(void) {
      Planet* p = planet();
      EXPECT_NE(p, nullptr);
      if (p == nullptr)
         return 0;
      land(p, 0);
      harness_frame(16);
      window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_EQUIPMENT]);
      harness_frame(16);
      return land_getWid(LAND_WINDOW_EQUIPMENT);
   }
   static int cellOf(unsigned int wid, const char* iar, const std::string& caption) {
      Widget* w = iar_getWidget(wid, iar);
      for (int i = 0; w != nullptr && i < w->dat.iar.nelements; i++)
         if (w->dat.iar.images[i].caption == caption)
            return i;
      return -1;
   }
   static void selectShip(unsigned int wid, const std::string& name) {
      int c = cellOf(wid, "iarAvailShips", name);
      ASSERT_GE(c, 0) << name;
      toolkit_setImageArrayPos(wid, "iarAvailShips", c);
      equipment_updateShips(wid, "iarAvailShips");
   }
   // A right click on slot `index` of the slot widget, through the event queue.
   static void rightClickSlot(unsigned int wid, const SlotWidgetState* st, int index) {
      int wx, wy, gx, gy, gw, gh;
      window_posWindow(wid, &wx, &wy);
      window_posWidget(wid, "cstEquipment", &gx, &gy);
      window_dimWidget(wid, "cstEquipment", &gw, &gh);
      SlotLayout l = equipment_slotLayout(st->selected, wx + gx, wy + gy, gw, gh);
      int col = 0, row = index;
      const int counts[3] = {array_size(st->selected->outfit_weapon), array_size(st->selected->outfit_utility),
                             array_size(st->selected->outfit_structure)};
      while (col < 2 && row >= counts[col])
         row -= counts[col++];
      int px, py;
      toPixel(l.x0 + col * l.col_w + l.box / 2., l.top - row * (l.box + 20.) + l.box / 2., &px, &py);
      harness_pushMouseMotion(px, py);
      harness_pushMouseButton(SDL_BUTTON_RIGHT, 1, px, py);
      harness_pushMouseButton(SDL_BUTTON_RIGHT, 0, px, py);
      harness_frame(16);
   }
};

} // namespace

TEST_F(Equipment, FitByRightClickAndTakeOffAgain) {
   unsigned int wid = openEquipment();
   ASSERT_NE(wid, 0u);
   // The flown ship comes first, marked and described.
   Widget* ships = iar_getWidget(wid, "iarAvailShips");
   ASSERT_NE(ships, nullptr);
   EXPECT_EQ(ships->dat.iar.images[0].caption, player.p->name);
   EXPECT_EQ(ships->dat.iar.images[0].alt.rfind("Ship Stats\n", 0), 0u) << ships->dat.iar.images[0].alt;
   EXPECT_EQ(window_getwgt(wid, "btnSellShip")->dat.btn.disabled, 1);
   EXPECT_EQ(window_getwgt(wid, "btnChangeShip")->dat.btn.disabled, 1);

   // A held outfit, fitted from the list by right click into a free slot.
   const Outfit* pod = outfit_get("Cargo Pod");
   ASSERT_NE(pod, nullptr);
   player_addOutfit(pod, 1);
   outfits_updateEquipmentOutfits();
   int cell = cellOf(wid, "iarAvailOutfits", _("Cargo Pod"));
   ASSERT_GE(cell, 0);
   toolkit_setImageArrayPos(wid, "iarAvailOutfits", cell);
   equipment_updateOutfits(wid, "iarAvailOutfits");
   EXPECT_EQ(eq_wgt.outfit, pod);
   EXPECT_EQ(window_getwgt(wid, "btnSellOutfit")->dat.btn.disabled, 0);
   Widget* outs = iar_getWidget(wid, "iarAvailOutfits");
   outs->dat.iar.rmptr(wid, "iarAvailOutfits");
   const PilotOutfitSlot* fitted = nullptr;
   for (int i = 0; i < array_size(player.p->outfits); i++)
      if (player.p->outfits[i]->outfit == pod)
         fitted = player.p->outfits[i];
   ASSERT_NE(fitted, nullptr);
   EXPECT_EQ(player_outfitOwned(pod), 0);
   // The list shows the single "None" cell now: nothing to sell.
   EXPECT_EQ(window_getwgt(wid, "btnSellOutfit")->dat.btn.disabled, 1);

   // A right click on its slot takes it off again.
   int index = -1;
   for (int k = 0; k < equipment_slotCount(player.p); k++)
      if (equipment_slotByIndex(player.p, k) == fitted)
         index = k;
   ASSERT_GE(index, 0);
   eq_wgt.slot = 0; // the preview marks the first weapon's mount
   harness_frame(16);
   harness_screenshot("equipment_tab.png");
   rightClickSlot(wid, &eq_wgt, index);
   EXPECT_EQ(fitted->outfit, nullptr);
   EXPECT_EQ(player_outfitOwned(pod), 1);

   // Sold from the list, after the question: credits and the hook.
   cell = cellOf(wid, "iarAvailOutfits", _("Cargo Pod"));
   toolkit_setImageArrayPos(wid, "iarAvailOutfits", cell);
   equipment_updateOutfits(wid, "iarAvailOutfits");
   int64_t before = player.p->credits;
   answer({{"btnYes", ""}});
   equipment_sellOutfit(wid, "btnSellOutfit");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("Sell Outfit|Are you sure you want to sell your Cargo Pod for"), std::string::npos)
      << seen[0];
   EXPECT_EQ(player.p->credits, before + pod->price);
   EXPECT_EQ(player_outfitOwned(pod), 0);
   bool hooked = false;
   for (const HookRun& r : hook_runs)
      hooked |= (r.stack == "outfit_sell");
   EXPECT_TRUE(hooked);
}

TEST_F(Equipment, FleetSwapRenameStripAndSell) {
   unsigned int wid = openEquipment();
   ASSERT_NE(wid, 0u);
   std::string first = player.p->name;
   Pilot* spare = player_newShip(ship_get("Dart"), "Lantern Spare", 0, 1);
   ASSERT_NE(spare, nullptr);
   std::string second = spare->name;
   harness_frame(16);
   wid = land_getWid(LAND_WINDOW_EQUIPMENT); // a new ship may have rebuilt the landing window
   ASSERT_EQ(wid, equipment_wid);
   equipment_regenLists(wid, 0, 1);

   // Another ship enables selling and swapping.
   selectShip(wid, second);
   EXPECT_EQ(eq_wgt.selected, spare);
   EXPECT_EQ(window_getwgt(wid, "btnSellShip")->dat.btn.disabled, 0);
   EXPECT_EQ(window_getwgt(wid, "btnChangeShip")->dat.btn.disabled, 0);

   // A swap is refused while the hold does not fit the other ship.
   const Commodity* food = nullptr;
   for (int i = 0; i < array_size(commodity_stack) && food == nullptr; i++)
      food = &commodity_stack[i];
   ASSERT_NE(food, nullptr);
   int extra = spare->cargo_free + 3;
   int cap = player.p->cargo_free;
   // Room on the flown ship first: a cargo pod.
   const Outfit* pod = outfit_get("Cargo Pod");
   player_addOutfit(pod, 1);
   outfits_updateEquipmentOutfits();
   selectShip(wid, first);
   eq_wgt.outfit = pod;
   equipment_rightClickOutfits(wid, "iarAvailOutfits");
   ASSERT_GT(player.p->cargo_free, cap);
   ASSERT_GE(player.p->cargo_free, extra);
   pilot_cargoAddRaw(player.p, food, extra, 0);
   selectShip(wid, second);
   answer({{"btnOK", ""}});
   equipment_transChangeShip(wid, "btnChangeShip");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("You have 3 tonnes more cargo than the new ship can hold."), std::string::npos) << seen[0];
   EXPECT_EQ(player.p->name, first);

   // Stripping the flown ship is refused before any question while the hold
   // fits only thanks to the pod.
   selectShip(wid, first);
   answer({{"btnOK", ""}});
   equipment_unequipShip(wid, "btnUnequipShip");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("more cargo than it can hold without modifications"), std::string::npos) << seen[0];
   EXPECT_NE(player.p->outfits[0]->outfit, nullptr);
   pilot_cargoRm(player.p, food, extra);

   // The swap goes through now; the new flown ship is first and marked.
   selectShip(wid, second);
   equipment_transChangeShip(wid, "btnChangeShip");
   EXPECT_EQ(player.p->name, second);
   wid = equipment_wid;
   EXPECT_EQ(iar_getWidget(wid, "iarAvailShips")->dat.iar.images[0].caption, second);
   EXPECT_EQ(eq_wgt.selected, player.p);

   // Renaming: to its own name nothing happens; to another ship's name a warning.
   answer({{"btnClose", second}});
   equipment_renameShip(wid, "btnRenameShip");
   EXPECT_EQ(seen.size(), 1u);
   EXPECT_EQ(player.p->name, second);
   answer({{"btnClose", first}, {"btnOK", ""}});
   equipment_renameShip(wid, "btnRenameShip");
   ASSERT_EQ(seen.size(), 2u);
   EXPECT_NE(seen[1].find("Name Collision|Please do not give the ship the same name as another of your ships."),
             std::string::npos)
      << seen[1];
   EXPECT_EQ(player.p->name, second);
   // A name a saved game cannot keep (a pasted control byte) is refused: it
   // would stop every later save.
   answer({{"btnClose", "Quiet\x01Ember"}, {"btnOK", ""}});
   equipment_renameShip(wid, "btnRenameShip");
   ASSERT_EQ(seen.size(), 2u);
   EXPECT_NE(seen[1].find("control characters"), std::string::npos) << seen[1];
   EXPECT_EQ(player.p->name, second);
   answer({{"btnClose", "Quiet Ember"}});
   equipment_renameShip(wid, "btnRenameShip");
   EXPECT_EQ(player.p->name, "Quiet Ember");
   EXPECT_EQ(toolkit_getImageArray(wid, "iarAvailShips"), std::string("Quiet Ember"));

   // Selling the other ship: question, credits, message and hook.
   selectShip(wid, first);
   int64_t price = player_shipPrice(first.c_str());
   int64_t before = player.p->credits;
   answer({{"btnYes", ""}, {"btnOK", ""}});
   equipment_sellShip(wid, "btnSellShip");
   ASSERT_EQ(seen.size(), 2u);
   EXPECT_NE(seen[0].find("Sell Ship|Are you sure you want to sell your ship " + first), std::string::npos)
      << seen[0];
   EXPECT_NE(seen[1].find("Ship Sold|You have sold your ship " + first), std::string::npos) << seen[1];
   EXPECT_EQ(player.p->credits, before + price);
   EXPECT_EQ(array_size(player_stack), 0);
   bool hooked = false;
   for (const HookRun& r : hook_runs)
      hooked |= (r.stack == "ship_sell");
   EXPECT_TRUE(hooked);

   // Stripping is refused, before any question, while fighters are out.
   const Outfit* bay = outfit_get("Wisp Fighter Bay");
   ASSERT_NE(bay, nullptr);
   PilotOutfitSlot* ws = &player.p->outfit_weapon[0];
   const Outfit* gun = ws->outfit;
   pilot_rmOutfitRaw(player.p, ws);
   pilot_addOutfitRaw(player.p, bay, ws);
   ws->deployed = 1;
   selectShip(wid, player.p->name);
   answer({{"btnOK", ""}});
   equipment_unequipShip(wid, "btnUnequipShip");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("You can not unequip your ship while you have deployed fighters!"), std::string::npos)
      << seen[0];
   EXPECT_EQ(ws->outfit, bay);
   ws->deployed = 0;
   pilot_rmOutfitRaw(player.p, ws);
   pilot_addOutfitRaw(player.p, gun, ws);
   pilot_calcStats(player.p);
}

TEST_F(Equipment, ShipComputerKeyTabsAndOverview) {
   // The key opens and closes it.
   harness_pushKey(SDLK_i, 1);
   harness_pushKey(SDLK_i, 0);
   harness_frame(16);
   ASSERT_NE(info_wid, 0u);
   EXPECT_TRUE(menu_open & MENU_INFO);
   EXPECT_EQ(window_get("wdwInfo"), info_wid);
   harness_frame(16);
   harness_pushKey(SDLK_i, 1);
   harness_pushKey(SDLK_i, 0);
   harness_frame(16);
   EXPECT_EQ(info_wid, 0u);
   EXPECT_FALSE(menu_open & MENU_INFO);

   // Over a message box it does nothing.
   menu_info(0);
   ASSERT_NE(info_wid, 0u);
   unsigned int was = info_wid;
   answer({{"btnOK", ""}});
   modal_script = [was]() {
      menu_info(0);
      EXPECT_EQ(info_wid, was);
      press(top()->id, "btnOK");
   };
   dialogue_msg("Notice", "A box over the ship computer.");
   EXPECT_EQ(info_wid, was);
   info_close();
   harness_frame(16);
   harness_frame(16); // the box delayed the purge by a frame

   // The overview: time played grows by the time since the stamp; no licence
   // shows the one row "None".
   player.time_since_save = player_saveClock() - 2 * 3600 - 60;
   int64_t played = player.time_played;
   menu_info(0);
   unsigned int main = info_windows[INFO_WIN_MAIN];
   EXPECT_GE(player.time_played - played, 2 * 3600 + 60);
   std::string pilot = window_getwgt(main, "txtPilot")->dat.txt.text;
   EXPECT_NE(pilot.find("#nPilot:#0 Tamsin Vey"), std::string::npos) << pilot;
   EXPECT_NE(pilot.find("jump"), std::string::npos) << pilot;
   Widget* lic = lst_getWgt(main, "lstLicenses");
   ASSERT_NE(lic, nullptr);
   ASSERT_EQ(array_size(player_licenses), 0) << "the player should hold no licence here";
   ASSERT_EQ(lic->dat.lst.noptions, 1);
   EXPECT_STREQ(lic->dat.lst.options[0], "None");

   harness_frame(16);
   harness_screenshot("info_overview.png");

   // Switching to the cargo tab recentres the shared map at zoom 0.75.
   map_zoom = 2.;
   window_tabWinSetActive(info_wid, "tabInfo", INFO_WIN_CARGO);
   EXPECT_DOUBLE_EQ(map_zoom, 0.75);
   EXPECT_DOUBLE_EQ(map_xpos, cur_system->pos.x * 0.75);

   // Ship tab figures; every tab has its Close button.
   std::string desc = window_getwgt(info_windows[INFO_WIN_SHIP], "txtDDesc")->dat.txt.text;
   EXPECT_NE(desc.find("#nName:#0 " + player.p->name), std::string::npos) << desc;
   EXPECT_EQ(desc.find("nan"), std::string::npos) << desc;
   const char* closers[INFO_WINDOWS] = {"btnClose",      "closeOutfits",  "closeCargo",  "closeCargo",
                                        "closeMissions", "closeMissions", "closeShipLog"};
   for (int i = 0; i < INFO_WINDOWS; i++)
      EXPECT_TRUE(widget_exists(info_windows[i], closers[i])) << i;
   press(info_windows[INFO_WIN_STAND], "closeMissions");
   EXPECT_EQ(info_wid, 0u);
}

TEST_F(Equipment, SelectGuiAsksBeforeOverriding) {
   ASSERT_NE(gui_list, nullptr);
   int have_slim = 0;
   for (int i = 0; i < array_size(gui_list); i++)
      have_slim |= (std::string(gui_list[i]) == "slim");
   ASSERT_TRUE(have_slim) << "the pack offers a second GUI";
   player.guiOverride = 0;
   player.gui.clear();
   menu_info(0);
   info_setGui(info_windows[INFO_WIN_MAIN], "btnSetGUI");
   unsigned int sg = window_get("wdwSetGUI");
   ASSERT_NE(sg, 0u);
   EXPECT_STREQ(toolkit_getList(sg, "lstGUI"), gui_loaded.c_str());
   EXPECT_EQ(window_checkboxState(sg, "chkOverride"), 0);

   // "No" keeps the old GUI and the window.
   toolkit_setList(sg, "lstGUI", "slim");
   std::string old = gui_loaded;
   answer({{"btnNo", ""}});
   setgui_load(sg, "btnLoad");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("GUI Override is not set.|Enable GUI Override and change GUI to 'slim'?"),
             std::string::npos)
      << seen[0];
   EXPECT_EQ(gui_loaded, old);
   EXPECT_TRUE(window_existsID(sg));
   EXPECT_EQ(player.guiOverride, 0);

   // Enter loads the selection after "Yes".
   answer({{"btnYes", ""}});
   harness_pushKey(SDLK_RETURN, 1);
   harness_pushKey(SDLK_RETURN, 0);
   harness_frame(16);
   EXPECT_EQ(player.guiOverride, 1);
   EXPECT_EQ(player.gui, "slim");
   EXPECT_EQ(gui_loaded, "slim");
   EXPECT_FALSE(window_exists("wdwSetGUI"));

   // Escape closes and loads the GUI in effect.
   info_setGui(info_windows[INFO_WIN_MAIN], "btnSetGUI");
   ASSERT_TRUE(window_exists("wdwSetGUI"));
   harness_pushKey(SDLK_ESCAPE, 1);
   harness_pushKey(SDLK_ESCAPE, 0);
   harness_frame(16);
   EXPECT_FALSE(window_exists("wdwSetGUI"));
   EXPECT_EQ(gui_loaded, "slim");
   // The slim GUI draws without a warning.
   info_close();
   harness_frame(16);
   harness_frame(16);
   harness_screenshot("gui_slim.png");
   std::string err = harness_stderr();
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   EXPECT_EQ(harness_stderr().substr(err.size()).find("Warning"), std::string::npos)
      << harness_stderr().substr(err.size());
   player.gui.clear();
   player.guiOverride = 0;
   gui_load(player_guiChoice());
}

TEST_F(Equipment, WeaponSetsEditedOnTheWeaponsTabFireInFlight) {
   menu_info(INFO_WIN_WEAP);
   ASSERT_NE(info_wid, 0u);
   unsigned int w = info_windows[INFO_WIN_WEAP];
   Widget* lst = lst_getWgt(w, "lstWeapSets");
   ASSERT_NE(lst, nullptr);
   ASSERT_EQ(lst->dat.lst.noptions, 10);
   EXPECT_EQ(std::string(lst->dat.lst.options[0]).rfind("1 - ", 0), 0u);
   EXPECT_EQ(std::string(lst->dat.lst.options[9]).rfind("0 - ", 0), 0u);

   harness_frame(16);
   harness_screenshot("info_weapons.png");

   // Row 5 (set 4): a weapon as secondary by right click on its slot.
   toolkit_setListPos(w, "lstWeapSets", 4);
   EXPECT_EQ(info_eq_weaps.weapons, 4);
   Pilot* p = player.p;
   PilotWeaponSet* ws = &p->weapon_sets[4];
   pilot_weapSetRmSlot(p, 4, OUTFIT_SLOT_WEAPON);
   pilot_weapSetRmSlot(p, 4, OUTFIT_SLOT_UTILITY);
   pilot_weapSetRmSlot(p, 4, OUTFIT_SLOT_STRUCTURE);
   ws->type = WEAPSET_TYPE_CHANGE;
   ASSERT_NE(p->outfit_weapon[0].outfit, nullptr);
   rightClickSlot(w, &info_eq_weaps, 0);
   ASSERT_EQ(array_size(ws->slots), 1);
   EXPECT_EQ(ws->slots[0].level, 1);
   EXPECT_EQ(p->autoweap, 0);
   // The selection survives the rebuild that followed.
   EXPECT_EQ(toolkit_getListPos(w, "lstWeapSets"), 4);
   EXPECT_NE(std::string(lst_getWgt(w, "lstWeapSets")->dat.lst.options[4]).find("Weapons – Switched"),
             std::string::npos);

   // Instant fire: refused for an abilities set, and for the last switched
   // set holding weapons.
   p->weapon_sets[6].type = WEAPSET_TYPE_ACTIVE;
   toolkit_setListPos(w, "lstWeapSets", 6);
   answer({{"btnOK", ""}});
   window_checkboxSet(w, "chkFire", 1);
   weapons_fire(w, "chkFire");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("Instant mode is unavailable for activated outfit weapon sets."), std::string::npos);
   EXPECT_EQ(window_checkboxState(w, "chkFire"), 0);
   // A change that leaves weapons to fire: automatic handling goes off, and a
   // switched active set gives way to the lowest switched set.
   p->autoweap = 1;
   p->weapon_sets[7].type = WEAPSET_TYPE_CHANGE;
   pilot_weapSetAdd(p, 7, &p->outfit_weapon[1], 1);
   p->weapon_sets[9].type = WEAPSET_TYPE_CHANGE;
   p->active_set = 9;
   toolkit_setListPos(w, "lstWeapSets", 7);
   window_checkboxSet(w, "chkAutoweap", 1);
   window_checkboxSet(w, "chkFire", 1);
   weapons_fire(w, "chkFire");
   EXPECT_EQ(p->weapon_sets[7].type, WEAPSET_TYPE_WEAPON);
   ASSERT_EQ(array_size(p->weapon_sets[7].slots), 1);
   EXPECT_EQ(p->weapon_sets[7].slots[0].level, 0);
   EXPECT_EQ(p->autoweap, 0);
   EXPECT_EQ(window_checkboxState(w, "chkAutoweap"), 0);
   EXPECT_EQ(toolkit_getListPos(w, "lstWeapSets"), 7);
   int lowest = 0;
   while (p->weapon_sets[lowest].type != WEAPSET_TYPE_CHANGE)
      lowest++;
   EXPECT_EQ(p->active_set, lowest);

   std::vector<int> kinds;
   for (int k = 0; k < 10; k++)
      if (k != 4 && p->weapon_sets[k].type == WEAPSET_TYPE_CHANGE) {
         kinds.push_back(k);
         p->weapon_sets[k].type = WEAPSET_TYPE_WEAPON; // set 4 is the only switched set left
      }
   toolkit_setListPos(w, "lstWeapSets", 4);
   answer({{"btnOK", ""}});
   window_checkboxSet(w, "chkFire", 1);
   weapons_fire(w, "chkFire");
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_NE(seen[0].find("You cannot set all your weapon sets to instant fire."), std::string::npos);
   EXPECT_EQ(ws->type, WEAPSET_TYPE_CHANGE);
   ASSERT_EQ(array_size(ws->slots), 1);
   EXPECT_EQ(ws->slots[0].level, 1);
   for (int k : kinds)
      p->weapon_sets[k].type = WEAPSET_TYPE_CHANGE;
   info_close();
   for (int i = 0; i < 3; i++)
      harness_frame(16); // the toolkit lets go of the keyboard

   // In flight: switch to set 4 with its key and fire the secondary weapons.
   harness_pushKey(SDLK_5, 1);
   harness_pushKey(SDLK_5, 0);
   harness_frame(16);
   EXPECT_EQ(p->active_set, 4);
   EXPECT_EQ(p->outfit_weapon[0].level, 1);
   p->energy = p->energy_max;
   p->outfit_weapon[0].timer = 0.;
   int shots = pilot_shoot(p, 1);
   EXPECT_GE(shots, 1);
}

// What the tab and the ship computer changed survives a save, quitting the
// game and loading it again.
TEST_F(Equipment, SaveQuitLoadKeepsFittingNamesSetsAndGui) {
   unsigned int wid = openEquipment();
   ASSERT_NE(wid, 0u);
   const Outfit* pod = outfit_get("Cargo Pod");
   player_addOutfit(pod, 1);
   outfits_updateEquipmentOutfits();
   eq_wgt.outfit = pod;
   equipment_rightClickOutfits(wid, "iarAvailOutfits");
   int podSlot = -1;
   for (int i = 0; i < array_size(player.p->outfits); i++)
      if (player.p->outfits[i]->outfit == pod)
         podSlot = i;
   ASSERT_GE(podSlot, 0);
   answer({{"btnClose", "Harbour Moth"}});
   equipment_renameShip(wid, "btnRenameShip");
   ASSERT_EQ(player.p->name, "Harbour Moth");

   menu_info(INFO_WIN_WEAP);
   unsigned int w = info_windows[INFO_WIN_WEAP];
   toolkit_setListPos(w, "lstWeapSets", 5);
   Pilot* p = player.p;
   p->weapon_sets[5].type = WEAPSET_TYPE_CHANGE;
   pilot_weapSetRmSlot(p, 5, OUTFIT_SLOT_WEAPON);
   pilot_weapSetRmSlot(p, 5, OUTFIT_SLOT_UTILITY);
   equipment_weapSetClick(&info_eq_weaps, 1, SDL_BUTTON_RIGHT);
   ASSERT_EQ(array_size(p->weapon_sets[5].slots), 1);
   info_close();
   player.gui = "slim";
   player.guiOverride = 1;
   gui_load(info_guiInEffect());
   harness_frame(16);

   ASSERT_EQ(save_all(), 0);
   const std::string file = save_path(player.name.c_str());
   land_cleanup();
   player_cleanup();
   harness_frame(16);
   ASSERT_EQ(load_gameInternal(file.c_str(), "0.12.0"), 0);
   harness_frame(16);

   ASSERT_NE(player.p, nullptr);
   EXPECT_EQ(player.p->name, "Harbour Moth");
   ASSERT_GT(array_size(player.p->outfits), podSlot);
   EXPECT_EQ(player.p->outfits[podSlot]->outfit, pod);
   const PilotWeaponSet* ws = &player.p->weapon_sets[5];
   EXPECT_EQ(ws->type, WEAPSET_TYPE_CHANGE);
   ASSERT_EQ(array_size(ws->slots), 1);
   EXPECT_EQ(ws->slots[0].slot, &player.p->outfit_weapon[1]);
   EXPECT_EQ(ws->slots[0].level, 1);
   EXPECT_EQ(player.gui, "slim");
   EXPECT_EQ(player.guiOverride, 1);
   EXPECT_EQ(gui_loaded, "slim");
}
