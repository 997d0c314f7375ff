// The outfitter: outfits of the planet's tech (or a script's merchant list) in
// six filter tabs with a name filter, the selected outfit's details, buying and
// selling through the refusal dialogue with the quantity modifier keys. Also the
// list operations the equipment tab and the system map share.
#include "land_outfits.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "equipment.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "land_err.hpp"
#include "log.hpp"
#include "map.hpp"
#include "map_find.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "slots.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "toolkit.hpp"

// The quantity modifier last drawn by outfits_renderMod (1, 5, 10 or 50). A change in it triggers
// an equipment refresh, so that the shown prices follow the held keys.
int outfits_mod = 1;

namespace {

// Each filter tab's list (the outfits the array shows, in cell order) and its
// remembered position.
const Outfit** iar_outfits[OUTFIT_TABS] = {};
// One entry per filter tab. outfits_changeTab and outfits_regenList store the selected cell and
// scroll offset here, and outfits_open resets every entry.
ImageArrayData iar_data[OUTFIT_TABS];

// A merchant window's own list, its window data.
struct OutfitsMerchant {
   // The window takes ownership of this array. outfits_onClose frees it, and outfits_genList
   // copies it for each rebuild, so the filtering never shrinks it.
   const Outfit** outfits = nullptr; // Array
};

// Indexed by tab, in the same order as outfits_tabCaption. The nullptr at index 0 makes the "All"
// tab skip the kind test in outfits_filter.
int (*const tab_filters[OUTFIT_TABS])(const Outfit*) = {
   nullptr, outfit_filterWeapon, outfit_filterUtility, outfit_filterStructure, outfit_filterCore, outfit_filterOther,
};

// Any index outside 0–4 falls to "Other", so index 5 and any stray value share that caption.
const char* outfits_tabCaption(int i) {
   switch (i) {
   case 0:
      return p_("outfit_type", "All");
   case 1:
      return p_("outfit_type", " W ");
   case 2:
      return p_("outfit_type", " U ");
   case 3:
      return p_("outfit_type", " S ");
   case 4:
      return p_("outfit_type", "Core");
   default:
      return p_("outfit_type", "Other");
   }
}

// The landing outfitter window always gets nullptr here, whatever data it carries. So the planet's
// tech list is used for it, and only separate merchant windows read their own list.
OutfitsMerchant* outfits_merchant(unsigned int wid) {
   if (land_wid != 0 && wid == land_getWid(LAND_WINDOW_OUTFITS))
      return nullptr;
   return static_cast<OutfitsMerchant*>(window_getData(wid));
}

// A missing tab bar or an out-of-range index both count as tab 0, so callers can index iar_outfits
// and iar_data without further checks.
int outfits_activeTab(unsigned int wid) {
   if (!widget_exists(wid, "tabOutfits"))
      return 0;
   int t = window_tabWinGetActive(wid, "tabOutfits");
   return (t >= 0 && t < OUTFIT_TABS) ? t : 0;
}

// The outfit of the selected cell, none when nothing (or "None") is selected.
const Outfit* outfits_selected(unsigned int wid) {
   if (!widget_exists(wid, "iarOutfits"))
      return nullptr;
   // The "None" cell of an empty list is at position 0, but the list has size 0. The bounds test
   // therefore turns that cell into nullptr.
   const Outfit** list = iar_outfits[outfits_activeTab(wid)];
   int pos = toolkit_getImageArrayPos(wid, "iarOutfits");
   if (list == nullptr || pos < 0 || pos >= array_size(list))
      return nullptr;
   return list[pos];
}

// The outfit a buy or sell acts on, with the warnings of a missing array.
const Outfit* outfits_actionTarget(unsigned int wid) {
   // The widget's type is checked before outfits_selected reads its position through the
   // image-array accessors.
   Widget* wgt = iar_getWidget(wid, "iarOutfits");
   if (wgt == nullptr)
      return nullptr;
   if (wgt->type != WIDGET_IMAGEARRAY) {
      WARN(_("Widget '%s' is not an image array."), "iarOutfits");
      return nullptr;
   }
   return outfits_selected(wid);
}

// Core means a slot with a nonzero special id that sp_required marks as required. The Core tab
// takes these, and the Weapon, Utility and Structure tabs exclude them.
int outfit_isCore(const Outfit* o) {
   return o->slot.spid != 0 && sp_required(o->slot.spid);
}

// Outfits bought one at a time whatever keys are held.
int outfit_isSingle(const Outfit* o) {
   // Buying uses this to force a quantity of 1. Selling does not, and takes the modifier as is.
   return (o->properties & OUTFIT_PROP_UNIQUE) || outfit_isMap(o) || outfit_isLocalMap(o) || outfit_isLicense(o);
}

const char* outfit_slotKindName(const OutfitSlot* s) {
   if (s->spid != 0 && sp_display(s->spid) != nullptr)
      return _(sp_display(s->spid));
   return _(outfit_slotName(s));
}

// Launchers and fighter bays show a range from empty to full. For example, mass 10 with 20 ammo of
// mass 0.5 gives "10–20 kt". Everything else shows its single mass.
void outfit_massText(char* buf, size_t size, const Outfit* o) {
   const Outfit* ammo = nullptr;
   int amount = 0;
   if (outfit_isLauncher(o)) {
      ammo = o->u.lau.ammo;
      amount = o->u.lau.amount;
   } else if (outfit_isFighterBay(o)) {
      ammo = o->u.bay.ammo;
      amount = o->u.bay.amount;
   }
   if (ammo != nullptr)
      snprintf(buf, size, _("%.0f–%.0f\u00A0kt"), o->mass, o->mass + (double)amount * ammo->mass);
   else
      snprintf(buf, size, _("%.0f\u00A0kt"), o->mass);
}

// price × quantity, held within what credits can be.
int64_t outfits_total(const Outfit* o, int q) {
   // The product is computed in 128 bits, so even a price near the 64-bit limit times 50 cannot
   // wrap. It is then clamped to ±CREDITS_MAX before narrowing back to 64 bits.
   __int128 t = (__int128)o->price * q;
   return (int64_t)std::clamp<__int128>(t, -CREDITS_MAX, CREDITS_MAX);
}

void outfits_runHook(const char* stack, const Outfit* o, int q) {
   // Hook arguments are the outfit's untranslated name, then the quantity, ending at the sentinel.
   HookParam hparam[3];
   hparam[0].type = HOOK_PARAM_STRING;
   hparam[0].u.str = o->name.c_str();
   hparam[1].type = HOOK_PARAM_NUMBER;
   hparam[1].u.num = (double)q;
   hparam[2].type = HOOK_PARAM_SENTINEL;
   hooks_runParam(stack, hparam);
}

// Widget height of a wrapped text in a font (0 when empty).
int outfits_textHeight(const glFont* font, int width, const std::string& text) {
   return gl_printHeightRaw(font, width, text.c_str());
}

} // namespace

/*
 * Filters and cells.
 */

int outfit_filterWeapon(const Outfit* o) {
   // Non-core outfits of the weapon slot kind. The utility and structure filters below follow the
   // same pattern.
   return o->slot.type == OUTFIT_SLOT_WEAPON && !outfit_isCore(o);
}
int outfit_filterUtility(const Outfit* o) {
   return o->slot.type == OUTFIT_SLOT_UTILITY && !outfit_isCore(o);
}
int outfit_filterStructure(const Outfit* o) {
   return o->slot.type == OUTFIT_SLOT_STRUCTURE && !outfit_isCore(o);
}
int outfit_filterCore(const Outfit* o) {
   return outfit_isCore(o);
}
int outfit_filterOther(const Outfit* o) {
   // Non-core outfits whose slot type sorts below OUTFIT_SLOT_STRUCTURE in the enum.
   return !outfit_isCore(o) && o->slot.type < OUTFIT_SLOT_STRUCTURE;
}

// Compacts the array in place and keeps the order. Kept items move to the front, and the new count
// is returned, so the caller erases the tail. A null filter or null name skips that test. The name
// is matched case-insensitively against the translated outfit name.
int outfits_filter(const Outfit** outfits, int n, int (*filter)(const Outfit*), const char* name) {
   int j = 0;
   for (int i = 0; i < n; i++) {
      const Outfit* o = outfits[i];
      if (filter != nullptr && !filter(o))
         continue;
      if (name != nullptr && strcasestr(_(o->name.c_str()), name) == nullptr)
         continue;
      outfits[j++] = o;
   }
   return j;
}

ImageArrayCell* outfits_imageArrayCells(const Outfit** outfits, int* n) {
   // At least one slot is reserved, because an empty list still gets one cell.
   ImageArrayCell* cells = array_create_size<ImageArrayCell>(std::max(*n, 1));
   // An empty list yields a single "None" caption cell, and *n becomes 1 so the image array is
   // never empty. outfits_selected still maps that cell to nullptr.
   if (*n <= 0) {
      ImageArrayCell& c = array_grow(&cells);
      c.caption = _("None");
      *n = 1;
      return cells;
   }
   for (int i = 0; i < *n; i++) {
      const Outfit* o = outfits[i];
      ImageArrayCell& c = array_grow(&cells);
      c.image = gl_dupTexture(o->gfx_store);
      c.caption = _(o->name.c_str());
      if (o->summary != nullptr && o->summary[0] != '\0') {
         char buf[4096];
         // Only outfits with a non-empty summary get a tooltip. The 4096-byte buffer matches the
         // size outfit_altText assumes.
         outfit_altText(buf, o);
         c.alt = buf;
      }
      // The cell's quantity shows how many the player already owns.
      c.quantity = player_outfitOwned(o);
      // The background colour encodes slot size, and sizes outside the three known ones get black.
      switch (o->slot.size) {
      case OUTFIT_SLOT_SIZE_SMALL:
         c.bg = cSlotSmall;
         break;
      case OUTFIT_SLOT_SIZE_MEDIUM:
         c.bg = cSlotMedium;
         break;
      case OUTFIT_SLOT_SIZE_LARGE:
         c.bg = cSlotLarge;
         break;
      default:
         c.bg = cBlack;
         break;
      }
      switch (o->slot.type) {
      case OUTFIT_SLOT_WEAPON:
         c.slottype = p_("outfit_type", "W");
         break;
      case OUTFIT_SLOT_UTILITY:
         c.slottype = p_("outfit_type", "U");
         break;
      case OUTFIT_SLOT_STRUCTURE:
         c.slottype = p_("outfit_type", "S");
         break;
      default:
         break;
      }
      // Overlay textures are duplicated, and the rarity badge goes last so it draws on top. The
      // layer array is created only when there is at least one layer.
      const int nov = array_size(o->gfx_overlays);
      if (nov > 0 || o->rarity > 0) {
         c.layers = array_create_size<glTexture*>(nov + 1);
         for (int k = 0; k < nov; k++)
            array_push_back(&c.layers, gl_dupTexture(o->gfx_overlays[k]));
         if (o->rarity > 0)
            array_push_back(&c.layers, rarity_texture(o->rarity));
         c.nlayers = array_size(c.layers);
      }
   }
   return cells;
}

void outfit_altText(char* buf, const Outfit* o) {
   // The caller's buffer must hold 4096 bytes.
   const size_t size = 4096;
   size_t l = 0;
   // snprintf returns the length it wanted to write, so l is capped at size-1. Once the buffer is
   // full, every later add returns without writing.
   auto add = [&](const char* fmt, auto... args) {
      if (l >= size - 1)
         return;
      int n = snprintf(&buf[l], size - l, fmt, args...);
      if (n > 0)
         l = std::min(size - 1, l + (size_t)n);
   };
   buf[0] = '\0';
   add("%s\n", _(o->name.c_str()));
   // The slot line is skipped for outfits that need no slot, and the mass and price lines are
   // skipped when they are zero.
   if (o->slot.type != OUTFIT_SLOT_NA) {
      add(_("Requires %s slot (%s)"), outfit_slotKindName(&o->slot), _(outfit_slotSize(o->slot.size)));
      add("%s", "\n");
   }
   if (o->mass > 0.) {
      char mass[128];
      outfit_massText(mass, sizeof(mass), o);
      add("%s\n", mass);
   }
   if (o->price > 0) {
      char price[ECON_CRED_STRLEN];
      credits2str(price, o->price, 2);
      add("%s\n", price);
   }
   if (o->properties & OUTFIT_PROP_UNIQUE)
      add("#o%s#0\n", p_("outfit", "Unique"));
   add("\n%s", o->summary != nullptr ? o->summary : "");
}

glTexture* rarity_texture(int rarity) {
   char path[128];
   // The badge image is picked by the rarity number, so each rarity needs its own file under
   // gfx/overlays.
   snprintf(path, sizeof(path), "gfx/overlays/rarity_%d.webp", rarity);
   return gl_newImage(path, TEX_FLAG_MIPMAPS);
}

/*
 * The window.
 */

void outfits_open(unsigned int wid, const Outfit** outfits) {
   // Every tab's list and remembered position is dropped, so a new landing or merchant starts
   // fresh on each tab.
   for (int i = 0; i < OUTFIT_TABS; i++) {
      array_free(iar_outfits[i]);
      iar_outfits[i] = nullptr;
      iar_data[i] = ImageArrayData();
   }
   // A null list means the landing outfitter, marked as generated. Any other list makes a merchant
   // window that owns the list and frees it through outfits_onClose.
   if (outfits == nullptr)
      land_generated |= LAND_GEN_OUTFITS;
   else {
      OutfitsMerchant* m = new OutfitsMerchant();
      m->outfits = outfits;
      window_setData(wid, m);
      window_onClose(wid, outfits_onClose);
   }

   int w, h;
   window_dimWindow(wid, &w, &h);
   // The landing outfitter's close button takes off. A merchant's close button only closes its own
   // window.
   if (outfits == nullptr)
      window_addButtonKey(wid, -10, 20, 126, 40, "btnCloseOutfits", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   else
      window_addButtonKey(wid, -10, 20, 126, 40, "btnCloseOutfits", _("Close"), window_close, SDLK_t);
   window_addButtonKey(wid, -146, 20, 126, 40, "btnSellOutfit", _("&Sell"), outfits_sell, SDLK_s);
   window_addButtonKey(wid, -282, 20, 126, 40, "btnBuyOutfit", _("&Buy"), outfits_buy, SDLK_b);
   window_addButtonKey(wid, -418, 20, 126, 40, "btnFindOutfits", _("&Find Outfits"), outfits_find, SDLK_f);
   window_addRect(wid, -17, -16, 200, 199, "rctImage", &cBlack, 1);
   window_addImage(wid, -20, -20, 192, 192, "imgOutfit", nullptr, 1);
   window_addText(wid, w - 536, -40, 316, 160, 0, "txtOutfitName", &gl_defFont, &cFontWhite, nullptr);
   window_addText(wid, w - 536, -40, 316, 20, 0, "txtDDesc", &gl_defFont, nullptr, nullptr);
   window_addText(wid, w - 536, -60, 516, 20, 0, "txtDescShort", &gl_defFont, nullptr, nullptr);
   window_addText(wid, w - 536, -80, 516, 20, 0, "txtDescription", &gl_smallFont, nullptr, nullptr);
   // The small custom widget above the Buy button draws the quantity modifier, through
   // outfits_renderMod each frame.
   window_addCust(wid, -282, 70, 40, 2 * gl_smallFont.h, "cstMod", 0, outfits_renderMod, nullptr, nullptr);
   window_custSetClipping(wid, "cstMod", 1);
   // Enter buys the selected outfit, just as the Buy button does.
   window_setAccept(wid, outfits_buy);

   outfits_genList(wid);
   window_setFocus(wid, "iarOutfits");
}

void outfits_genList(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);
   // e is the width left for the tab bar and list after the 576-pixel detail column on the right.
   const int e = w - 576;

   if (!widget_exists(wid, "tabOutfits")) {
      // The bar's empty pages are windows: named after this window, so that
      // another bar with the same captions (the equipment tab's, a merchant's)
      // never shares their names.
      std::string pages[OUTFIT_TABS];
      const char* names[OUTFIT_TABS];
      for (int i = 0; i < OUTFIT_TABS; i++) {
         pages[i] = "tabOutfits" + std::to_string(wid) + "_" + std::to_string(i);
         names[i] = pages[i].c_str();
      }
      window_addTabbedWindow(wid, 20, -40, e, 30, "tabOutfits", OUTFIT_TABS, names, TAB_TOP);
      for (int i = 0; i < OUTFIT_TABS; i++)
         window_tabWinSetTabName(wid, "tabOutfits", i, outfits_tabCaption(i));
      // The filter box sits right of the tab captions. t is 18 plus each caption's width plus 33.
      // With e=700 and t=400, iw=min(300,180)-30=150 and ix=700-150+15=565. With less than 30
      // pixels spare, the box gets zero width at e+15.
      if (e >= 30) {
         int t = 18;
         for (int i = 0; i < OUTFIT_TABS; i++)
            t += gl_printWidthRaw(&gl_smallFont, outfits_tabCaption(i)) + 33;
         int iw = 0, ix = e + 15;
         if (e - t >= 30) {
            iw = std::min(e - t, 180) - 30;
            ix = e - iw + 15;
         }
         window_addInput(wid, ix, -44, iw, 20, "inpFilterOutfits", 32, 1, &gl_smallFont);
         inp_setEmptyText(wid, "inpFilterOutfits", _("Filter…"));
         window_setInputCallback(wid, "inpFilterOutfits", outfits_regenList);
      }
   }
   // The change callback is set on every call, not only when the bar is created.
   window_tabWinOnChange(wid, "tabOutfits", outfits_changeTab);

   // An existing list is kept, so a rebuild requires destroying "iarOutfits" first, as
   // outfits_regenList does.
   if (widget_exists(wid, "iarOutfits"))
      return;

   const char* text = nullptr;
   if (widget_exists(wid, "inpFilterOutfits")) {
      text = window_getInput(wid, "inpFilterOutfits");
      // An empty filter text counts as no name filter.
      if (text != nullptr && text[0] == '\0')
         text = nullptr;
   }

   const int tab = outfits_activeTab(wid);
   // Only the active tab's list is rebuilt. Other tabs keep their old arrays until they are shown.
   array_free(iar_outfits[tab]);
   iar_outfits[tab] = nullptr;
   OutfitsMerchant* m = outfits_merchant(wid);
   // The merchant list is copied because the filtering below erases items from the array it works
   // on.
   if (m != nullptr)
      iar_outfits[tab] = array_copy(m->outfits);
   else if (land_planet != nullptr && land_planet->tech != nullptr) {
      const void** items = tech_addGroupItem(nullptr, TECH_TYPE_OUTFIT, land_planet->tech);
      iar_outfits[tab] = array_create_size<const Outfit*>(std::max(array_size(items), 1));
      for (int i = 0; i < array_size(items); i++)
         array_push_back(&iar_outfits[tab], static_cast<const Outfit*>(items[i]));
      array_free(items);
      // Tech items are sorted only when there are at least two.
      if (array_size(iar_outfits[tab]) > 1)
         qsort(iar_outfits[tab], array_size(iar_outfits[tab]), sizeof(const Outfit*), outfit_compareTech);
   }
   // A planet without tech still gets an empty array, which becomes the single "None" cell.
   if (iar_outfits[tab] == nullptr)
      iar_outfits[tab] = array_create<const Outfit*>();

   int n = outfits_filter(iar_outfits[tab], array_size(iar_outfits[tab]), tab_filters[tab], text);
   // The items the filter dropped are erased, so the list's indices match the image array cells
   // one to one.
   array_erase(&iar_outfits[tab], iar_outfits[tab] + n, array_end(iar_outfits[tab]));
   ImageArrayCell* cells = outfits_imageArrayCells(iar_outfits[tab], &n);
   window_addImageArray(wid, 20, 20, e, h - 94, "iarOutfits", 128, 128, cells, n, outfits_update, outfits_rmouse,
                        nullptr);
   // The detail panel is filled for the starting selection.
   outfits_update(wid, nullptr);
}

void outfits_regenList(unsigned int wid, const char* str) {
   (void)str;
   // A landing outfitter rebuilds only while its landing tab is mapped and has a window. Merchant
   // windows always rebuild.
   if (outfits_merchant(wid) == nullptr &&
       (land_windowsMap[LAND_WINDOW_OUTFITS] < 0 || land_getWid(LAND_WINDOW_OUTFITS) == 0))
      return;
   if (!widget_exists(wid, "iarOutfits"))
      return;
   // Focus is saved by name and restored at the end, because destroying the image array would
   // otherwise take it away.
   const std::string focused = window_getFocus(wid);
   const int tab = outfits_activeTab(wid);
   iar_data[tab].selected = toolkit_getImageArrayPos(wid, "iarOutfits");
   iar_data[tab].pos = toolkit_getImageArrayOffset(wid, "iarOutfits");
   window_destroyWidget(wid, "iarOutfits");
   outfits_genList(wid);
   // A selection of -1, meaning none, restores as cell 0.
   toolkit_setImageArrayPos(wid, "iarOutfits", std::max(0, iar_data[tab].selected));
   toolkit_setImageArrayOffset(wid, "iarOutfits", iar_data[tab].pos);
   outfits_update(wid, nullptr);
   if (!focused.empty())
      window_setFocus(wid, focused.c_str());
}

// The old tab's position is stored before the list is rebuilt for the new tab.
void outfits_changeTab(unsigned int wid, const char* wgt, int old, int tab) {
   (void)wgt;
   if (old < 0 || old >= OUTFIT_TABS || tab < 0 || tab >= OUTFIT_TABS)
      return;
   if (widget_exists(wid, "iarOutfits")) {
      iar_data[old].selected = toolkit_getImageArrayPos(wid, "iarOutfits");
      iar_data[old].pos = toolkit_getImageArrayOffset(wid, "iarOutfits");
   }
   const ImageArrayData want = iar_data[tab];
   // When the filter box exists, clearing it is the rebuild path and also drops the old tab's name
   // filter. Without the box, the list is rebuilt directly.
   if (widget_exists(wid, "inpFilterOutfits"))
      window_setInput(wid, "inpFilterOutfits", nullptr);
   else
      outfits_regenList(wid, nullptr);
   if (!widget_exists(wid, "iarOutfits"))
      return;
   toolkit_setImageArrayPos(wid, "iarOutfits", std::max(0, want.selected));
   toolkit_setImageArrayOffset(wid, "iarOutfits", want.pos);
   iar_data[tab] = want;
   window_setFocus(wid, "iarOutfits");
}

void outfits_update(unsigned int wid, const char* str) {
   (void)str;
   if (!widget_exists(wid, "txtOutfitName"))
      return;
   int w, h;
   window_dimWindow(wid, &w, &h);
   const Outfit* o = outfits_selected(wid);
   // With no outfit selected, the image and texts are cleared, and both buttons are hard-disabled.
   if (o == nullptr) {
      window_modifyImage(wid, "imgOutfit", nullptr, 192, 192);
      land_buttonHardDisable(wid, "btnBuyOutfit");
      land_buttonHardDisable(wid, "btnSellOutfit");
      window_modifyText(wid, "txtOutfitName", _("None"));
      window_modifyText(wid, "txtDDesc", nullptr);
      window_modifyText(wid, "txtDescShort", nullptr);
      window_modifyText(wid, "txtDescription", nullptr);
      return;
   }

   window_modifyImage(wid, "imgOutfit", o->gfx_store, 192, 192);
   // canBuy and canSell also queue their refusal reasons, which is why a failing button is only
   // soft-disabled and can still show the reason.
   if (outfit_canBuy(o->name.c_str(), land_planet))
      window_enableButton(wid, "btnBuyOutfit");
   else
      window_disableButtonSoft(wid, "btnBuyOutfit");
   if (outfit_canSell(o->name.c_str()))
      window_enableButton(wid, "btnSellOutfit");
   else
      window_disableButtonSoft(wid, "btnSellOutfit");

   const int64_t credits = (player.p != nullptr) ? player.p->credits : 0;
   char buf_price[ECON_CRED_STRLEN], buf_credits[ECON_CRED_STRLEN], buf_license[512], buf_mass[128];
   // The price shown is for the current modifier quantity, so holding Shift shows ten times the
   // price.
   price2str(buf_price, outfits_total(o, outfits_getMod()), credits, 2);
   credits2str(buf_credits, credits, 2);
   // A missing license is flagged with a marker unless the player holds it or the planet has a
   // black market, the same exception outfit_canBuy makes.
   if (o->license.empty())
      snprintf(buf_license, sizeof(buf_license), "%s", _("None"));
   else if (land_hasLicense(o->license.c_str()) ||
            (land_planet != nullptr && planet_hasService(land_planet, PLANET_SERVICE_BLACKMARKET)))
      snprintf(buf_license, sizeof(buf_license), "%s", _(o->license.c_str()));
   else
      snprintf(buf_license, sizeof(buf_license), "#X* %s#0", _(o->license.c_str()));
   outfit_massText(buf_mass, sizeof(buf_mass), o);

   char buf[4096];
   snprintf(buf, sizeof(buf), _("#nSlot:#0 %s (%s)\n#nMass:#0 %s\n#nPrice:#0 %s\n#nMoney:#0 %s\n#nLicense:#0 %s"),
            outfit_slotKindName(&o->slot), _(outfit_slotSize(o->slot.size)), buf_mass, buf_price, buf_credits,
            buf_license);
   const std::string name = _(o->name.c_str());
   const std::string shortdesc = (o->summary != nullptr) ? o->summary : "";
   window_modifyText(wid, "txtOutfitName", name.c_str());
   window_modifyText(wid, "txtDDesc", buf);
   window_modifyText(wid, "txtDescShort", shortdesc.c_str());
   window_modifyText(wid, "txtDescription", _(o->description.c_str()));

   // The texts stack downward from the name. For example, a name 20 high gives y1=-90, and a block
   // 100 high then gives y2=-210. The long description takes whatever height is left, never less
   // than 0.
   const int x = w - 536;
   const int hname = outfits_textHeight(&gl_defFont, 316, name);
   const int y1 = -70 - hname;
   const int hdesc = outfits_textHeight(&gl_defFont, 316, buf);
   window_moveWidget(wid, "txtDDesc", x, y1);
   window_resizeWidget(wid, "txtDDesc", 316, hdesc);
   window_moveWidget(wid, "txtDDesc", x, y1);
   const int y2 = y1 - (hdesc + 20);
   const int hshort = outfits_textHeight(&gl_defFont, 516, shortdesc);
   window_resizeWidget(wid, "txtDescShort", 516, hshort);
   window_moveWidget(wid, "txtDescShort", x, y2);
   const int y3 = y2 - (hshort + 20);
   window_resizeWidget(wid, "txtDescription", 516, std::max(0, h + y3 - 60));
   window_moveWidget(wid, "txtDescription", x, y3);
}

/*
 * Rules.
 */

int outfits_getMod(void) {
   // Shift and Ctrl together give 50, Shift alone 10, Ctrl alone 5, and no modifier 1.
   SDL_Keymod mods = land_modState();
   const bool shift = (mods & KMOD_SHIFT) != 0;
   const bool ctrl = (mods & KMOD_CTRL) != 0;
   if (shift && ctrl)
      return 50;
   if (shift)
      return 10;
   if (ctrl)
      return 5;
   return 1;
}

int outfit_canBuy(const char* name, const Planet* planet) {
   const Outfit* o = outfit_get(name);
   if (o == nullptr || player.p == nullptr)
      return 0;
   // 1.-3. stop at once.
   if ((o->properties & OUTFIT_PROP_UNIQUE) && player_outfitOwnedTotal(o) > 0) {
      land_errDialogueBuild("%s", _("You can only own one of this outfit."));
      return 0;
   }
   if ((outfit_isMap(o) && map_isUseless(o)) || (outfit_isLocalMap(o) && localmap_isUseless())) {
      land_errDialogueBuild("%s", _("You already know of everything this map contains."));
      return 0;
   }
   if (outfit_isLicense(o) && land_hasLicense(o->name.c_str())) {
      land_errDialogueBuild("%s", _("You already have this license."));
      return 0;
   }
   // The money and license checks both run, so the dialogue can list both reasons together.
   int ok = 1;
   const int64_t total = outfits_total(o, outfits_getMod());
   // A negative total is never refused for money. For a total of 5000 with 3000 credits, the
   // message names the 2000 difference.
   if (total >= 0 && total > player.p->credits) {
      char buf[ECON_CRED_STRLEN];
      credits2str(buf, total - player.p->credits, 2);
      land_errDialogueBuild(_("You need %s more."), buf);
      ok = 0;
   }
   if (!o->license.empty() && !land_hasLicense(o->license.c_str()) &&
       (planet == nullptr || !planet_hasService(planet, PLANET_SERVICE_BLACKMARKET))) {
      land_errDialogueBuild(_("License needed: %s."), _(o->license.c_str()));
      ok = 0;
   }
   return ok;
}

int outfit_canSell(const char* name) {
   const Outfit* o = outfit_get(name);
   if (o == nullptr)
      return 0;
   // Every failing rule adds its reason, so a map the player doesn't own lists both refusals.
   int ok = 1;
   if (o->properties & OUTFIT_PROP_UNIQUE) {
      land_errDialogueBuild("%s", _("You can't sell a unique outfit."));
      ok = 0;
   }
   if (outfit_isMap(o) || outfit_isLocalMap(o)) {
      land_errDialogueBuild("%s", _("You can't sell a map."));
      ok = 0;
   }
   if (outfit_isLicense(o)) {
      land_errDialogueBuild("%s", _("You can't sell a license."));
      ok = 0;
   }
   if (player_outfitOwned(o) <= 0) {
      land_errDialogueBuild("%s", _("You can't sell something you don't have!"));
      ok = 0;
   }
   return ok;
}

/*
 * Actions.
 */

void outfits_buy(unsigned int wid, const char* str) {
   (void)str;
   const Outfit* o = outfits_actionTarget(wid);
   if (o == nullptr || player.p == nullptr)
      return;
   // Singles ignore the modifier. For other outfits, Shift+Ctrl asks for 50.
   const int q = outfit_isSingle(o) ? 1 : outfits_getMod();
   // A true return means the refusal dialogue was shown, and nothing is bought.
   if (land_errDialogue(o->name.c_str(), "buyOutfit"))
      return;
   // Credits are charged for k, the count actually added, while the hook receives the requested q.
   const int k = player_addOutfit(o, q);
   player.p->credits = credits_add(player.p->credits, -(__int128)o->price * k);
   outfits_updateEquipmentOutfits();
   outfits_runHook("outfit_buy", o, q);
   // After a takeoff the window may be gone, so it is checked before regenerating.
   if (land_takeoff && landed)
      takeoff(1);
   if (window_existsID(wid))
      outfits_regenList(wid, nullptr);
}

void outfits_rmouse(unsigned int wid, const char* str) {
   outfits_buy(wid, str);
}

void outfits_sell(unsigned int wid, const char* str) {
   (void)str;
   const Outfit* o = outfits_actionTarget(wid);
   if (o == nullptr || player.p == nullptr)
      return;
   const int q = outfits_getMod();
   if (land_errDialogue(o->name.c_str(), "sellOutfit"))
      return;
   // Credits are paid for k, the count actually removed.
   const int k = player_rmOutfit(o, q);
   player.p->credits = credits_add(player.p->credits, (__int128)o->price * k);
   outfits_updateEquipmentOutfits();
   outfits_runHook("outfit_sell", o, q);
   if (land_takeoff && landed)
      takeoff(1);
   if (window_existsID(wid))
      outfits_regenList(wid, nullptr);
}

void outfits_find(unsigned int wid, const char* str) {
   // The find dialogue is limited to outfit results before it opens.
   map_find_outfits = 1;
   map_find_systems = 0;
   map_find_planets = 0;
   map_find_ships = 0;
   map_inputFind(wid, str);
}

void outfits_onClose(unsigned int wid, const char* str) {
   (void)str;
   // Only merchant windows set data, so the landing outfitter returns here.
   OutfitsMerchant* m = static_cast<OutfitsMerchant*>(window_getData(wid));
   if (m == nullptr)
      return;
   array_free(m->outfits);
   delete m;
   window_setData(wid, nullptr);
}

void outfits_renderMod(double bx, double by, double w, double h, void* data) {
   (void)h;
   (void)data;
   const int q = outfits_getMod();
   // With no modifier held, nothing is drawn, but a drop back to 1 still refreshes the lists once.
   if (q == 1) {
      if (outfits_mod != 1) {
         outfits_updateEquipmentOutfits();
         outfits_mod = 1;
      }
      return;
   }
   if (q != outfits_mod) {
      outfits_updateEquipmentOutfits();
      outfits_mod = q;
   }
   char buf[32];
   snprintf(buf, sizeof(buf), _("%d×"), q);
   const int tw = gl_printWidthRaw(&gl_smallFont, buf);
   const int th = gl_smallFont.h;
   // A dark backing box, 4 pixels wider than the text on each side, sits centred on the widget
   // behind the "5×" label.
   const glColour bg = {0.0331, 0.0331, 0.0331, 0.95};
   gl_renderRect(bx + w / 2. - tw / 2. - 4., by, tw + 8, th + 8, &bg);
   gl_printMidRaw(&gl_smallFont, (int)w, bx, by + 4., &cFontWhite, buf);
}

/*
 * The refresh every change of the player's outfits calls.
 */

void outfits_updateEquipmentOutfits(void) {
   // Outside a fully loaded landing, there are no lists to refresh.
   if (!landed || !land_loaded || land_planet == nullptr)
      return;
   // The outfitter list is rebuilt so that owned counts and prices follow the change.
   if (planet_hasService(land_planet, PLANET_SERVICE_OUTFITS) && land_windowsMap[LAND_WINDOW_OUTFITS] >= 0)
      outfits_regenList(land_getWid(LAND_WINDOW_OUTFITS), nullptr);
   // The ship refresh and the equipment tab need an outfitter or shipyard service.
   if (!planet_hasService(land_planet, PLANET_SERVICE_OUTFITS | PLANET_SERVICE_SHIPYARD))
      return;
   if (player.p != nullptr) {
      // After outfits change, ammo is refilled, weapon sets are redone when auto weapons are on,
      // and the GUI reloads the ship.
      pilot_fillAmmo(player.p);
      if (player.p->autoweap)
         pilot_weaponAuto(player.p);
      pilot_weaponSafe(player.p);
      gui_setShip();
   }
   if (land_windowsMap[LAND_WINDOW_EQUIPMENT] >= 0)
      equipment_updateOutfits(land_getWid(LAND_WINDOW_EQUIPMENT), nullptr);
}
