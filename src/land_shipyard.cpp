// The shipyard: the ship classes of the planet's tech with their description,
// characteristics, statistics and slot layout; buying a new ship (named through
// player_newShip) or trading the flown one in, each through the refusal
// dialogue first.
#include "land_shipyard.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "equipment.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "land_err.hpp"
#include "land_outfits.hpp"
#include "map_find.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "slots.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "toolkit.hpp"

// Freed and replaced by shipyard_open and freed by shipyard_cleanup; shipyard_cell reads it by the
// image array's position, so it must stay in step with the cells built from it.
const Ship** shipyard_list = nullptr;
const Ship* shipyard_selected = nullptr;
const ShipOutfitSlot* shipyard_mouseover = nullptr;
double shipyard_altx = 0., shipyard_alty = 0.;

namespace {

// The class of the selected cell, none when nothing (or "None") is selected.
const Ship* shipyard_cell(unsigned int wid) {
   // The tab may not be built yet, or may have been rebuilt, so a missing widget reads as no
   // selection rather than an error.
   if (!widget_exists(wid, "iarShipyard"))
      return nullptr;
   int pos = toolkit_getImageArrayPos(wid, "iarShipyard");
   // With an empty list the single "None" cell sits at position 0, and array_size of the empty
   // list is 0, so that cell maps to no class here.
   if (shipyard_list == nullptr || pos < 0 || pos >= array_size(shipyard_list))
      return nullptr;
   return shipyard_list[pos];
}

// The class a buy acts on, with the warnings of a missing array.
const Ship* shipyard_actionTarget(unsigned int wid) {
   // Unlike shipyard_cell, this also warns when the widget under that name is not an image array,
   // before it reads a position from it.
   Widget* wgt = iar_getWidget(wid, "iarShipyard");
   if (wgt == nullptr)
      return nullptr;
   if (wgt->type != WIDGET_IMAGEARRAY) {
      WARN(_("Widget '%s' is not an image array."), "iarShipyard");
      return nullptr;
   }
   return shipyard_cell(wid);
}

// A class is open to the player when it needs no licence, when the player holds it, or when the
// planet has a black market; a null planet (in space) allows only the first two.
int shipyard_licenseOk(const Ship* s, const Planet* planet) {
   return s->license.empty() || land_hasLicense(s->license.c_str()) ||
          (planet != nullptr && planet_hasService(planet, PLANET_SERVICE_BLACKMARKET));
}

// A special slot with a display name shows that name; any other slot falls back to the generic
// name of its kind.
const char* shipyard_slotKindName(const OutfitSlot* s) {
   if (s->spid != 0 && sp_display(s->spid) != nullptr)
      return _(sp_display(s->spid));
   return _(outfit_slotName(s));
}

} // namespace

void shipyard_open(unsigned int wid) {
   // Marks the tab as generated for this landing, then drops any list and selection left from an
   // earlier opening, so the stale pointers are never read against the new cells.
   land_generated |= LAND_GEN_SHIPYARD;
   array_free(shipyard_list);
   shipyard_list = nullptr;
   shipyard_selected = nullptr;
   shipyard_mouseover = nullptr;

   int w, h;
   window_dimWindow(wid, &w, &h);
   window_addButtonKey(wid, -10, 20, 195, 40, "btnCloseShipyard", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   window_addButtonKey(wid, -215, 20, 195, 40, "btnTradeShip", _("T&rade-In"), shipyard_trade, SDLK_r);
   window_addButtonKey(wid, -420, 20, 195, 40, "btnBuyShip", _("&Buy"), shipyard_buy, SDLK_b);
   window_addButtonKey(wid, -625, 20, 195, 40, "btnFindShips", _("&Find Ships"), shipyard_find, SDLK_f);
   window_addCust(wid, -100, -30, 224, 80, "cstSlots", 0, shipyard_renderSlots, shipyard_mouseSlots, nullptr);
   window_custSetOverlay(wid, "cstSlots", shipyard_renderOverlaySlots);
   window_custSetClipping(wid, "cstSlots", 0);
   window_addText(wid, w - 324, 40, 320, h - 170, 0, "txtStats", &gl_defFont, &cFontWhite, nullptr);
   window_addText(wid, w - 812, -35, 452, 160, 0, "txtDDesc", &gl_defFont, nullptr, nullptr);
   window_addText(wid, w - 812, -195, 452, 20, 0, "txtDescription", &gl_smallFont, nullptr, nullptr);

   // Without a planet or a tech the list stays null, and array_size gives 0 for it, so the "None"
   // cell below is built.
   if (land_planet != nullptr && land_planet->tech != nullptr) {
      const void** items = tech_addGroupItem(nullptr, TECH_TYPE_SHIP, land_planet->tech);
      // The capacity is at least 1 because the array is created even when the tech offers no
      // ships.
      shipyard_list = array_create_size<const Ship*>(std::max(array_size(items), 1));
      for (int i = 0; i < array_size(items); i++)
         array_push_back(&shipyard_list, static_cast<const Ship*>(items[i]));
      array_free(items);
      // Sorting is skipped for zero or one entries, where qsort has nothing to order.
      if (array_size(shipyard_list) > 1)
         qsort(shipyard_list, array_size(shipyard_list), sizeof(const Ship*), ship_compareTech);
   }
   const int n = array_size(shipyard_list);
   // The cells are built in the same order as shipyard_list, which is what lets a cell's position
   // index the list.
   ImageArrayCell* cells = array_create_size<ImageArrayCell>(std::max(n, 1));
   for (int i = 0; i < n; i++) {
      const Ship* s = shipyard_list[i];
      ImageArrayCell& c = array_grow(&cells);
      c.image = gl_dupTexture(s->gfx_store);
      c.caption = _(s->name.c_str());
      const int nov = array_size(s->gfx_overlays);
      // Layers are made only when needed: the ship's own overlays, each duplicated, then the
      // rarity overlay on top. For example, 2 overlays and rarity 3 give 3 layers.
      if (nov > 0 || s->rarity > 0) {
         c.layers = array_create_size<glTexture*>(nov + 1);
         for (int k = 0; k < nov; k++)
            array_push_back(&c.layers, gl_dupTexture(s->gfx_overlays[k]));
         if (s->rarity > 0)
            array_push_back(&c.layers, rarity_texture(s->rarity));
         c.nlayers = array_size(c.layers);
      }
   }
   // The placeholder cell has no image and no class behind it, so selecting it disables both
   // buttons in shipyard_update.
   if (n == 0) {
      ImageArrayCell& c = array_grow(&cells);
      c.caption = _("None");
   }
   window_addImageArray(wid, 20, 20, w - 852, h - 60, "iarShipyard", 128, 128, cells, array_size(cells),
                        shipyard_update, shipyard_rmouse, nullptr);
   // Runs once by hand so the text and buttons match the initial selection before any click.
   shipyard_update(wid, nullptr);
   window_setFocus(wid, "iarShipyard");
}

void shipyard_update(unsigned int wid, const char* str) {
   (void)str;
   // Returns early when the tab's text widgets are not built, since every step below writes to
   // them.
   if (wid == 0 || !widget_exists(wid, "txtDDesc"))
      return;
   const Ship* c = shipyard_cell(wid);
   if (c == nullptr) {
      shipyard_selected = nullptr;
      shipyard_mouseover = nullptr;
      // The buttons are hard-disabled, unlike the soft disable further down, because there is no
      // class to explain a refusal for.
      land_buttonHardDisable(wid, "btnBuyShip");
      land_buttonHardDisable(wid, "btnTradeShip");
      window_modifyText(wid, "txtDDesc", _("#nModel:#0 None"));
      window_modifyText(wid, "txtStats", nullptr);
      window_modifyText(wid, "txtDescription", nullptr);
      return;
   }
   shipyard_selected = c;
   shipyard_mouseover = nullptr;
   window_modifyText(wid, "txtStats", c->stats_desc.c_str());

   // Without a player the price and money are formatted against 0 credits.
   const int64_t credits = (player.p != nullptr) ? player.p->credits : 0;
   char buf_price[ECON_CRED_STRLEN], buf_credits[ECON_CRED_STRLEN], buf_license[512];
   price2str(buf_price, ship_buyPrice(c), credits, 2);
   credits2str(buf_credits, credits, 2);
   // A licence the player lacks is marked with "#X* " in front of its name; one reached only
   // through the black market still shows as held.
   if (c->license.empty())
      snprintf(buf_license, sizeof(buf_license), "%s", _("None"));
   else if (shipyard_licenseOk(c, land_planet))
      snprintf(buf_license, sizeof(buf_license), "%s", _(c->license.c_str()));
   else
      snprintf(buf_license, sizeof(buf_license), "#X* %s#0", _(c->license.c_str()));

   std::string t;
   char line[1024];
   // Each formatted line is appended only while the text stays under 4096 bytes, so a line that
   // would pass the limit is dropped whole rather than cut.
   auto add = [&](const char* fmt, auto... args) {
      snprintf(line, sizeof(line), fmt, args...);
      if (t.size() + strlen(line) < 4096)
         t += line;
   };
   add(_("#nModel:#0 %s\n#nClass:#0 %s\n#nFabricator:#0 %s\n#nPrice:#0 %s\n#nMoney:#0 %s\n#nLicense:#0 %s\n"),
       _(c->name.c_str()), _(c->class_.c_str()), _(c->fabricator.c_str()), buf_price, buf_credits, buf_license);
   // Zero-valued statistics are left out, except mass, time constant, fuel use and the two radar
   // ranges, which always print.
   if (c->cpu != 0.)
      add(p_("ship_cpu", "\n#nCPU:#0 %.0f TFLOPS"), c->cpu);
   add(p_("ship_mass", "\n#nMass:#0 %G\u00A0kt"), c->mass);
   if (c->thrust != 0.)
      add(p_("ship_acceleration", "\n#nAcceleration:#0 %G mAU/s²"), c->thrust);
   if (c->speed != 0.)
      add(p_("ship_speed", "\n#nSpeed:#0 %G mAU/s"), c->speed);
   // The turn rate is multiplied by 180/π to give the degrees per second in the label.
   if (c->turn != 0.)
      add(p_("ship_turn", "\n#nTurn:#0 %.0f deg/s"), c->turn * 57.29577951308232);
   add(p_("ship_time_constant", "\n#nTime Constant:#0 %.0f%%\n"), c->time_mod * 100.);
   if (c->absorb != 0.)
      add(p_("ship_absorb", "\n#nAbsorption:#0 %.0f%%"), c->absorb * 100.);
   // When a pool has both capacity and regeneration, the regeneration is shown on the same line
   // after "; "; with regeneration but no capacity it gets its own line.
   if (c->shield != 0.) {
      add(p_("ship_shield", "\n#nShield:#0 %G GJ"), c->shield);
      if (c->shield_regen != 0.)
         add(p_("ship_shield_regen", "; #nRegeneration:#0 %G GW"), c->shield_regen);
   } else if (c->shield_regen != 0.)
      add(p_("ship_shield_regen", "\n#nShield Regeneration:#0 %G GW"), c->shield_regen);
   if (c->armour != 0.) {
      add(p_("ship_armor", "\n#nArmor:#0 %G GJ"), c->armour);
      if (c->armour_regen != 0.)
         add(p_("ship_armor_regen", "; #nRegeneration:#0 %G GW"), c->armour_regen);
   } else if (c->armour_regen != 0.)
      add(p_("ship_armor_regen", "\n#nArmor Regeneration:#0 %G GW"), c->armour_regen);
   if (c->energy != 0. || c->energy_regen != 0.) {
      add(p_("ship_energy", "\n#nEnergy:#0 %G GJ"), c->energy);
      if (c->energy_regen != 0.)
         add(p_("ship_energy_regen", "; #nRegeneration:#0 %G GW"), c->energy_regen);
   }
   if (c->cargo != 0.)
      add(p_("ship_cargo", "\n#nCargo Space:#0 %.0f\u00A0kt"), c->cargo);
   if (c->fuel != 0.) {
      add(p_("ship_fuel", "\n#nFuel:#0 %G\u00A0kL"), c->fuel);
      if (c->fuel_regen != 0.)
         add(p_("ship_fuel_regen", "; #nRegeneration:#0 %G kL/s"), c->fuel_regen);
   } else if (c->fuel_regen != 0.)
      add(p_("ship_fuel_regen", "\n#nFuel Regeneration:#0 %G kL/s"), c->fuel_regen);
   add(p_("ship_fuel_use", "\n#nFuel Use:#0 %G\u00A0kL"), c->fuel_consumption);
   add(p_("ship_radar_range", "\n#nRadar Range:#0 %G mAU"), c->rdr_range);
   add(p_("ship_jump_detect_range", "\n#nJump Detect Range:#0 %G mAU"), c->rdr_jump_range);
   window_modifyText(wid, "txtDDesc", t.c_str());
   window_modifyText(wid, "txtDescription", _(c->description.c_str()));

   int w, h;
   window_dimWindow(wid, &w, &h);
   // The details box is resized to the measured height of its text, and the description starts 40
   // px below it. For example, h = 600 and th = 300 give y = -375 and a description height of 600
   // - 375 - 60 = 165, clamped to 0 when negative.
   const int th = gl_printHeightRaw(&gl_defFont, 452, t.c_str());
   window_resizeWidget(wid, "txtDDesc", 452, th);
   window_moveWidget(wid, "txtDDesc", w - 812, -35);
   const int y = -(75 + th);
   window_resizeWidget(wid, "txtDescription", 452, std::max(0, h + y - 60));
   window_moveWidget(wid, "txtDescription", w - 812, y);

   // shipyard_canBuy and shipyard_canTrade record their refusal reasons as a side effect; a
   // refused action leaves its button only soft-disabled.
   if (shipyard_canBuy(c->name.c_str(), land_planet))
      window_enableButton(wid, "btnBuyShip");
   else
      window_disableButtonSoft(wid, "btnBuyShip");
   if (shipyard_canTrade(c->name.c_str()))
      window_enableButton(wid, "btnTradeShip");
   else
      window_disableButtonSoft(wid, "btnTradeShip");
}

void shipyard_cleanup(void) {
   array_free(shipyard_list);
   shipyard_list = nullptr;
   shipyard_selected = nullptr;
   shipyard_mouseover = nullptr;
}

// Every failing check adds its reason and the checks go on, so the dialogue can list both a
// missing licence and missing money.
int shipyard_canBuy(const char* name, const Planet* planet) {
   const Ship* s = ship_get(name);
   if (s == nullptr || player.p == nullptr)
      return 0;
   int ok = 1;
   if (!shipyard_licenseOk(s, planet)) {
      land_errDialogueBuild(_("License needed: %s."), _(s->license.c_str()));
      ok = 0;
   }
   const int64_t price = ship_buyPrice(s);
   // A negative price never blocks the purchase. For example, a price of 50000 with 20000 credits
   // records "You need 30000 more."
   if (price >= 0 && price > player.p->credits) {
      char buf[ECON_CRED_STRLEN];
      credits2str(buf, price - player.p->credits, 2);
      land_errDialogueBuild(_("You need %s more."), buf);
      ok = 0;
   }
   return ok;
}

int shipyard_canTrade(const char* name) {
   const Ship* s = ship_get(name);
   if (s == nullptr || player.p == nullptr)
      return 0;
   int ok = 1;
   if (!shipyard_licenseOk(s, land_planet)) {
      land_errDialogueBuild(_("You lack the %s."), _(s->license.c_str()));
      ok = 0;
   }
   const int64_t price = ship_buyPrice(s);
   const int64_t worth = player_shipPrice(player.p->name.c_str());
   // The difference is taken in 128 bits so that a price and a worth near the int64 limits cannot
   // overflow. For example, a price of 500000 and a worth of 200000 give 300000; with 100000
   // credits, 200000 more is needed.
   const __int128 diff = (__int128)price - worth;
   if (diff >= 0 && diff > player.p->credits) {
      char buf[ECON_CRED_STRLEN];
      // The shortfall shown is clamped to CREDITS_MAX so it fits the credits type that credits2str
      // takes.
      credits2str(buf, (credits_t)std::min<__int128>(diff - player.p->credits, CREDITS_MAX), 2);
      land_errDialogueBuild(_("You need %s more."), buf);
      ok = 0;
   }
   // The player's carried cargo must fit the new class's cargo space; for example, 60 carried
   // against 50 gives an excess of 10.
   const double excess = (double)pilot_cargoTotals(player.p).carried - s->cargo;
   if (excess > 0.) {
      land_errDialogueBuild(n_("You have %G t more cargo than the new ship can hold.",
                               "You have %G t more cargo than the new ship can hold.", (uint64_t)excess),
                            excess);
      ok = 0;
   }
   return ok;
}

void shipyard_buy(unsigned int wid, const char* str) {
   (void)str;
   const Ship* s = shipyard_actionTarget(wid);
   if (s == nullptr || player.p == nullptr)
      return;
   // The price is read before the refusal dialogue and confirmation, and charged only after
   // player_newShip returns a ship, so a failed creation costs nothing.
   const int64_t price = ship_buyPrice(s);
   // A nonzero return from land_errDialogue ends the purchase before the confirmation is asked.
   if (land_errDialogue(s->name.c_str(), "buyShip"))
      return;
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, price, 2);
   if (!dialogue_YesNo(_("Are you sure?"), _("Do you really want to spend %s on a new ship?"), buf))
      return;
   if (player_newShip(s, nullptr, 0, 0) == nullptr)
      return;
   // credits_add takes the negated price as a 128-bit value.
   player.p->credits = credits_add(player.p->credits, -(__int128)price);
   shipyard_update(wid, nullptr);
   HookParam hparam[2];
   hparam[0].type = HOOK_PARAM_STRING;
   hparam[0].u.str = s->name.c_str();
   hparam[1].type = HOOK_PARAM_SENTINEL;
   // Runs the "ship_buy" hooks with the bought class's name.
   hooks_runParam("ship_buy", hparam);
   // The takeoff happens only after the hooks, and only if the player is still landed.
   if (land_takeoff && landed)
      takeoff(1);
}

void shipyard_rmouse(unsigned int wid, const char* str) {
   shipyard_buy(wid, str);
}

void shipyard_trade(unsigned int wid, const char* str) {
   (void)str;
   // Unlike shipyard_buy, this reads the selected cell directly, without the image-array type
   // warning.
   const Ship* s = shipyard_cell(wid);
   if (s == nullptr || player.p == nullptr)
      return;
   const int64_t price = ship_buyPrice(s);
   // The worth of the flown ship is read by its pilot name before the trade replaces it.
   const int64_t worth = player_shipPrice(player.p->name.c_str());
   if (land_errDialogue(s->name.c_str(), "tradeShip"))
      return;
   char bufworth[ECON_CRED_STRLEN], bufdiff[ECON_CRED_STRLEN];
   credits2str(bufworth, worth, 2);
   const char* oldclass = _(player.p->ship->name.c_str());
   int yes;
   // One of three confirmations is chosen by the sign of worth - price: equal values exchange
   // nothing, a higher worth pays the player the difference, and a lower worth asks for it.
   if (price == worth)
      yes = dialogue_YesNo(_("Trade-In Confirmation"),
                           _("Your %s is worth %s, exactly as much as the new ship, so no credits need be exchanged. "
                             "Are you sure you want to trade your ship in?"),
                           oldclass, bufworth);
   else if (worth > price) {
      credits2str(bufdiff, worth - price, 2);
      yes = dialogue_YesNo(_("Trade-In Confirmation"),
                           _("Your %s is worth %s, more than the new ship. For your ship, you will get the new %s "
                             "and %s. Are you sure you want to trade your ship in?"),
                           oldclass, bufworth, _(s->name.c_str()), bufdiff);
   } else {
      credits2str(bufdiff, price - worth, 2);
      yes = dialogue_YesNo(_("Trade-In Confirmation"),
                           _("Your %s is worth %s, so the new ship will cost %s. Are you sure you want to trade your "
                             "ship in?"),
                           oldclass, bufworth, bufdiff);
   }
   if (!yes)
      return;
   if (player_newShip(s, nullptr, 1, 0) == nullptr)
      return;
   // The credits change by worth - price, so a trade can add credits; for example, a worth of
   // 300000 and a price of 200000 add 100000.
   player.p->credits = credits_add(player.p->credits, (__int128)worth - price);
   // The new ship is filled up when the planet offers refuelling, and the equipment tab is
   // refreshed if it exists so that it shows the new fuel.
   if (player.p->fuel < player.p->fuel_max && land_planet != nullptr &&
       planet_hasService(land_planet, PLANET_SERVICE_REFUEL)) {
      player.p->fuel = player.p->fuel_max;
      if (land_windowsMap[LAND_WINDOW_EQUIPMENT] >= 0)
         equipment_updateShips(land_getWid(LAND_WINDOW_EQUIPMENT), nullptr);
   }
   // Refreshes the shipyard window that the land module maps, not the wid passed in.
   shipyard_update(land_getWid(LAND_WINDOW_SHIPYARD), nullptr);
}

void shipyard_find(unsigned int wid, const char* str) {
   // Limits the search dialogue to ships before it opens.
   map_find_ships = 1;
   map_find_systems = 0;
   map_find_planets = 0;
   map_find_outfits = 0;
   map_inputFind(wid, str);
}

/*
 * The slot display.
 */

void shipyard_renderSlots(double bx, double by, double bw, double bh, void* data) {
   (void)bw;
   (void)data;
   // Draws nothing until a class is selected; shipyard_update keeps this pointer.
   const Ship* s = shipyard_selected;
   if (s == nullptr)
      return;
   gl_printRaw(&gl_defFont, bx, by + bh - 15, &cFontWhite, -1., _("Slots:"));
   // The rows are 20 px apart from the top of the widget, weapon, utility and structure in that
   // order; shipyard_mouseSlots tests the same bands.
   shipyard_renderSlotsRow(bx + 10, by + bh - 35, p_("outfit_type", " W "), s->slots_weapon);
   shipyard_renderSlotsRow(bx + 10, by + bh - 55, p_("outfit_type", " U "), s->slots_utility);
   shipyard_renderSlotsRow(bx + 10, by + bh - 75, p_("outfit_type", " S "), s->slots_structure);
}

void shipyard_renderSlotsRow(double bx, double by, const char* str, const ShipOutfitSlot* s) {
   gl_printMidRaw(&gl_smallFont, 30, bx - 15, by - 2, &cFontWhite, str);
   for (int i = 0; i < array_size(s); i++) {
      // Slot i is drawn 17 px per step to the right of the label, so slot 0 starts at the passed
      // bx + 17 (27 px into the widget).
      const int x = (int)bx + 17 * (i + 1);
      const int y = (int)by;
      const glColour* c;
      // The fill colour follows the slot size, and any other size is filled black.
      switch (s[i].slot.size) {
      case OUTFIT_SLOT_SIZE_LARGE:
         c = &cSlotLarge;
         break;
      case OUTFIT_SLOT_SIZE_MEDIUM:
         c = &cSlotMedium;
         break;
      case OUTFIT_SLOT_SIZE_SMALL:
         c = &cSlotSmall;
         break;
      default:
         c = &cBlack;
         break;
      }
      toolkit_drawRect(x, y, 10, 10, c, nullptr);
      const glColour* oc = c;
      const glColour* lc = nullptr;
      // The outline shows one mark in order of priority: required, then exclusive, then
      // special-typed; a slot with none of these keeps the fill colour and no light colour.
      if (s[i].required)
         oc = &cSlotRequired;
      else if (s[i].slot.exclusive) {
         oc = &cSlotExclusive;
         lc = &cSlotExclusiveLight;
      } else if (s[i].slot.spid != 0) {
         oc = &cSlotTypedLight;
         lc = &cSlotTyped;
      }
      toolkit_drawOutlineThick(x, y, 10, 10, 1, 2, oc, lc);
      toolkit_drawOutline(x, y, 10, 10, 2, &cBlack, nullptr);
   }
}

void shipyard_slotAltText(char* buf, size_t size, const ShipOutfitSlot* slot) {
   std::string t;
   char line[4096];
   // The first line names the slot kind and size; " [Exclusive]" is appended in yellow when it
   // applies.
   snprintf(line, sizeof(line), _("%s slot (%s)"), shipyard_slotKindName(&slot->slot),
            _(outfit_slotSize(slot->slot.size)));
   t = line;
   if (slot->slot.exclusive)
      t += _(" #y[Exclusive]#0");
   // An equipped outfit with a non-empty summary puts its full tooltip under the slot line;
   // otherwise a special slot gets its description; a plain empty slot shows only the first line.
   if (slot->data != nullptr && slot->data->summary != nullptr && slot->data->summary[0] != '\0') {
      char alt[4096];
      outfit_altText(alt, slot->data);
      snprintf(line, sizeof(line), _("#n%s\n\n#nEquipped outfit:#0\n%s"), t.c_str(), alt);
      t = line;
   } else if (slot->slot.spid != 0 && sp_description(slot->slot.spid) != nullptr) {
      t += "\n\n";
      t += _(sp_description(slot->slot.spid));
   }
   // The result is cut to the caller's size by snprintf.
   snprintf(buf, size, "%s", t.c_str());
}

void shipyard_renderOverlaySlots(double bx, double by, double bw, double bh, void* data) {
   (void)bw;
   (void)bh;
   (void)data;
   // Draws a tooltip only while shipyard_mouseSlots has recorded a hovered slot.
   if (shipyard_mouseover == nullptr)
      return;
   char buf[4096];
   shipyard_slotAltText(buf, sizeof(buf), shipyard_mouseover);
   // The tooltip is placed at the hover point stored relative to the widget.
   toolkit_drawAltText((int)(bx + shipyard_altx), (int)(by + shipyard_alty), buf);
}

int shipyard_mouseSlots(unsigned int wid, SDL_Event* event, double x, double y, double w, double h, double rx,
                        double ry, void* data) {
   (void)wid;
   (void)w;
   (void)rx;
   (void)ry;
   (void)data;
   // Only motion events are handled; the hover is cleared on each one and set again only when the
   // pointer is over a slot square.
   if (event->type != SDL_MOUSEMOTION || shipyard_selected == nullptr)
      return 0;
   shipyard_mouseover = nullptr;
   const ShipOutfitSlot* row = nullptr;
   // Each band spans 14 px around a drawn row; for example, the weapon squares at h - 35 to h - 25
   // lie inside (h - 37, h - 23).
   if (h - 37 < y && y < h - 23)
      row = shipyard_selected->slots_weapon;
   else if (h - 57 < y && y < h - 43)
      row = shipyard_selected->slots_utility;
   else if (h - 77 < y && y < h - 63)
      row = shipyard_selected->slots_structure;
   if (row == nullptr)
      return 0;
   for (int i = 0; i < array_size(row); i++)
      if (25 + 17 * i < x && x < 39 + 17 * i) {
         shipyard_mouseover = &row[i];
         shipyard_altx = x;
         shipyard_alty = y;
         break;
      }
   return 0;
}
