// The ship computer's Ship tab (the flown ship in figures) and Weapons tab
// (the weapon sets, instant fire, in-range, automatic weapons, aiming helper).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "colour.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "equipment.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "info.hpp"
#include "log.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"
#include "vtime.hpp"

#define INFO_TAB_W 920
#define INFO_TAB_H 570

/*
 * Ship tab.
 */
void info_openShip(unsigned int wid) {
   // Both texts start empty. ship_update fills them and does nothing until txtDDesc exists, so it
   // must run after this builder.
   int w, h;
   window_dimWindow(wid, &w, &h);
   window_addButton(wid, -20, 20, 180, 30, "closeOutfits", _("Close"), info_close);
   window_addText(wid, 40, -40, 2 * w / 3 - 50, h - 40, 0, "txtDDesc", nullptr, &cFontWhite, nullptr);
   window_addText(wid, 2 * w / 3 + 10, -40, 2 * w / 3 - 50, h - 90, 0, "txtStats", nullptr, &cFontWhite, nullptr);
   ship_update(wid);
}

// A ratio that shows 0 rather than "nan" or "inf" when its divisor is 0.
static double info_div(double a, double b) {
   return (b != 0. && std::isfinite(a / b)) ? a / b : 0.;
}

void ship_update(unsigned int wid) {
   // Does nothing without a player ship or before the Ship tab is built.
   const Pilot* p = player.p;
   if (p == nullptr || !widget_exists(wid, "txtDDesc"))
      return;
   // 1.
   const PilotCargoTotals hold = pilot_cargoTotals(p);
   // 2.-4.
   char jump[64], takeoff[64], range[64], value[ECON_CRED_STRLEN];
   // Delays are truncated to five decimals before scaling: 2.5 becomes 250000, then 250000000 in
   // vtime_t units.
   vtime_prettyBuf(jump, sizeof(jump), (vtime_t)(int64_t)(p->stats.jump_delay * 100000.) * 1000, 1);
   vtime_prettyBuf(takeoff, sizeof(takeoff), (vtime_t)(int64_t)(p->stats.land_delay * 100000.) * 1000, 1);
   info_rangeText(range, sizeof(range), p->fuel, p->fuel_consumption);
   // A negative price shows as 0.
   credits2str(value, std::max<int64_t>(0, player_shipPrice(p->name.c_str())), 2);
   // 5.
   double mass = p->solid.mass;
   double limit = p->stats.engine_limit;
   char buf[4096];
   scnprintf(buf, sizeof(buf),
             _("#nName:#0 %s\n#nModel:#0 %s (%s class)\n#nValue:#0 %s\n\n#nMass:#0 %.0f\u00a0kt\n"
               "#nMass Limit Left:#0 %.0f / %.0f\u00a0kt\n#nSpeed Penalty:#0 %.0f%%\n#nJump Time:#0 %s\n"
               "#nTakeoff Time:#0 %s\n#nAcceleration:#0 %.0f\u00a0mAU/s²\n"
               "#nSpeed:#0 %.0f\u00a0mAU/s (max %.0f\u00a0mAU/s)\n#nTurn:#0 %.0f\u00a0deg/s\n"
               "#nTime Constant:#0 %.0f%%\n\n#nAbsorption:#0 %.0f%%\n"
               "#nShield:#0 %.0f / %.0f\u00a0GJ; #nRegeneration:#0 %.1f\u00a0GW\n"
               "#nArmor:#0 %.0f / %.0f\u00a0GJ; #nRegeneration:#0 %.1f\u00a0GW\n"
               "#nEnergy:#0 %.0f / %.0f\u00a0GJ; #nRegeneration:#0 %.1f\u00a0GW\n#nCargo:#0 %lld / %lld\u00a0kt\n"
               "#nFuel:#0 %.0f / %.0f\u00a0kL (%s); #nRegeneration:#0 %.2f kL/s\n"
               "#nRadar Range:#0 %.0f\u00a0mAU\n#nJump Detect Range:#0 %.0f\u00a0mAU\n\n"),
             p->name.c_str(), _(p->ship->name.c_str()), _(p->ship->class_.c_str()), value, mass, limit - mass, limit,
             (1. - info_div(p->speed, p->speed_base)) * 100. * (p->speed_base != 0.), jump, takeoff,
             info_div(p->thrust, mass), p->speed, p->speed + info_div(p->thrust, 3. * mass),
             p->turn * 57.29577951308232, p->stats.time_mod * p->ship->time_mod * 100., p->dmg_absorb * 100.,
             p->shield, p->shield_max, p->shield_regen, p->armour, p->armour_max, p->armour_regen, p->energy,
             p->energy_max, p->energy_regen, hold.carried, hold.capacity, p->fuel, p->fuel_max, range, p->fuel_regen, p->rdr_range,
             p->rdr_jump_range);
   window_modifyText(wid, "txtDDesc", buf);
   // 6.
   equipment_shipStats(buf, sizeof(buf), p);
   window_modifyText(wid, "txtStats", buf);
}

/*
 * Weapons tab.
 */
void info_openWeapons(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);
   equipment_slotWidget(wid, 20, 180, h - 60, &info_eq_weaps);
   // The slot widget shows the player's ship read-only, starting on set 0.
   info_eq_weaps.selected = player.p;
   info_eq_weaps.canmodify = 0;
   info_eq_weaps.weapons = 0;
   window_addCust(wid, 220, -240, w - 260, 125, "cstLegend", 0, weapons_renderLegend, nullptr, nullptr);
   window_custSetClipping(wid, "cstLegend", 1);
   window_addText(wid, 220, -365, w - 420, 20, 0, "txtLocal", nullptr, &cFontWhite, _("Current Set Settings"));
   // The checkboxes start from set 0. They must exist before weapons_genList runs, because its
   // weapons_update sets them from the selected row.
   const PilotWeaponSet* ws = (player.p != nullptr) ? &player.p->weapon_sets[0] : nullptr;
   window_addCheckbox(wid, 220, -395, w - 420, 20, "chkFire",
                      _("Instantly fire with weapon set key (only for weapons)"), weapons_fire,
                      ws != nullptr && ws->type == WEAPSET_TYPE_WEAPON);
   window_addCheckbox(wid, 220, -420, w - 420, 20, "chkInrange", _("Only shoot weapons that are in range"),
                      weapons_inrange, ws != nullptr && ws->inrange);
   window_addText(wid, 220, -460, w - 420, 20, 0, "txtGlobal", nullptr, &cFontWhite, _("Global Settings"));
   window_addCheckbox(wid, 220, -490, w - 420, 20, "chkAutoweap", _("Automatically handle weapons"),
                      weapons_autoweap, player.p != nullptr && player.p->autoweap);
   window_addCheckbox(wid, 220, -515, w - 420, 20, "chkHelper", _("Aiming helper"), aim_lines,
                      player.p != nullptr && player.p->aim_lines);
   weapons_genList(wid);
   window_addButton(wid, -20, 20, 180, 30, "closeCargo", _("Close"), info_close);
}

void weapons_genList(unsigned int wid) {
   if (player.p == nullptr)
      return;
   int w, h;
   window_dimWindow(wid, &w, &h);
   int remembered = -1;
   // A rebuilt list keeps its row. The old position is read before the list is destroyed and put
   // back after weapons_update has run on the new list.
   if (widget_exists(wid, "lstWeapSets")) {
      remembered = toolkit_getListPos(wid, "lstWeapSets");
      window_destroyWidget(wid, "lstWeapSets");
   }
   char** rows = (char**)malloc(sizeof(char*) * 10);
   for (int i = 0; i < 10; i++) {
      const PilotWeaponSet* ws = &player.p->weapon_sets[i];
      char buf[128];
      // Rows are numbered by key, so set 9 shows as 0.
      int num = (i + 1) % 10;
      // A set without slots reads Unused whatever its type.
      if (array_size(ws->slots) == 0)
         snprintf(buf, sizeof(buf), "%d - %s", num, _("Unused"));
      else if (ws->type == WEAPSET_TYPE_CHANGE)
         snprintf(buf, sizeof(buf), "%d - %s", num, _("Weapons – Switched"));
      else if (ws->type == WEAPSET_TYPE_WEAPON)
         snprintf(buf, sizeof(buf), "%d - %s", num, _("Weapons – Instant Firing"));
      else if (ws->type == WEAPSET_TYPE_ACTIVE)
         snprintf(buf, sizeof(buf), "%d - %s", num, _("Abilities – Toggled"));
      else
         snprintf(buf, sizeof(buf), _("%d - ??"), num);
      rows[i] = strdup(buf);
   }
   window_addList(wid, 220, -40, w - 240, 200, "lstWeapSets", rows, 10, 0, weapons_update, nullptr);
   weapons_update(wid, "lstWeapSets");
   if (remembered >= 0)
      toolkit_setListPos(wid, "lstWeapSets", remembered);
}

void weapons_update(unsigned int wid, const char* str) {
   if (player.p == nullptr)
      return;
   int pos = toolkit_getListPos(wid, str); // a missing list or another kind warns
   if (pos < 0)
      return;
   // The chosen row becomes the slot widget's set, which weapons_inrange and weapons_fire then act
   // on. The aiming helper box is global and is left as it is.
   info_eq_weaps.weapons = pos;
   const PilotWeaponSet* ws = &player.p->weapon_sets[pos];
   window_checkboxSet(wid, "chkFire", ws->type == WEAPSET_TYPE_WEAPON);
   window_checkboxSet(wid, "chkInrange", ws->inrange);
   window_checkboxSet(wid, "chkAutoweap", player.p->autoweap);
}

void weapons_inrange(unsigned int wid, const char* str) {
   if (player.p == nullptr || info_eq_weaps.weapons < 0)
      return;
   // Acts on the set chosen in the list, not on the active set.
   player.p->weapon_sets[info_eq_weaps.weapons].inrange = window_checkboxState(wid, str);
}

void aim_lines(unsigned int wid, const char* str) {
   if (player.p != nullptr)
      player.p->aim_lines = window_checkboxState(wid, str);
}

void weapons_autoweap(unsigned int wid, const char* str) {
   if (player.p == nullptr)
      return;
   // Unchecking turns automatic weapons off without asking. Checking asks first, and a refusal
   // unticks the box again.
   if (window_checkboxState(wid, str) != 1) {
      player.p->autoweap = 0;
      return;
   }
   if (dialogue_YesNo(_("Enable autoweapons?"), "%s",
                      _("Are you sure you want to enable automatic weapon groups for the ship?\n\nThis will "
                        "overwrite all manually-tweaked weapons groups.")) != 1) {
      window_checkboxSet(wid, str, 0);
      return;
   }
   player.p->autoweap = 1;
   // pilot_weaponAuto rebuilds the sets, so the list is regenerated and gui_setShip is run.
   pilot_weaponAuto(player.p);
   weapons_genList(wid);
   gui_setShip();
}

// The active set's rows give every outfit slot its current level.
static void weapons_applyActive(Pilot* p) {
   // Every outfit first goes to -1, so an outfit outside the active set ends at -1 and one inside
   // it takes the set's level.
   for (int i = 0; i < array_size(p->outfits); i++)
      p->outfits[i]->level = -1;
   const PilotWeaponSet* ws = &p->weapon_sets[p->active_set];
   for (int i = 0; i < array_size(ws->slots); i++)
      ws->slots[i].slot->level = ws->slots[i].level;
}

void weapons_fire(unsigned int wid, const char* str) {
   Pilot* p = player.p;
   // This is the set shown in the list, checked to lie within the pilot's sets before use.
   int set = info_eq_weaps.weapons;
   if (p == nullptr || set < 0 || set >= PILOT_WEAPON_SETS)
      return;
   PilotWeaponSet* ws = &p->weapon_sets[set];
   // 1.
   if (ws->type == WEAPSET_TYPE_ACTIVE) {
      // Ability sets cannot be instant: the box is cleared and nothing else changes.
      window_checkboxSet(wid, str, 0);
      dialogue_alert(_("Instant mode is unavailable for activated outfit weapon sets."));
      return;
   }
   // 2.
   int n = array_size(p->outfits);
   // Holds each outfit's level in this set before the change, -1 when absent, so a refused change
   // can be rebuilt.
   std::vector<int> levels(n, -1);
   for (int i = 0; i < n; i++)
      for (int k = 0; k < array_size(ws->slots); k++)
         if (ws->slots[k].slot == p->outfits[i])
            levels[i] = ws->slots[k].level;
   // 3.
   if (window_checkboxState(wid, str) == 1) {
      // An instant set puts every slot at level 0. Unchecking only makes the set switched again
      // and leaves slot levels unchanged.
      ws->type = WEAPSET_TYPE_WEAPON;
      for (int k = 0; k < array_size(ws->slots); k++)
         ws->slots[k].level = 0;
   } else
      ws->type = WEAPSET_TYPE_CHANGE;
   // 4. Some switched set must keep weapons to fire.
   int found = 0;
   // Only the first ten sets are searched, and this set counts too once it is switched. For
   // example, with sets 1 and 2 switched and holding weapons, making set 1 instant passes because
   // set 2 remains; if set 1 were the only one, the change is refused.
   for (int i = 0; i < 10 && !found; i++) {
      const PilotWeaponSet* s = &p->weapon_sets[i];
      if (s->type != WEAPSET_TYPE_CHANGE)
         continue;
      for (int k = 0; k < array_size(s->slots); k++)
         if (s->slots[k].level >= 0)
            found = 1;
   }
   if (found) {
      // A manual change ends automatic weapons.
      p->autoweap = 0;
      gui_setShip();
   } else {
      // The set goes back to switched and gets each outfit again at its saved level through
      // pilot_weapSetAdd.
      ws->type = WEAPSET_TYPE_CHANGE;
      for (int i = 0; i < n; i++)
         if (levels[i] >= 0)
            pilot_weapSetAdd(p, set, p->outfits[i], levels[i]);
      dialogue_alert(_("You cannot set all your weapon sets to instant fire."));
      window_checkboxSet(wid, str, 0);
   }
   // 5. A switched active set gives way to the lowest switched set.
   if (p->weapon_sets[p->active_set].type == WEAPSET_TYPE_CHANGE) {
      // For example, with active set 3 switched and set 0 also switched, set 0 becomes active.
      // Since the active set itself is switched, the search always finds one.
      int lowest = 0;
      for (int i = 0; i < PILOT_WEAPON_SETS; i++)
         if (p->weapon_sets[i].type == WEAPSET_TYPE_CHANGE) {
            lowest = i;
            break;
         }
      p->active_set = lowest;
   }
   // Outfit levels then follow whichever set is now active.
   weapons_applyActive(p);
   // 6.
   gui_setShip();
   weapons_genList(wid);
}

void weapons_renderLegend(double x, double y, double w, double h, void* data) {
   (void)w;
   (void)data;
   // T is the top of the area. Each row sits a pixels below it and is drawn as a grey triangle
   // with a coloured one inset by a pixel.
   double T = y + h;
   gl_printRaw(&gl_defFont, x, T - 20., &cFontWhite, -1., _("Legend"));
   // The captions are marked with N_ and translated as they are drawn.
   struct {
      int a;
      const glColour* c;
      const char* text;
   } rows[] = {{50, &cSlotPrimary, N_("Primary Weapon / Activated Outfit (Left-click slot to toggle)")},
               {75, &cSlotSecondary, N_("Secondary Weapon (Right-click slot to toggle)")},
               {100, &cSlotRelevant, N_("Unused in selected weapon set")}};
   for (const auto& r : rows) {
      int X = (int)x, Y = (int)(T - r.a);
      toolkit_drawTriangle(X, Y - 2, X + 13, Y + 5, X, Y + 12, &cGrey50);
      toolkit_drawTriangle(X + 1, Y, X + 11, Y + 5, X + 1, Y + 10, r.c);
      gl_printRaw(&gl_smallFont, x + 21., T - r.a, &cFontWhite, -1., _(r.text));
   }
}
