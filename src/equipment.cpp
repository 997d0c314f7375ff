// The equipment tab of the landing window: the fleet list with its statistics
// tooltips, the held outfits with filter tabs and a name filter, the slot
// widget, the ship panel, and selling, swapping, stripping and renaming ships.
#include "equipment.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "info.hpp"
#include "land.hpp"
#include "land_err.hpp"
#include "land_outfits.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "shipstats.hpp"
#include "slots.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vstring.hpp"
#include "vtime.hpp"
#include "vxml.hpp"

// The number of outfit filter tabs. It sizes iar_outfits, iar_n, iar_data, eq_tabNames and
// eq_filters, which are all indexed by the active tab. eq_activeTab keeps that index in the range
// 0 to EQ_TABS - 1.
#define EQ_TABS 5

// The window the tab was built in, or 0 before equipment_open has run. equipment_regenLists and
// equipment_transChangeShip read it again instead of trusting their argument, because a ship swap
// can rebuild the landing window under a new id.
unsigned int equipment_wid = 0;
// State shared by the whole tab. selected is the pilot shown in the panel and slot widget, set by
// equipment_updateShips. outfit is the outfit picked in the list, set by equipment_updateOutfits.
// Fitting, selling, unequipping and renaming all act on these two.
SlotWidgetState eq_wgt;
// Reset to the current tick count on open and on every change of ship selection; equipment_dir is
// reset to 0 on open.
uint32_t equipment_lastick = 0;
double equipment_dir = 0.;

// The outfits shown on each filter tab and each tab's remembered position.
static const Outfit** iar_outfits[EQ_TABS] = {};
// How many of the tab's outfits passed its filter, which is the part of iar_outfits[tab] the list
// shows. equipment_updateOutfits rejects any list position at or beyond it.
static int iar_n[EQ_TABS] = {};
// The selected index and scroll offset each tab last had. They are saved before its list is
// destroyed and put back after it is rebuilt or the tab is shown again.
static ImageArrayData iar_data[EQ_TABS];

// Marked with N_ only; equipment_genOutfitList translates them with the "outfit_type" context when
// it builds the bar.
static const char* eq_tabNames[EQ_TABS] = {N_("All"), N_(" W "), N_(" U "), N_(" S "), N_("Core")};

// The filter of each tab ("All" has none).
static int (*const eq_filters[EQ_TABS])(const Outfit*) = {nullptr, outfit_filterWeapon, outfit_filterUtility,
                                                          outfit_filterStructure, outfit_filterCore};

/*
 * Building the tab.
 */
static void eq_heal(Pilot* p) {
   // Fills armour, shield and energy to their maxima and clears stress. Callers run it after the
   // maxima change, so the panel and ship start out full.
   p->armour = p->armour_max;
   p->shield = p->shield_max;
   p->energy = p->energy_max;
   p->stress = 0.;
}

static void eq_tabGeometry(unsigned int wid, int* w, int* h) {
   window_dimWindow(wid, w, h);
}

// Builds the whole tab. The per-tab state is reset first, because the outfit arrays of any earlier
// window are freed here.
void equipment_open(unsigned int wid) {
   land_generated |= LAND_GEN_EQUIPMENT;
   equipment_wid = wid;
   // Every tab's outfit array is freed and nulled, so equipment_genOutfitList starts from empty.
   // On the first open the pointers are still null, and free(nullptr) does nothing.
   for (int i = 0; i < EQ_TABS; i++) {
      iar_data[i] = ImageArrayData{};
      free(iar_outfits[i]);
      iar_outfits[i] = nullptr;
      iar_n[i] = 0;
   }
   equipment_lastick = velk_ticks();
   equipment_dir = 0.;
   // The selection is cleared before equipment_addAmmo, so that call falls back to the flown ship.
   eq_wgt.selected = nullptr;
   equipment_addAmmo();

   int w, h;
   eq_tabGeometry(wid, &w, &h);
   window_addButtonKey(wid, -10, 20, 195, 40, "btnCloseEquipment", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   window_addButtonKey(wid, w - 410, 20, 195, 40, "btnSellShip", _("&Sell Ship"), equipment_sellShip, SDLK_s);
   window_addButtonKey(wid, w - 615, 20, 195, 40, "btnChangeShip", _("Swa&p Ship"), equipment_transChangeShip,
                       SDLK_p);
   window_addButtonKey(wid, w - 820, 20, 195, 40, "btnSellOutfit", _("Sell &Outfit"), equipment_sellOutfit, SDLK_o);
   window_addButtonKey(wid, -10, -380, 142, 40, "btnUnequipShip", _("&Unequip"), equipment_unequipShip, SDLK_u);
   window_addButtonKey(wid, -10, -330, 142, 40, "btnRenameShip", _("&Rename"), equipment_renameShip, SDLK_r);
   window_addText(wid, w - 630, 60, 468, h - 100, 0, "txtDDesc", nullptr, &cFontWhite, nullptr);
   window_addText(wid, 30, -20, w - 840, gl_defFont.h, 0, "txtShipTitle", nullptr, &cFontWhite,
                  _("Available Ships"));
   window_addText(wid, 30, -((h - 100) / 3 + 60), w - 840, gl_defFont.h, 0, "txtOutfitTitle", nullptr, &cFontWhite,
                  _("Available Outfits"));

   // Each list is built before its update callback, because those callbacks read positions from
   // the image arrays. equipment_updateShips sets eq_wgt.selected, which the slot widget added
   // below then shows.
   equipment_genOutfitList(wid);
   equipment_genShipList(wid);
   equipment_updateOutfits(wid, nullptr);
   equipment_updateShips(wid, nullptr);

   equipment_slotWidget(wid, w - 820, 180, h - 100, &eq_wgt);
   eq_wgt.canmodify = 1;
   window_addCust(wid, -10, -40, 142, 280, "cstMisc", 0, equipment_renderMisc, nullptr, nullptr);
   window_custSetClipping(wid, "cstMisc", 1);
   window_setFocus(wid, "iarAvailShips");
}

void equipment_genShipList(unsigned int wid) {
   // The selection is dropped whenever the list is asked for, even if it already exists;
   // equipment_updateShips sets it again from the list.
   eq_wgt.selected = nullptr;
   // equipment_regenLists destroys the list before calling this, so a call while the list is
   // present changes nothing else.
   if (widget_exists(wid, "iarAvailShips"))
      return;
   int w, h;
   eq_tabGeometry(wid, &w, &h);
   if (array_size(player_stack) > 1) // an empty fleet may have no array at all
      qsort(player_stack, array_size(player_stack), sizeof(PlayerShip), player_shipsCompare);
   ImageArrayCell* cells = array_create<ImageArrayCell>();
   int n = 0;
   // Appends one cell: the ship's image, its name as caption, and overlay layers. The layers are
   // the class overlays, an active marker for the flown ship and a rarity marker. The layer array
   // is only created on its first layer, so a ship with none keeps a null array and nlayers 0.
   auto addShip = [&](const Pilot* p, int flown) {
      ImageArrayCell& c = array_grow(&cells);
      n++;
      c.image = gl_dupTexture(p->ship->gfx_store);
      c.caption = p->name;
      c.bg = cBlack;
      for (int k = 0; k < array_size(p->ship->gfx_overlays); k++) {
         if (c.layers == nullptr)
            c.layers = array_create<glTexture*>();
         array_push_back(&c.layers, gl_dupTexture(p->ship->gfx_overlays[k]));
         c.nlayers++;
      }
      if (flown) {
         glTexture* t = gl_newImage("gfx/overlays/active.webp", TEX_FLAG_MIPMAPS);
         if (t != nullptr) {
            if (c.layers == nullptr)
               c.layers = array_create<glTexture*>();
            array_push_back(&c.layers, t);
            c.nlayers++;
         }
      }
      if (p->ship->rarity > 0) {
         glTexture* t = rarity_texture(p->ship->rarity);
         if (t != nullptr) {
            if (c.layers == nullptr)
               c.layers = array_create<glTexture*>();
            array_push_back(&c.layers, t);
            c.nlayers++;
         }
      }
      // The tooltip is the "Ship Stats" heading followed by equipment_shipStats written into what
      // is left of the buffer. It is set only when the stats wrote something, so a ship without
      // any stats gets no tooltip.
      char alt[1024];
      int l = scnprintf(alt, sizeof(alt), "%s", _("Ship Stats\n"));
      int s = equipment_shipStats(&alt[l], (int)sizeof(alt) - l, player_getShip(p->name.c_str()));
      if (s > 0)
         c.alt = alt;
   };
   // The flown ship always takes cell 0, ahead of the sorted fleet. equipment_updateShips relies
   // on this when it treats position 0 as player.p.
   if (player.p != nullptr)
      addShip(player.p, 1);
   for (int i = 0; i < array_size(player_stack); i++)
      addShip(player_stack[i].p, 0);
   // With no flown ship and no fleet, a lone "None" cell keeps the array from being empty. That
   // caption names no ship, so selling and swapping find nothing to act on.
   if (n == 0) {
      ImageArrayCell& c = array_grow(&cells);
      c.caption = _("None");
      n = 1;
   }
   // A double-click and the accept key both swap to the chosen ship.
   window_addImageArray(wid, 10, -40, w - 840, (h - 100) / 3, "iarAvailShips", 96, 96, cells, n,
                        equipment_updateShips, nullptr, equipment_transChangeShip);
   toolkit_setImageArrayAccept(wid, "iarAvailShips", equipment_transChangeShip);
}

// Falls back to 0 when the bar is missing or reports an index outside the tabs, so callers can
// index the per-tab arrays directly.
static int eq_activeTab(unsigned int wid) {
   if (!widget_exists(wid, "tabOutfits"))
      return 0;
   int t = window_tabWinGetActive(wid, "tabOutfits");
   return (t >= 0 && t < EQ_TABS) ? t : 0;
}

void equipment_genOutfitList(unsigned int wid) {
   // The outfit choice is cleared on every call; equipment_updateOutfits sets it again from the
   // rebuilt list.
   eq_wgt.outfit = nullptr;
   int w, h;
   eq_tabGeometry(wid, &w, &h);
   // The width of the list column, shared by the tab bar, the filter input and the outfit array.
   int e = w - 840;
   // The bar and the filter input are made once per window; later calls only rebuild the image
   // array.
   if (!widget_exists(wid, "tabOutfits")) {
      const char* names[EQ_TABS];
      for (int i = 0; i < EQ_TABS; i++)
         names[i] = gettext_pgettext((std::string("outfit_type\004") + eq_tabNames[i]).c_str(), eq_tabNames[i]);
      // The bar's pages are windows named after their captions: they get names
      // of their own, so they never meet the outfitter's pages of the same captions.
      // A rebuilt landing window makes its bar before the old pages are purged:
      // each bar's pages have names of their own.
      static unsigned int bars = 0;
      // Each new bar gets its own counter value. The first bar's pages are eqOutfits0.1 to
      // eqOutfits4.1, the next bar's eqOutfits0.2 to eqOutfits4.2.
      bars++;
      std::string pagenames[EQ_TABS];
      const char* pages[EQ_TABS];
      for (int i = 0; i < EQ_TABS; i++) {
         pagenames[i] = "eqOutfits" + std::to_string(i) + "." + std::to_string(bars);
         pages[i] = pagenames[i].c_str();
      }
      window_addTabbedWindow(wid, 10, (2 * h - 200) / 3 - 10, e, 30, "tabOutfits", EQ_TABS, pages, 1);
      Widget* tw = tab_getWgt(wid, "tabOutfits");
      if (tw != nullptr) {
         tw->dat.tab.font = &gl_smallFont;
         // Bounded by both EQ_TABS and the number of tabs the widget really has. The caption
         // widths are measured again because the captions were just replaced with the translated
         // names.
         for (int i = 0; i < EQ_TABS && i < (int)tw->dat.tab.tabnames.size(); i++) {
            tw->dat.tab.tabnames[i] = names[i];
            tw->dat.tab.namelength[i] = gl_printWidthRaw(&gl_smallFont, names[i]);
            Window* pg = window_wget(tw->dat.tab.windows[i]);
            if (pg != nullptr)
               pg->displayname = names[i];
         }
      }
      window_tabWinOnChange(wid, "tabOutfits", equipment_changeTab);
      // The name filter goes right of the tab captions when there is room.
      int t = 18;
      for (int i = 0; i < EQ_TABS; i++)
         t += gl_printWidthRaw(&gl_smallFont, names[i]) + 33;
      int d = e - t;
      if (d > 29) {
         int iw = std::min(d, 180) - 30;
         if (iw > 29) {
            window_addInput(wid, e - iw + 5, (2 * h - 200) / 3 - 4, iw, 20, "inpFilterOutfits", 32, 1,
                            &gl_smallFont);
            inp_setEmptyText(wid, "inpFilterOutfits", _("Filter…"));
            window_setInputCallback(wid, "inpFilterOutfits", equipment_filterOutfits);
         }
      }
   }
   if (widget_exists(wid, "iarAvailOutfits"))
      return;
   // The active tab is read from equipment_wid when it is set, otherwise from the window passed
   // in.
   int tab = eq_activeTab(equipment_wid != 0 ? equipment_wid : wid);
   const char* text = widget_exists(wid, "inpFilterOutfits") ? window_getInput(wid, "inpFilterOutfits") : nullptr;
   // The held outfits are sorted in place, then their pointers are copied into the tab's array.
   // calloc asks for at least one entry, so the array is never null even when nothing is held.
   int n = array_size(player_outfits);
   if (n > 1)
      qsort(player_outfits, n, sizeof(PlayerOutfit), player_outfitCompare);
   free(iar_outfits[tab]);
   iar_outfits[tab] = (const Outfit**)calloc(std::max(n, 1), sizeof(const Outfit*));
   for (int i = 0; i < n; i++)
      iar_outfits[tab][i] = player_outfits[i].o;
   // The code treats the first k entries as the shown outfits, and iar_n records that count.
   int k = outfits_filter(iar_outfits[tab], n, eq_filters[tab], text);
   iar_n[tab] = k;
   // k is passed by address, and the array is built with the count the call leaves in it.
   ImageArrayCell* cells = outfits_imageArrayCells(iar_outfits[tab], &k);
   // Selecting calls equipment_updateOutfits. Right-click, double-click and the accept key all
   // call equipment_rightClickOutfits.
   window_addImageArray(wid, 14, 23, w - 846, (2 * h - 200) / 3 - 37, "iarAvailOutfits", 96, 96, cells, k,
                        equipment_updateOutfits, equipment_rightClickOutfits, equipment_rightClickOutfits);
   toolkit_setImageArrayAccept(wid, "iarAvailOutfits", equipment_rightClickOutfits);
}

void equipment_regenLists(unsigned int wid, int outfits, int ships) {
   // Does nothing once the tab's window is gone or being killed. The wid argument is then replaced
   // by equipment_wid.
   if (equipment_wid == 0 || !window_existsID(equipment_wid))
      return;
   Window* wdw = window_wget(equipment_wid);
   if (wdw == nullptr || window_isFlag(wdw, WINDOW_KILL))
      return;
   wid = equipment_wid;
   // The focused widget's name is saved, because destroying widgets can take the focus with them.
   std::string focus = window_getFocus(wid);
   int tab = eq_activeTab(wid);
   ImageArrayData shipdata;
   std::string shipname;
   if (outfits) {
      // The outfit list's place is saved under the active tab before the list is destroyed.
      toolkit_saveImageArrayData(wid, "iarAvailOutfits", &iar_data[tab]);
      window_destroyWidget(wid, "iarAvailOutfits");
   }
   if (ships) {
      toolkit_saveImageArrayData(wid, "iarAvailShips", &shipdata);
      const char* cap = toolkit_getImageArray(wid, "iarAvailShips");
      // The selected ship's caption (up to 259 characters) is saved so the ship can be found again
      // by name if sorting moved it.
      if (cap != nullptr)
         shipname = std::string(cap).substr(0, 259);
      window_destroyWidget(wid, "iarAvailShips");
   }
   // Each generator rebuilds only the list destroyed above and returns early for the other. Both
   // still clear eq_wgt's choices, and the two update calls set them again from the lists.
   equipment_genOutfitList(wid);
   equipment_genShipList(wid);
   equipment_updateOutfits(wid, nullptr);
   equipment_updateShips(wid, nullptr);
   // The update runs again here because the restored position differs from the one the first
   // update saw.
   if (outfits) {
      toolkit_setImageArrayPos(wid, "iarAvailOutfits", iar_data[tab].selected);
      toolkit_setImageArrayOffset(wid, "iarAvailOutfits", iar_data[tab].pos);
      equipment_updateOutfits(wid, nullptr);
   }
   if (ships) {
      toolkit_setImageArrayPos(wid, "iarAvailShips", shipdata.selected);
      toolkit_setImageArrayOffset(wid, "iarAvailShips", shipdata.pos);
      const char* cap = toolkit_getImageArray(wid, "iarAvailShips");
      // If the saved index now holds another ship, the list is searched by caption. For example,
      // renaming "Alpha" to "Zeta" sorts it from cell 1 to cell 3. The saved caption is already
      // "Zeta", so cell 3 is selected.
      if (!shipname.empty() && (cap == nullptr || shipname != cap)) {
         Widget* iar = iar_getWidget(wid, "iarAvailShips");
         if (iar != nullptr)
            for (int i = 0; i < iar->dat.iar.nelements; i++)
               if (iar->dat.iar.images[i].caption == shipname) {
                  toolkit_setImageArrayPos(wid, "iarAvailShips", i);
                  break;
               }
      }
      equipment_updateShips(wid, nullptr);
   }
   if (!focus.empty())
      window_setFocus(wid, focus.c_str());
}

void equipment_changeTab(unsigned int wid, const char* wgt, int old, int tab) {
   (void)wgt;
   // The outgoing tab's place is saved under its own index before any rebuild.
   if (old >= 0 && old < EQ_TABS)
      toolkit_saveImageArrayData(wid, "iarAvailOutfits", &iar_data[old]);
   if (tab < 0 || tab >= EQ_TABS)
      return;
   // Rebuilding stores the old array's place under the now active tab: keep the
   // new tab's own memory aside.
   ImageArrayData keep = iar_data[tab];
   const char* text = widget_exists(wid, "inpFilterOutfits") ? window_getInput(wid, "inpFilterOutfits") : nullptr;
   // Clearing a non-empty filter fires the input's callback, which rebuilds the list; otherwise
   // the list is rebuilt here. Either way it is rebuilt once, and switching tabs clears the
   // filter.
   if (text != nullptr && text[0] != '\0')
      window_setInput(wid, "inpFilterOutfits", nullptr); // its callback rebuilds
   else
      equipment_regenLists(wid, 1, 0);
   // The rebuild saved the old list's place under the new tab, so the kept value is put back.
   iar_data[tab] = keep;
   Widget* iar = iar_getWidget(wid, "iarAvailOutfits");
   if (iar == nullptr)
      return;
   // Clamped to the new list. A saved index of 7 with 3 cells selects cell 2; with no cells, −1
   // becomes 0.
   int pos = std::min(keep.selected, iar->dat.iar.nelements - 1);
   toolkit_setImageArrayPos(wid, "iarAvailOutfits", std::max(pos, 0));
   equipment_updateOutfits(wid, nullptr);
   toolkit_setImageArrayOffset(wid, "iarAvailOutfits", keep.pos);
   window_setFocus(wid, "iarAvailOutfits");
}

void equipment_filterOutfits(unsigned int wid, const char* str) {
   (void)str;
   equipment_regenLists(wid, 1, 0);
}

void equipment_updateOutfits(unsigned int wid, const char* str) {
   (void)str;
   // Without the sell button the tab is not built yet, and nothing is touched.
   if (!widget_exists(wid, "btnSellOutfit"))
      return;
   // Selling stays disabled unless a valid outfit is found below.
   window_disableButton(wid, "btnSellOutfit");
   int tab = window_tabWinGetActive(wid, "tabOutfits"); // a missing bar warns
   eq_wgt.outfit = nullptr;
   if (tab < 0 || tab >= EQ_TABS || !widget_exists(wid, "iarAvailOutfits"))
      return;
   int pos = toolkit_getImageArrayPos(wid, "iarAvailOutfits");
   // The position is checked against the filtered count rather than the cell count.
   if (pos < 0 || pos >= iar_n[tab] || iar_outfits[tab] == nullptr)
      return;
   eq_wgt.outfit = iar_outfits[tab][pos];
   window_enableButton(wid, "btnSellOutfit");
}

/*
 * The ship panel.
 */
// Colour and marker of a characteristic against its class value: invalid in
// red, better blue, worse yellow; `lower_better` reverses the sense.
struct EqMark {
   char c;
   const char* m;
};
// Returns the colour code and prefix for one panel value; an invalid value wins over any
// comparison.
static EqMark eq_mark(double value, double base, int invalid, int lower_better = 0) {
   if (invalid)
      return {'D', "!! "};
   // The tolerance scales with the base. For a base of 1000 it is 1e-6, and values that close
   // count as equal and get the neutral colour.
   const double eps = 1e-9 * std::max(1., fabs(base));
   if (fabs(value - base) <= eps)
      return {'0', ""};
   int better = lower_better ? (value < base) : (value > base);
   return better ? EqMark{'G', ""} : EqMark{'B', "* "};
}

// A ratio that shows 0 rather than "nan" or "inf" when its divisor is 0.
static double eq_div(double a, double b) {
   // For example, 5/0 shows 0. The isfinite check also catches a quotient that overflows.
   return (b != 0. && std::isfinite(a / b)) ? a / b : 0.;
}

// Writes the panel text and returns scnprintf's count. A bad buffer or a null pilot gives an empty
// string, or no write for a bad buffer, and returns 0.
int equipment_shipPanel(char* buf, int size, const Pilot* p) {
   if (buf == nullptr || size <= 0)
      return 0;
   buf[0] = '\0';
   if (p == nullptr)
      return 0;
   const Ship* sh = p->ship;
   const ShipStats& cs = sh->stats_record;
   const ShipStats& ps = p->stats;
   const double R2D = 57.29577951308232;

   char value[ECON_CRED_STRLEN], money[ECON_CRED_STRLEN];
   // A negative ship price is shown as 0.
   credits2str(value, std::max<int64_t>(0, player_shipPrice(p->name.c_str())), 2);
   credits2str(money, player.p != nullptr ? player.p->credits : 0, 2);
   char jump[64], takeoff[64];
   // The delay is scaled, floored and scaled again into a vtime_t. For example, 0.5 becomes
   // floor(50000) × 1000 = 50,000,000.
   vtime_prettyBuf(jump, sizeof(jump), (vtime_t)std::floor(100000. * ps.jump_delay) * 1000, 1);
   vtime_prettyBuf(takeoff, sizeof(takeoff), (vtime_t)std::floor(100000. * ps.land_delay) * 1000, 1);

   double mass = p->solid.mass;
   double acc = eq_div(p->thrust, mass);
   // A class's thrust is already per tonne here (the pilot's thrust is that
   // times its mass), so the class's acceleration is not divided by its mass.
   EqMark m_acc = eq_mark(acc, cs.thrust_mod * (sh->thrust + cs.thrust), acc <= 0.5);
   // Each base is the class value with the class stats' additive and multiplicative modifiers, the
   // value the ship would have without outfits.
   EqMark m_spd = eq_mark(p->speed, (sh->speed + cs.speed) * cs.speed_mod, p->speed <= 0.5);
   double turn = p->turn * R2D;
   // The invalid test uses the raw turn rate, before it is converted to degrees.
   EqMark m_turn = eq_mark(turn, (sh->turn * R2D + cs.turn) * cs.turn_mod, p->turn <= 0.008726646259971648);
   double tc = 100. * sh->time_mod * ps.time_mod;
   // A lower time constant counts as better, hence the reversed sense.
   EqMark m_tc = eq_mark(tc, 100. * sh->time_mod * cs.time_mod, 0, 1);
   // The class absorption is clamped to 0–100 %, like the percentage it is compared with.
   double abs_base = std::clamp(100. * (sh->absorb + cs.absorb), 0., 100.);
   EqMark m_abs = eq_mark(100. * p->dmg_absorb, abs_base, p->dmg_absorb < 0.);
   EqMark m_sh = eq_mark(p->shield_max, (sh->shield + cs.shield) * cs.shield_mod, p->shield_max <= 0.);
   EqMark m_shr = eq_mark(p->shield_regen,
                          (sh->shield_regen + cs.shield_regen) * cs.shield_regen_mod - cs.shield_regen_malus,
                          p->shield_regen < 0.);
   EqMark m_ar = eq_mark(p->armour_max, (sh->armour + cs.armour) * cs.armour_mod, p->armour_max <= 0.);
   EqMark m_arr = eq_mark(p->armour_regen,
                          (sh->armour_regen + cs.armour_regen) * cs.armour_regen_mod - cs.armour_regen_malus,
                          p->armour_regen < 0.);
   EqMark m_en = eq_mark(p->energy_max, (sh->energy + cs.energy) * cs.energy_mod, p->energy_max <= 0.);
   EqMark m_enr = eq_mark(p->energy_regen,
                          (sh->energy_regen + cs.energy_regen) * cs.energy_regen_mod - cs.energy_regen_malus,
                          p->energy_regen <= 0.05);
   const PilotCargoTotals hold = pilot_cargoTotals(p);
   EqMark m_cargo = eq_mark((double)hold.capacity, (sh->cargo + cs.cargo) * cs.cargo_mod, hold.capacity < 0);
   // Fuel is marked invalid when the tank cannot hold one jump's consumption.
   EqMark m_fuel = eq_mark(p->fuel_max, sh->fuel + cs.fuel, p->fuel_max < p->fuel_consumption);
   EqMark m_fuelr = eq_mark(p->fuel_regen, sh->fuel_regen + cs.fuel_regen, p->fuel_regen < 0.);
   EqMark m_rdr = eq_mark(p->rdr_range, (sh->rdr_range + cs.rdr_range) * cs.rdr_range_mod, p->rdr_range < 0.);
   EqMark m_jdr = eq_mark(p->rdr_jump_range, (sh->rdr_jump_range + cs.rdr_jump_range) * cs.rdr_jump_range_mod,
                          p->rdr_jump_range < 0.);
   char range[64];
   info_rangeText(range, sizeof(range), p->fuel_max, p->fuel_consumption);
   char status[1024];
   // A nonzero count of problems colours the status text as invalid.
   int problems = pilot_reportSpaceworthy(p, status, sizeof(status));

   // Each marked value takes a %c colour and a %s prefix, in the order of the format. The speed's
   // "max" is speed + thrust / (3 × mass). For example, 200 + 3000 / 300 = 210.
   return scnprintf(
      buf, size,
      _("#nName:#0 %s\n#nModel:#0 %s (%s class)\n#nValue:#0 %s\n#nMoney:#0 %s\n\n"
        "#nMass:#0 %.0f\u00a0kt\n#nJump Time:#0 %s\n#nTakeoff Time:#0 %s\n"
        "#nAcceleration:#0 #%c%s%.0f#0\u00a0mAU/s²\n"
        "#nSpeed:#0 #%c%s%.0f#0\u00a0mAU/s (max %.0f\u00a0mAU/s)\n"
        "#nTurn:#0 #%c%s%.0f#0\u00a0deg/s\n#nTime Constant:#0 #%c%s%.0f%%#0\n\n"
        "#nAbsorption:#0 #%c%s%.0f%%\n"
        "#nShield:#0 #%c%s%.0f#0\u00a0GJ; #nRegeneration:#0 #%c%s%.1f#0\u00a0GW\n"
        "#nArmor:#0 #%c%s%.0f#0\u00a0GJ; #nRegeneration:#0 #%c%s%.1f#0\u00a0GW\n"
        "#nEnergy:#0 #%c%s%.0f#0\u00a0GJ; #nRegeneration:#0 #%c%s%.1f#0\u00a0GW\n"
        "#nCargo:#0 %lld / #%c%s%lld#0\u00a0kt\n"
        "#nFuel:#0 #%c%s%.0f#0\u00a0kL (%s); #nRegeneration:#0 #%c%s%.2f#0 kL/s\n"
        "#nRadar Range:#0 #%c%s%.0f#0\u00a0mAU\n#nJump Detect Range:#0 #%c%s%.0f#0\u00a0mAU\n\n"
        "#nShip Status:#0\n#%c%s#0"),
      p->name.c_str(), _(sh->name.c_str()), _(sh->class_.c_str()), value, money, mass, jump, takeoff, m_acc.c,
      m_acc.m, acc, m_spd.c, m_spd.m, p->speed, p->speed + eq_div(p->thrust, 3. * mass), m_turn.c, m_turn.m, turn,
      m_tc.c, m_tc.m, tc, m_abs.c, m_abs.m, 100. * p->dmg_absorb, m_sh.c, m_sh.m, p->shield_max, m_shr.c, m_shr.m,
      p->shield_regen, m_ar.c, m_ar.m, p->armour_max, m_arr.c, m_arr.m, p->armour_regen, m_en.c, m_en.m,
      p->energy_max, m_enr.c, m_enr.m, p->energy_regen, hold.carried, m_cargo.c, m_cargo.m, hold.capacity, m_fuel.c, m_fuel.m,
      p->fuel_max, range, m_fuelr.c, m_fuelr.m, p->fuel_regen, m_rdr.c, m_rdr.m, p->rdr_range, m_jdr.c, m_jdr.m,
      p->rdr_jump_range, problems > 0 ? 'D' : '0', status);
}

void equipment_updateShips(unsigned int wid, const char* str) {
   (void)str;
   // The slot and hover indices are reset, because the newly shown ship may have different slots.
   eq_wgt.slot = -1;
   eq_wgt.mouseover = -1;
   equipment_lastick = velk_ticks();
   Pilot* ship = player.p;
   int pos = widget_exists(wid, "iarAvailShips") ? toolkit_getImageArrayPos(wid, "iarAvailShips") : -1;
   // Only cells after the first are looked up by caption; cell 0, or no list, means the flown
   // ship. With no flown ship and cell 0 selected, the selection is null.
   if (pos > 0) {
      const char* cap = toolkit_getImageArray(wid, "iarAvailShips");
      Pilot* s = (cap != nullptr) ? player_getShip(cap) : nullptr;
      if (s != nullptr)
         ship = s;
   }
   eq_wgt.selected = ship;
   if (!widget_exists(wid, "txtDDesc"))
      return;
   // scnprintf in the panel bounds the text to this buffer.
   char buf[4096];
   equipment_shipPanel(buf, sizeof(buf), ship);
   window_modifyText(wid, "txtDDesc", buf);
   // The flown ship cannot be sold or swapped into.
   if (ship == player.p) {
      window_disableButton(wid, "btnSellShip");
      window_disableButton(wid, "btnChangeShip");
   } else {
      window_enableButton(wid, "btnSellShip");
      window_enableButton(wid, "btnChangeShip");
   }
}

/*
 * Fitting.
 */
void equipment_addAmmo(void) {
   // Acts on the selected ship, or the flown one when nothing is selected. It refills ammunition,
   // redoes automatic weapon sets if the ship uses them, and refreshes the HUD.
   Pilot* p = (eq_wgt.selected != nullptr) ? eq_wgt.selected : player.p;
   if (p == nullptr)
      return;
   pilot_fillAmmo(p);
   if (p->autoweap)
      pilot_weaponAuto(p);
   pilot_weaponSafe(p);
   gui_setShip();
}

// Empties a slot: ammunition and fighters first (fighters out of that bay are
// recalled for good), then the outfit, which goes back to the inventory
// unless it is unique and already held there.
static int eq_emptySlot(Pilot* p, PilotOutfitSlot* s, int raw) {
   const Outfit* o = s->outfit;
   if (o == nullptr)
      return 0;
   // Ammunition and fighters are taken out first, and only when the slot holds some.
   if ((outfit_isLauncher(o) || outfit_isFighterBay(o)) && s->u.ammo != nullptr && s->quantity > 0)
      pilot_rmAmmo(p, s, s->quantity);
   if (outfit_isFighterBay(o)) {
      // Only living escorts docked to this pilot's own bay slot are deleted.
      for (int i = 0; i < array_size(p->escorts); i++) {
         Pilot* e = pilot_get(p->escorts[i].id);
         if (e != nullptr && e->dockpilot == p->id && e->dockslot == s->id && !pilot_isFlag(e, PILOT_DEAD))
            pilot_delete(e);
      }
   }
   int ret = raw ? pilot_rmOutfitRaw(p, s) : pilot_rmOutfit(p, s);
   // The outfit returns to the inventory only if removal returned 0, and a unique outfit already
   // held is not added twice. The result is 1 for any filled slot, whatever the removal returned.
   if (ret == 0 && !((o->properties & OUTFIT_PROP_UNIQUE) && player_outfitOwned(o) > 0))
      player_addOutfit(o, 1);
   return 1;
}

// After outfits changed on a ship of the fleet: its statistics, full health, the
// lists, the selected ship's weapon sets and the HUD.
static void eq_refitDone(unsigned int wid, Pilot* ship) {
   // The statistics are recalculated before healing, so the heal fills to the new maxima.
   pilot_calcStats(ship);
   eq_heal(ship);
   equipment_regenLists(wid, 1, 1);
   outfits_updateEquipmentOutfits();
   if (eq_wgt.selected != nullptr) {
      if (eq_wgt.selected->autoweap)
         pilot_weaponAuto(eq_wgt.selected);
      pilot_weaponSafe(eq_wgt.selected);
   }
   gui_setShip();
}

// Toggles a slot of the selected ship; the p argument is not used. A filled slot is emptied. An
// empty one gets the chosen outfit, but only when pilot_canEquip returns no reason against it.
void equipment_swapSlot(unsigned int wid, Pilot* p, PilotOutfitSlot* slot) {
   (void)p;
   Pilot* ship = eq_wgt.selected;
   if (ship == nullptr || slot == nullptr)
      return;
   if (slot->outfit != nullptr)
      eq_emptySlot(ship, slot, 0);
   else {
      const Outfit* o = eq_wgt.outfit;
      if (o == nullptr || pilot_canEquip(ship, slot, o) != nullptr)
         return;
      // A unique outfit is fitted without taking it from the inventory. Any other outfit is fitted
      // only after one has been removed from the inventory.
      if (o->properties & OUTFIT_PROP_UNIQUE) {
         pilot_addOutfitRaw(ship, o, slot);
         pilot_calcStats(ship);
      } else {
         if (player_rmOutfit(o, 1) < 1)
            return;
         pilot_addOutfitRaw(ship, o, slot);
         pilot_calcStats(ship);
      }
      equipment_addAmmo();
   }
   // After any change, the flown ship is refuelled to its possibly new maximum where the planet
   // has a refuel service. The panel is then refreshed to show it.
   if (player.p != nullptr && player.p->fuel < player.p->fuel_max && land_planet != nullptr &&
       planet_hasService(land_planet, PLANET_SERVICE_REFUEL)) {
      player.p->fuel = player.p->fuel_max;
      if (equipment_wid != 0)
         equipment_updateShips(equipment_wid, nullptr);
   }
   eq_refitDone(wid, ship);
}

/*
 * Ship management.
 */
static const char* eq_selectedShipName(unsigned int wid) {
   // The caption of the selected ship cell, or nullptr without a list.
   return widget_exists(wid, "iarAvailShips") ? toolkit_getImageArray(wid, "iarAvailShips") : nullptr;
}

void equipment_transChangeShip(unsigned int wid, const char* str) {
   (void)str;
   const char* sel = eq_selectedShipName(wid);
   // A caption that names no ship, such as "None", skips the swap and only refreshes the panel.
   // The swap goes ahead only when land_errDialogue returns 0.
   if (sel != nullptr && player_getShip(sel) != nullptr) {
      std::string name = sel;
      if (!land_errDialogue(name.c_str(), "swapEquipment")) {
         int tab = eq_activeTab(wid);
         // The outfit tab's place and the filter text are kept before the swap, since the window
         // may be rebuilt.
         toolkit_saveImageArrayData(wid, "iarAvailOutfits", &iar_data[tab]);
         ImageArrayData keep = iar_data[tab];
         const char* t = widget_exists(wid, "inpFilterOutfits") ? window_getInput(wid, "inpFilterOutfits") : nullptr;
         std::string filter = (t != nullptr) ? t : "";
         player_swapShip(name.c_str(), 1);
         if (player.p != nullptr)
            eq_heal(player.p);
         // A new ship may bring its own GUI, which rebuilds the landing window.
         wid = equipment_wid;
         if (wid == 0 || !window_existsID(wid))
            return;
         // The tab, its place and the filter are restored. Only the ship list is rebuilt, and it
         // is set to its first cell, which now holds the new flown ship.
         window_tabWinSetActive(wid, "tabOutfits", tab);
         iar_data[tab] = keep;
         if (widget_exists(wid, "inpFilterOutfits"))
            window_setInput(wid, "inpFilterOutfits", filter.c_str());
         equipment_regenLists(equipment_wid, 0, 1);
         toolkit_setImageArrayPos(wid, "iarAvailOutfits", keep.selected);
         toolkit_setImageArrayOffset(wid, "iarAvailOutfits", keep.pos);
         toolkit_setImageArrayPos(wid, "iarAvailShips", 0);
         toolkit_setImageArrayOffset(wid, "iarAvailShips", 0.);
      }
   }
   equipment_updateShips(wid, nullptr);
}

static void eq_addCredits(int64_t amount) {
   // Does nothing without a flown ship; credits_add does the sum.
   if (player.p != nullptr)
      player.p->credits = credits_add(player.p->credits, amount);
}

void equipment_sellShip(unsigned int wid, const char* str) {
   (void)str;
   const char* sel = eq_selectedShipName(wid);
   if (sel == nullptr)
      return;
   // The name is copied into its own string because the ship is removed and the list rebuilt
   // before the message and the hook use it.
   std::string name = sel;
   if (land_errDialogue(name.c_str(), "sellShip"))
      return;
   Pilot* s = player_getShip(name.c_str());
   if (s == nullptr)
      return;
   // The price is taken, and floored at 0, while the ship still exists. The class name is saved
   // for the same reason.
   int64_t price = std::max<int64_t>(0, player_shipPrice(name.c_str()));
   char pricestr[ECON_CRED_STRLEN];
   credits2str(pricestr, price, 2);
   if (dialogue_YesNo(_("Sell Ship"),
                      _("Are you sure you want to sell your ship %s for %s? All equipped outfits will be sold along "
                        "with it."),
                      name.c_str(), pricestr) != 1)
      return;
   std::string shipclass = s->ship->name;
   // Credits are paid before the ship is removed.
   eq_addCredits(price);
   player_rmShip(name.c_str());
   eq_wgt.selected = nullptr;
   equipment_regenLists(wid, 0, 1);
   dialogue_msg(_("Ship Sold"), _("You have sold your ship %s for %s."), name.c_str(), pricestr);
   // The hook gets the class name and the ship's name, closed by a sentinel entry.
   HookParam hparam[3];
   hparam[0].type = HOOK_PARAM_STRING;
   hparam[0].u.str = shipclass.c_str();
   hparam[1].type = HOOK_PARAM_STRING;
   hparam[1].u.str = name.c_str();
   hparam[2].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("ship_sell", hparam);
   // Takes off after the hook when land_takeoff is set.
   if (land_takeoff)
      takeoff(1);
}

void equipment_sellOutfit(unsigned int wid, const char* str) {
   (void)str;
   const Outfit* o = eq_wgt.outfit;
   if (o == nullptr)
      return;
   if (land_errDialogue(o->name.c_str(), "sellOutfit"))
      return;
   char pricestr[ECON_CRED_STRLEN];
   credits2str(pricestr, o->price, 2);
   if (dialogue_YesNo(_("Sell Outfit"), _("Are you sure you want to sell your %s for %s?"), _(o->name.c_str()),
                      pricestr) != 1)
      return;
   // Credits are paid only if at least one outfit was removed from the inventory.
   equipment_regenLists(wid, 1, 0);
   if (player_rmOutfit(o, 1) >= 1)
      eq_addCredits(o->price);
   outfits_updateEquipmentOutfits();
   HookParam hparam[3];
   hparam[0].type = HOOK_PARAM_STRING;
   hparam[0].u.str = o->name.c_str();
   hparam[1].type = HOOK_PARAM_NUMBER;
   hparam[1].u.num = 1.;
   hparam[2].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("outfit_sell", hparam);
   if (land_takeoff)
      takeoff(1);
}

void equipment_unequipShip(unsigned int wid, const char* str) {
   (void)str;
   Pilot* ship = eq_wgt.selected;
   if (ship == nullptr)
      return;
   // Refused while any fighter bay has fighters out.
   for (int i = 0; i < array_size(ship->outfits); i++) {
      const PilotOutfitSlot* s = ship->outfits[i];
      if (s->outfit != nullptr && outfit_isFighterBay(s->outfit) && s->deployed > 0) {
         dialogue_alert(_("You can not unequip your ship while you have deployed fighters!"));
         return;
      }
   }
   // Refused when the cargo carried exceeds the bare class's hold. For example, 60 carried against
   // a class value of 50 is refused.
   if ((double)pilot_cargoTotals(ship).carried > ship->ship->cargo) {
      dialogue_alert(_("You can not unequip your ship when you have more cargo than it can hold without "
                       "modifications!"));
      return;
   }
   if (dialogue_YesNo(_("Unequip Ship"), _("Are you sure you want to remove all equipment from your ship?")) != 1)
      return;
   // The selection is checked again, since the question gives the fleet time to change.
   if (eq_wgt.selected != ship)
      return; // the fleet changed while the question was up
   for (int i = 0; i < array_size(ship->outfits); i++) {
      PilotOutfitSlot* s = ship->outfits[i];
      const Outfit* o = s->outfit;
      if (o == nullptr)
         continue;
      // A full load is removed: the outfit's amount times the capacity modifier, rounded. For
      // example, 20 × 1.5 = 30.
      if (outfit_isLauncher(o) && s->u.ammo != nullptr)
         pilot_rmAmmo(ship, s, (int)std::round(o->u.lau.amount * ship->stats.ammo_capacity));
      else if (outfit_isFighterBay(o) && s->u.ammo != nullptr)
         pilot_rmAmmo(ship, s, (int)std::round(o->u.bay.amount * ship->stats.fbay_capacity));
      // The same rule as eq_emptySlot decides whether the outfit returns to the inventory. The
      // refit is finished once, after all slots.
      if (pilot_rmOutfitRaw(ship, s) == 0 && !((o->properties & OUTFIT_PROP_UNIQUE) && player_outfitOwned(o) > 0))
         player_addOutfit(o, 1);
   }
   eq_refitDone(wid, ship);
}

void equipment_renameShip(unsigned int wid, const char* str) {
   (void)str;
   Pilot* ship = eq_wgt.selected;
   if (ship == nullptr)
      return;
   // The returned string is owned by the caller; the unique_ptr frees it on every return below.
   char* name = dialogue_input(_("Ship Name"), 1, 60, _("Please enter a new name for your %s:"),
                               _(ship->ship->name.c_str()));
   if (name == nullptr)
      return;
   std::unique_ptr<char, decltype(&free)> hold(name, free);
   if (eq_wgt.selected != ship)
      return;
   // An unchanged name is a no-op. The ship still carries its old name, so the collision check
   // below cannot match the ship itself.
   if (ship->name == name)
      return;
   // The name must be one the save file can store.
   if (!vxml_canWriteName(name)) {
      dialogue_alert("%s", _(PLAYER_UNSAVABLE_NAME));
      return;
   }
   int taken = (player.p != nullptr && player.p->name == name);
   for (int i = 0; i < array_size(player_stack) && !taken; i++)
      taken = (player_stack[i].p->name == name);
   if (taken) {
      dialogue_msg(_("Name Collision"), _("Please do not give the ship the same name as another of your ships."));
      return;
   }
   ship->name = name;
   // The list keeps the ship selected under its new name.
   Widget* iar = iar_getWidget(wid, "iarAvailShips");
   int pos = widget_exists(wid, "iarAvailShips") ? toolkit_getImageArrayPos(wid, "iarAvailShips") : -1;
   if (iar != nullptr && pos >= 0 && pos < iar->dat.iar.nelements)
      iar->dat.iar.images[pos].caption = name;
   equipment_regenLists(wid, 0, 1);
   gui_setShip(); // the HUD shows the flown ship's name
}

/*
 * The statistics summary of a pilot.
 */
int equipment_shipStats(char* buf, int size, const Pilot* s) {
   if (buf == nullptr || size <= 0)
      return 0;
   buf[0] = '\0';
   if (s == nullptr)
      return 0;
   // dmg and eps sum the damage and energy rates of every fitted weapon.
   const ShipStats* st = &s->stats;
   double dmg = 0., eps = 0.;
   for (int i = 0; i < array_size(s->outfits); i++) {
      const Outfit* o = s->outfits[i]->outfit;
      if (o == nullptr)
         continue;
      switch (o->type) {
      case OUTFIT_TYPE_BOLT:
      case OUTFIT_TYPE_TURRET_BOLT: {
         int fwd = (o->type == OUTFIT_TYPE_BOLT);
         double firerate = fwd ? st->fwd_firerate : st->tur_firerate;
         if (o->u.blt.delay <= 0.)
            break; // a weapon without a delay has no rate to count
         // For example, a firerate of 1 and a delay of 0.5 give r = 2. Damage 10 with a damage
         // modifier of 1 then adds 20.
         double r = firerate / o->u.blt.delay;
         dmg += (fwd ? st->fwd_damage : st->tur_damage) * o->u.blt.dmg.damage * r;
         eps += (fwd ? st->fwd_energy : st->tur_energy) * r * std::max(0., o->u.blt.energy);
         break;
      }
      case OUTFIT_TYPE_BEAM:
      case OUTFIT_TYPE_TURRET_BEAM: {
         int fwd = (o->type == OUTFIT_TYPE_BEAM);
         double firerate = fwd ? st->fwd_firerate : st->tur_firerate;
         double d = outfit_duration(o);
         // A beam cycle is the delay over the firerate plus the beam's duration, and the duty is
         // the duration's share of it. For example, delay 2, firerate 1 and duration 3 give a
         // cycle of 5 and a duty of 0.6. With a firerate of 0 the cycle is the duration alone.
         double cycle = (firerate > 0. ? o->u.bem.delay / firerate : 0.) + d;
         if (cycle <= 0.)
            break;
         double duty = d / cycle;
         dmg += (fwd ? st->fwd_damage : st->tur_damage) * o->u.bem.dmg.damage * duty;
         eps += (fwd ? st->fwd_energy : st->tur_energy) * o->u.bem.energy * duty;
         break;
      }
      case OUTFIT_TYPE_LAUNCHER:
      case OUTFIT_TYPE_TURRET_LAUNCHER: {
         // A launcher without a delay or ammunition adds nothing, and launchers add no energy.
         if (o->u.lau.delay <= 0. || o->u.lau.ammo == nullptr)
            break;
         double r = st->launch_rate / o->u.lau.delay;
         dmg += st->launch_damage * r * o->u.lau.ammo->u.amm.dmg.damage;
         break;
      }
      default: break;
      }
   }
   int l = 0;
   // The header appears only when some damage was counted, and the energy total is printed with
   // it.
   if (dmg > 0.)
      l += scnprintf(&buf[l], size - l, _("%s%.1f GW Weapon Damage\n%.1f GW Weapon Energy"), "", dmg, eps);

   // Lookup entry 0 is skipped, and the loop stops once the buffer is full. nl puts a newline
   // before an entry only when text already precedes it.
   for (int i = 1; i < SS_END && l < size - 1; i++) {
      const ShipStatsLookup* row = &ss_lookup[i];
      if (row->name == nullptr || row->summary == nullptr)
         continue;
      double raw = ss_statsGetRaw(st, i);
      int nl = (l > 0);
      switch (row->data) {
      case SS_PERCENT:
      case SS_POINTS:
      case SS_ABSOLUTE: {
         // A percentage is stored as a multiplier with 1 as neutral, so 1.15 prints as 0.15.
         // Values within 1e-10 of neutral are skipped.
         double v = (row->data == SS_PERCENT) ? raw - 1. : raw;
         if (fabs(v) < 1e-10)
            break;
         if (row->data == SS_ABSOLUTE)
            l += ss_printA(&buf[l], size - l, nl, v, row, row->summary);
         else
            l += ss_printD(&buf[l], size - l, nl, v, row, row->summary);
         break;
      }
      case SS_INTEGER:
         if ((int32_t)raw != 0)
            l += ss_printI(&buf[l], size - l, nl, (int32_t)raw, row, row->summary);
         break;
      case SS_FLAG: {
         if ((int32_t)raw == 0)
            break;
         // A flag is good when its sign matches the row's sense; inverted rows flip it. Good flags
         // are coloured G, bad ones B with a "* " prefix.
         int good = row->inverted ? (raw < 0.) : (raw > 0.);
         l += scnprintf(&buf[l], size - l, "%s#%c%s%s#0", nl ? "\n" : "", good ? 'G' : 'B', good ? "" : "* ",
                        _(row->summary));
         break;
      }
      default: break;
      }
   }
   return l;
}
