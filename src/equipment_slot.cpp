// The slot widget "cstEquipment": layout, drawing, hints and tooltips, and the
// mouse in its two modes (fitting outfits, editing weapon sets); the equipment
// tab's ship preview "cstMisc"; the auto-equip of the outfit list.
#include "equipment_slot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "array.hpp"
#include "colour.hpp"
#include "equipment.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "info.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "ship.hpp"
#include "shaders.hpp"
#include "slots.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vstring.hpp"

/*
 * Slots by index and the column layout.
 */
static PilotOutfitSlot* eq_column(const Pilot* p, int col, int* n) {
   // Column 0 is the weapon slots, 1 the utility slots and any other value the structure slots;
   // the column's size is returned through n.
   PilotOutfitSlot* a = (col == 0) ? p->outfit_weapon : (col == 1) ? p->outfit_utility : p->outfit_structure;
   *n = array_size(a);
   return a;
}

// The slot count is the sum of the three column sizes, and 0 for no pilot. Indices 0 to count-1
// are the ones equipment_slotByIndex resolves.
int equipment_slotCount(const Pilot* p) {
   if (p == nullptr)
      return 0;
   return array_size(p->outfit_weapon) + array_size(p->outfit_utility) + array_size(p->outfit_structure);
}

PilotOutfitSlot* equipment_slotByIndex(Pilot* p, int index) {
   if (p == nullptr || index < 0)
      return nullptr;
   // Walks the columns, subtracting each column's size until the index falls inside one. With 3
   // weapon and 2 utility slots, index 4 passes the weapons (4-3=1) and lands on utility[1]. An
   // index past the last structure slot gives nullptr.
   for (int c = 0; c < 3; c++) {
      int n;
      PilotOutfitSlot* a = eq_column(p, c, &n);
      if (index < n)
         return &a[index];
      index -= n;
   }
   return nullptr;
}

SlotLayout equipment_slotLayout(const Pilot* p, double x, double y, double w, double h) {
   SlotLayout l;
   // most is the tallest column, kept at least 1 so a pilot with no slots, or none at all, does
   // not divide by zero.
   int most = 1;
   if (p != nullptr)
      most = std::max({1, array_size(p->outfit_weapon), array_size(p->outfit_utility),
                       array_size(p->outfit_structure)});
   l.col_w = w / 3.;
   double g = h / most;
   // The box side is the smaller of column width and row height, less 20 for margins. With w=300,
   // h=400 and a tallest column of 5: col_w=100, g=80, box=60, and x0 = x+(100-80+20)/2 = x+20,
   // which centres the box in its column.
   l.box = (l.col_w < g) ? l.col_w - 20. : g - 20.;
   l.x0 = (l.col_w < g) ? x + 10. : x + (l.col_w - g + 20.) / 2.;
   // The first box of each column sits 10 below the top edge; later rows step down by box+20.
   l.top = y + h - l.box - 10.;
   return l;
}

// Each box's hit area extends 10 beyond it on every side. Rows are spaced box+20 apart, so
// vertically the hit areas meet and a pointer between two rows picks the nearer box. Points
// between columns hit nothing.
int equipment_slotAt(const Pilot* p, double x, double y, double w, double h, double mx, double my) {
   if (p == nullptr)
      return -1;
   SlotLayout l = equipment_slotLayout(p, x, y, w, h);
   int base = 0;
   for (int c = 0; c < 3; c++) {
      int n;
      eq_column(p, c, &n);
      double cx = l.x0 + c * l.col_w;
      if (mx >= cx - 10. && mx <= cx + l.box + 10.) {
         for (int i = 0; i < n; i++) {
            double by = l.top - i * (l.box + 20.);
            if (my >= by - 10. && my <= by + l.box + 10.)
               return base + i;
         }
      }
      // base is the count of slots in earlier columns, so the result uses the same overall
      // numbering as equipment_slotByIndex.
      base += n;
   }
   return -1;
}

// Which column (0 weapon, 1 utility, 2 structure) a slot index lies in.
static int eq_columnOf(const Pilot* p, int index) {
   for (int c = 0; c < 3; c++) {
      int n;
      eq_column(p, c, &n);
      if (index < n)
         return c;
      index -= n;
   }
   return -1;
}

void equipment_slotWidget(unsigned int wid, double x, double w, double h, SlotWidgetState* state) {
   *state = SlotWidgetState{};
   // The state pointer is handed to the render, mouse and overlay callbacks as their data, so it
   // has to stay valid while the widget exists. The overlay draws the hint and tooltip above the
   // slots.
   window_addCust(wid, (int)x, -40, (int)w, (int)h, "cstEquipment", 0, equipment_renderSlots, equipment_mouseSlots,
                  state);
   window_custSetOverlay(wid, "cstEquipment", equipment_renderOverlaySlots);
}

/*
 * Drawing.
 */
static const OutfitSlotType eq_colType[3] = {OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_STRUCTURE};
// The labels are only marked for translation here and translated with _() when drawn.
static const char* eq_colLabel[3] = {N_("Weapon"), N_("Utility"), N_("Structure")};

// A slot's level in a weapon set, -2 when it has no row there.
static int eq_setLevel(const Pilot* p, int set, const PilotOutfitSlot* s) {
   const PilotWeaponSet* ws = &p->weapon_sets[set];
   for (int i = 0; i < array_size(ws->slots); i++)
      if (ws->slots[i].slot == s)
         return ws->slots[i].level;
   return -2;
}

// A mod outfit is activatable by its own active flag; any other outfit goes by the slot's active
// field. An empty slot never is.
static int eq_canActivate(const PilotOutfitSlot* s) {
   const Outfit* o = s->outfit;
   if (o == nullptr)
      return 0;
   if (outfit_isMod(o))
      return o->u.mod.active;
   return s->active;
}

static void eq_renderColumn(const SlotWidgetState* wgt, int col, const SlotLayout& l, int base) {
   const Pilot* p = wgt->selected;
   int n;
   PilotOutfitSlot* slots = eq_column(p, col, &n);
   double x = l.x0 + col * l.col_w;
   double s = l.box;
   // The column label turns blue when the outfit chosen in the list has this column's slot type.
   const glColour* lc = (wgt->outfit != nullptr && wgt->outfit->slot.type == eq_colType[col]) ? &cFontBlue : &cFontWhite;
   gl_printMidRaw(&gl_smallFont, 60, x - 10., l.top + s + 10., lc, _(eq_colLabel[col]));
   for (int i = 0; i < n; i++) {
      const PilotOutfitSlot* ps = &slots[i];
      double y = l.top - i * (s + 20.);
      const glColour* bg;
      // Equipment mode colours a box by slot size. Weapon-set mode colours it by the slot's level
      // in the shown set: 0 primary, 1 secondary. A slot with no row or another level is marked
      // relevant only if it could be activated.
      if (wgt->weapons < 0) {
         switch (ps->sslot->slot.size) {
         case OUTFIT_SLOT_SIZE_LARGE: bg = &cSlotLarge; break;
         case OUTFIT_SLOT_SIZE_MEDIUM: bg = &cSlotMedium; break;
         case OUTFIT_SLOT_SIZE_SMALL: bg = &cSlotSmall; break;
         default: bg = &cBlack; break;
         }
      } else {
         int lev = eq_setLevel(p, wgt->weapons, ps);
         bg = (lev == 0) ? &cSlotPrimary : (lev == 1) ? &cSlotSecondary : eq_canActivate(ps) ? &cSlotRelevant
                                                                                              : &cSlotIrrelevant;
      }
      toolkit_drawRect((int)x, (int)y, (int)s, (int)s, bg, nullptr);
      if (ps->outfit != nullptr) {
         // Icons in slots marked irrelevant are drawn at half brightness and half opacity.
         glColour tint = (bg == &cSlotIrrelevant) ? glColour{0.5f, 0.5f, 0.5f, 0.5f} : cWhite;
         if (ps->outfit->gfx_store != nullptr)
            gl_blitTexture(ps->outfit->gfx_store, x, y, s, s, 0., 0., 1., 1., &tint, 0.);
      } else if (wgt->outfit != nullptr && wgt->outfit->slot.type == ps->sslot->slot.type) {
         glUseProgram(shaders.status.program);
         // An empty slot matching the chosen outfit's type shows the status shader. The parameter
         // is 1 when pilot_canEquip gives no reason against fitting, and 0 otherwise.
         glUniform1f(shaders.status.paramf, pilot_canEquip(p, ps, wgt->outfit) == nullptr ? 1.f : 0.f);
         gl_renderShader(x, y, s, s, 0., &shaders.status, &cWhite, 0);
      }
      glColour faint = cBlack;
      faint.a = 0.1f;
      const glColour* oc = &faint;
      const glColour* olc = nullptr;
      // Coloured outlines appear only when the widget can modify. A required slot outranks an
      // exclusive one, which outranks a special-typed (spid) one; others keep the faint black
      // outline.
      if (wgt->canmodify) {
         if (ps->sslot->required)
            oc = &cSlotRequired;
         else if (ps->sslot->slot.exclusive)
            oc = &cSlotExclusive, olc = &cSlotExclusiveLight;
         else if (ps->sslot->slot.spid != 0)
            oc = &cSlotTypedLight, olc = &cSlotTyped;
      }
      toolkit_drawOutlineThick((int)x, (int)y, (int)s, (int)s, 1, 3, oc, olc);
      // The selected slot gets a thick white outline with a thin black one drawn over it.
      if (wgt->slot == base + i) {
         toolkit_drawOutlineThick((int)x, (int)y, (int)s, (int)s, 3, 2, &cWhite, nullptr);
         toolkit_drawOutlineThick((int)x, (int)y, (int)s, (int)s, 1, 1, &cBlack, nullptr);
      }
   }
}

void equipment_renderSlots(double x, double y, double w, double h, void* data) {
   const SlotWidgetState* wgt = (const SlotWidgetState*)data;
   if (wgt == nullptr || wgt->selected == nullptr)
      return;
   SlotLayout l = equipment_slotLayout(wgt->selected, x, y, w, h);
   int base = 0;
   // base is passed in so each column compares its boxes against the overall selected index.
   for (int c = 0; c < 3; c++) {
      eq_renderColumn(wgt, c, l, base);
      int n;
      eq_column(wgt->selected, c, &n);
      base += n;
   }
}

const char* equipment_slotHint(const SlotWidgetState* wgt, int* yellow) {
   *yellow = 0;
   // The hint is an empty string whenever there is nothing to say. The overlay tests its first
   // character rather than comparing with null.
   if (wgt == nullptr || !wgt->canmodify || wgt->selected == nullptr || wgt->mouseover < 0)
      return "";
   const PilotOutfitSlot* s = equipment_slotByIndex(wgt->selected, wgt->mouseover);
   if (s == nullptr)
      return "";
   if (s->outfit != nullptr)
      return _("Right click to remove");
   // An empty slot gets a hint only when the chosen outfit has the same slot type. The yellow text
   // is pilot_canEquip's reason for refusing; the plain add prompt shows otherwise.
   if (wgt->outfit == nullptr || wgt->outfit->slot.type != s->sslot->slot.type)
      return "";
   const char* why = pilot_canEquip(wgt->selected, s, wgt->outfit);
   if (why != nullptr) {
      *yellow = 1;
      return why;
   }
   return _("Right click to add");
}

static const char* eq_slotTypeName(int type) {
   switch (type) {
   case OUTFIT_SLOT_NULL: return _("NULL");
   case OUTFIT_SLOT_NA: return _("N/A");
   case OUTFIT_SLOT_STRUCTURE: return _("Structure");
   case OUTFIT_SLOT_UTILITY: return _("Utility");
   case OUTFIT_SLOT_WEAPON: return _("Weapon");
   default: return _("Unknown");
   }
}
static const char* eq_slotSizeName(int size) {
   switch (size) {
   case OUTFIT_SLOT_SIZE_NA: return _("N/A");
   case OUTFIT_SLOT_SIZE_SMALL: return _("Small");
   case OUTFIT_SLOT_SIZE_MEDIUM: return _("Medium");
   case OUTFIT_SLOT_SIZE_LARGE: return _("Large");
   default: return _("Unknown");
   }
}

void equipment_renderOverlaySlots(double x, double y, double w, double h, void* data) {
   const SlotWidgetState* wgt = (const SlotWidgetState*)data;
   if (wgt == nullptr || wgt->selected == nullptr || wgt->mouseover < 0)
      return;
   const PilotOutfitSlot* s = equipment_slotByIndex(wgt->selected, wgt->mouseover);
   if (s == nullptr)
      return;
   // 1. The hint above the slot.
   int yellow;
   const char* hint = equipment_slotHint(wgt, &yellow);
   if (hint[0] != '\0') {
      SlotLayout l = equipment_slotLayout(wgt->selected, x, y, w, h);
      int col = eq_columnOf(wgt->selected, wgt->mouseover);
      // The hovered overall index is turned into a row within its column by subtracting the sizes
      // of the earlier columns.
      int row = wgt->mouseover;
      for (int c = 0; c < col; c++) {
         int n;
         eq_column(wgt->selected, c, &n);
         row -= n;
      }
      double bx = l.x0 + col * l.col_w;
      // The hint box sits just above the hovered box: its top edge plus 2.
      double by = l.top - row * (l.box + 20.) + l.box + 2.;
      int tw = gl_printWidthRaw(&gl_smallFont, hint);
      glColour back = cBlack;
      back.a = 0.9f;
      gl_renderRect(bx, by - 5., tw + 60, gl_smallFont.h + 10, &back);
      gl_printMaxRaw(&gl_smallFont, tw + 60, bx + 5., by, yellow ? &cFontYellow : &cFontBlue, hint);
   }
   // 2. The tooltip.
   char alt[4096];
   // A special-typed slot is named by its spid display name; a plain slot by its type name.
   const char* kind = (s->sslot->slot.spid != 0) ? _(sp_display(s->sslot->slot.spid))
                                                  : eq_slotTypeName(s->sslot->slot.type);
   // l tracks the end of the text so the exclusive mark and the description can be appended after
   // the header.
   int l = scnprintf(alt, sizeof(alt), _("%s slot (%s)"), kind, eq_slotSizeName(s->sslot->slot.size));
   if (s->sslot->slot.exclusive)
      l += scnprintf(&alt[l], sizeof(alt) - l, "%s", _(" #y[Exclusive]#0"));
   if (s->outfit != nullptr && s->outfit->summary != nullptr && s->outfit->summary[0] != '\0') {
      // The header is copied out first because alt is both the source and the destination of the
      // rewrite that adds the fitted outfit's summary. A summary replaces the spid description
      // rather than adding to it.
      std::string head = alt;
      scnprintf(alt, sizeof(alt), _("#n%s\n\n#nEquipped outfit:#0\n%s"), head.c_str(), s->outfit->summary);
   } else if (s->sslot->slot.spid != 0 && sp_description(s->sslot->slot.spid) != nullptr)
      scnprintf(&alt[l], sizeof(alt) - l, "\n\n%s", _(sp_description(s->sslot->slot.spid)));
   // The tooltip is drawn at the pointer position saved when the slot was last hovered, offset by
   // the widget's origin.
   toolkit_drawAltText((int)(x + wgt->altx), (int)(y + wgt->alty), alt);
}

/*
 * The mouse.
 */
static void eq_weapSetRmRow(Pilot* p, int set, const PilotOutfitSlot* s) {
   // Only the first row for the slot is erased. The set's range is then recomputed.
   PilotWeaponSet* ws = &p->weapon_sets[set];
   for (int i = 0; i < array_size(ws->slots); i++)
      if (ws->slots[i].slot == s) {
         array_erase(&ws->slots, &ws->slots[i], &ws->slots[i + 1]);
         break;
      }
   pilot_weapSetUpdateRange(p, set);
}

int equipment_weapSetClick(SlotWidgetState* wgt, int index, int button) {
   // A left press means level 0 (primary) and a right press level 1 (secondary). Any other button
   // is reported unhandled, while a bad slot or set below is still consumed.
   int level = (button == SDL_BUTTON_LEFT) ? 0 : (button == SDL_BUTTON_RIGHT) ? 1 : -1;
   if (level < 0)
      return 0;
   Pilot* p = wgt->selected;
   PilotOutfitSlot* s = equipment_slotByIndex(p, index);
   int w = wgt->weapons;
   if (s == nullptr || w < 0 || w >= PILOT_WEAPON_SETS)
      return 1;
   PilotWeaponSet* ws = &p->weapon_sets[w];
   int cur = eq_setLevel(p, w, s);
   // A press with the level the slot already has removes its row. In a WEAPSET_TYPE_WEAPON set,
   // any existing row is removed whichever button was pressed.
   if ((cur != -2 && cur == level) || (ws->type == WEAPSET_TYPE_WEAPON && cur != -2))
      eq_weapSetRmRow(p, w, s);
   else {
      // Outfits that cannot be fired or switched on have no place in a set.
      if (s->outfit == nullptr || !s->active || (outfit_isMod(s->outfit) && !s->outfit->u.mod.active))
         return 1;
      // Utility and structure outfits turn the set into an active set: weapon rows are dropped and
      // every remaining row is forced to level 0.
      if (s->sslot->slot.type == OUTFIT_SLOT_UTILITY || s->sslot->slot.type == OUTFIT_SLOT_STRUCTURE) {
         pilot_weapSetRmSlot(p, w, OUTFIT_SLOT_WEAPON);
         pilot_weapSetAdd(p, w, s, 0);
         ws->type = WEAPSET_TYPE_ACTIVE;
         for (int i = 0; i < array_size(ws->slots); i++)
            ws->slots[i].level = 0;
      } else {
         pilot_weapSetRmSlot(p, w, OUTFIT_SLOT_UTILITY);
         pilot_weapSetRmSlot(p, w, OUTFIT_SLOT_STRUCTURE);
         // Adding a weapon slot clears utility and structure rows. An active set becomes a change
         // set. A weapon-type set keeps all rows at level 0, and other sets take the pressed
         // level.
         if (ws->type == WEAPSET_TYPE_ACTIVE) {
            ws->type = WEAPSET_TYPE_CHANGE;
            pilot_weapSetAdd(p, w, s, level);
         } else if (ws->type == WEAPSET_TYPE_WEAPON) {
            for (int i = 0; i < array_size(ws->slots); i++)
               ws->slots[i].level = 0;
            pilot_weapSetAdd(p, w, s, 0);
         } else
            pilot_weapSetAdd(p, w, s, level);
      }
      pilot_weapSetUpdateRange(p, w);
   }
   // The levels of the active set and the slot's first set follow the rows.
   if (w == p->active_set) {
      for (int i = 0; i < array_size(p->outfits); i++)
         p->outfits[i]->level = -1;
      for (int i = 0; i < array_size(ws->slots); i++)
         ws->slots[i].slot->level = ws->slots[i].level;
   }
   // The slot's weapset becomes the first set where it has a level of 0 or more, or -1 when none.
   s->weapset = -1;
   for (int k = 0; k < PILOT_WEAPON_SETS && s->weapset < 0; k++) {
      int lev = eq_setLevel(p, k, s);
      if (lev != -2 && lev != -1)
         s->weapset = k;
   }
   // A manual edit switches automatic weapon sets off. The info windows, when open, and the GUI
   // are refreshed.
   p->autoweap = 0;
   if (info_windows != nullptr)
      info_update();
   gui_setShip();
   return 1;
}

int equipment_mouseSlots(unsigned int wid, SDL_Event* event, double x, double y, double w, double h, double rx,
                         double ry, void* data) {
   (void)rx;
   (void)ry;
   SlotWidgetState* wgt = (SlotWidgetState*)data;
   if (wgt == nullptr || wgt->selected == nullptr)
      return 0;
   if (event->type != SDL_MOUSEMOTION && event->type != SDL_MOUSEBUTTONDOWN)
      return 0;
   // The hit test uses origin (0, 0) with the event's widget-relative pointer as (x, y).
   int hit = equipment_slotAt(wgt->selected, 0., 0., w, h, x, y);
   if (event->type == SDL_MOUSEMOTION) {
      // Motion always updates the hover, to -1 off any slot. The tooltip anchor moves only while
      // over a slot.
      wgt->mouseover = hit;
      if (hit >= 0) {
         wgt->altx = x;
         wgt->alty = y;
      }
      return 0;
   }
   if (hit < 0) {
      wgt->mouseover = -1;
      return 0;
   }
   int button = event->button.button;
   // In equipment mode a left press selects the slot, and a right press swaps it only when
   // modifying is allowed. The press is reported handled either way.
   if (wgt->weapons < 0) {
      if (button == SDL_BUTTON_LEFT)
         wgt->slot = hit;
      else if (button == SDL_BUTTON_RIGHT && wgt->canmodify)
         equipment_swapSlot(wid, wgt->selected, equipment_slotByIndex(wgt->selected, hit));
      return 1;
   }
   return equipment_weapSetClick(wgt, hit, button);
}

/*
 * The ship preview.
 */
void equipment_renderMisc(double x, double y, double w, double h, void* data) {
   (void)data;
   Pilot* p = eq_wgt.selected;
   if (p == nullptr)
      return;
   double T = y + h;
   // 1.
   uint32_t now = velk_ticks();
   // The heading advances by turn times the elapsed milliseconds times 0.001. For example, turn 2
   // over 500 ms adds 1.0 rad. It only grows and is wrapped once past 2π.
   equipment_dir += 0.001 * p->turn * (double)(now - equipment_lastick);
   equipment_lastick = now;
   if (equipment_dir > 2. * M_PI)
      equipment_dir = fmod(equipment_dir, 2. * M_PI);
   // 2.-3.
   const glTexture* tex = p->ship->gfx_space;
   gl_renderRect(x + (w - 133.) / 2., T - 133., 138., 138., &cBlack);
   double dw = 0., dh = 0., bx = 0., by = 0.;
   int sx = 0, sy = 0;
   if (tex != nullptr) {
      // The sprite sheet's sx×sy cells each cover step radians. Adding half a step rounds the
      // heading to the nearest cell: with 36 cells (step ≈ 0.1745), a heading of 0.1 gives
      // floor(1.07)=1. The modulo sends a heading of exactly 2π back to cell 0.
      int cells = std::max(1, (int)(tex->sx * tex->sy));
      double step = 2. * M_PI / cells;
      int k = ((int)std::floor((step / 2. + equipment_dir) / step)) % cells;
      sx = k % (int)tex->sx;
      sy = k / (int)tex->sx;
      double raise = 0.;
      // Cells wider than 128 are scaled into a 128 square. Smaller cells keep their size and are
      // raised by half the leftover height so they sit centred in the 128 frame.
      if (tex->cell_w > 128.)
         dw = dh = 128.;
      else {
         dw = tex->cell_w;
         dh = tex->cell_h;
         raise = (128. - tex->cell_h) / 2.;
      }
      bx = x + 5. + (w - 5. - dw) / 2.;
      by = T - 129. + raise;
      // The row is flipped when computing the texture coordinate, counting sy from the other end
      // of the sheet.
      gl_blitTexture(tex, bx, by, dw, dh, sx * tex->cell_w / tex->w, (tex->sy - 1. - sy) * tex->cell_h / tex->h,
                     tex->cell_rel_w, tex->cell_rel_h, &cWhite, 0.);
   }
   toolkit_drawOutline((int)(x + (w - 133.) / 2. + 1.), (int)(T - 132.), 135, 130, 1, &cGrey25, &cGrey10);
   // 4. The selected weapon's mount.
   if (tex != nullptr && eq_wgt.slot >= 0 && eq_wgt.slot < array_size(p->outfit_weapon)) {
      // The shown cell is stored on the pilot before its mount position is asked for. The result
      // is scaled by dw/cell_w to match the drawn size.
      p->tsx = sx;
      p->tsy = sy;
      vec2 v;
      pilot_getMount(p->ship, sx, sy, &p->outfit_weapon[eq_wgt.slot].sslot->mount, &v);
      double scale = (tex->cell_w > 0.) ? dw / tex->cell_w : 1.;
      glUseProgram(shaders.crosshairs.program);
      glUniform1f(shaders.crosshairs.paramf, 2.f);
      gl_renderShader(bx + dw / 2. + v.x * scale, by + dh / 2. + v.y * scale, 7., 7., 0., &shaders.crosshairs,
                      &cRadar_player, 1);
   }
   // 5. CPU.
   gl_printMidRaw(&gl_smallFont, 120, x + 10., T - 158., &cFontWhite, _("CPU Free"));
   // The CPU bar fills by cpu/cpu_max clamped to [0,1], and stays empty when cpu_max is not
   // positive. For example, 30 / 120 fills 30 of 120 px; the text shows the raw numbers.
   double cpu = (p->cpu_max > 0) ? std::clamp((double)p->cpu / p->cpu_max, 0., 1.) : 0.;
   gl_renderRect(x + 10., T - 190., 120., 24., &cBlack);
   gl_renderRect(x + 10., T - 190., 120. * cpu, 24., &cDarkOrange);
   char buf[128];
   snprintf(buf, sizeof(buf), "%d / %d", p->cpu, p->cpu_max);
   gl_printMidRaw(&gl_smallFont, 120, x + 10., T - 178. - gl_smallFont.h / 2., &cFontWhite, buf);
   // 6. Mass limit.
   gl_printMidRaw(&gl_smallFont, 120, x + 10., T - 218., &cFontWhite, _("Mass Limit Left"));
   double P = gl_smallFont.h;
   double B = T - 238. - P;
   double limit = p->stats.engine_limit;
   double mass = p->solid.mass;
   // The mass bar shows the unused share of the engine limit. Limit 400 with mass 300 fills 0.25
   // (30 px) and reads "100 / 400". Mass over the limit empties the bar while the text turns
   // negative.
   double left = (limit > 0.) ? std::clamp((limit - mass) / limit, 0., 1.) : 0.;
   gl_renderRect(x + 10., B - 2., 120., 24., &cBlack);
   gl_renderRect(x + 10., B - 2., 120. * left, 24., &cDarkCyan);
   snprintf(buf, sizeof(buf), "%.0f / %.0f", limit - mass, limit);
   gl_printMidRaw(&gl_smallFont, 120, x + 10., B + 10. - P / 2., &cFontWhite, buf);
   // 7.
   if (limit > 0. && mass > limit && p->speed_base > 0.) {
      snprintf(buf, sizeof(buf), _("!! %.0f%% Slower !!"), (1. - p->speed / p->speed_base) * 100.);
      gl_printMidRaw(&gl_smallFont, 120, x + 10., B - 20., &cFontRed, buf);
   }
}

/*
 * Auto-equip.
 */
static int eq_compatible(const PilotOutfitSlot* s, const Outfit* o) {
   const OutfitSlot& ss = s->sslot->slot;
   if (ss.type != o->slot.type)
      return 0;
   // An outfit with a spid needs a slot of that same spid. An outfit without one is refused by
   // exclusive special-typed slots.
   if (o->slot.spid != 0 ? o->slot.spid != ss.spid : (ss.exclusive && ss.spid != 0))
      return 0;
   // Size NA fits any size. Otherwise the slot's size value must be at least the outfit's.
   return o->slot.size == OUTFIT_SLOT_SIZE_NA || ss.size >= o->slot.size;
}

void equipment_rightClickOutfits(unsigned int wid, const char* str) {
   (void)str;
   Pilot* p = eq_wgt.selected;
   const Outfit* o = eq_wgt.outfit;
   if (p == nullptr || o == nullptr)
      return;
   // Auto-equip acts only on weapon, utility and structure outfits. The compatible slots are
   // collected in overall index order.
   if (o->slot.type != OUTFIT_SLOT_UTILITY && o->slot.type != OUTFIT_SLOT_WEAPON &&
       o->slot.type != OUTFIT_SLOT_STRUCTURE)
      return;
   int n = equipment_slotCount(p);
   std::vector<PilotOutfitSlot*> fit;
   for (int i = 0; i < n; i++) {
      PilotOutfitSlot* s = equipment_slotByIndex(p, i);
      if (eq_compatible(s, o))
         fit.push_back(s);
   }
   // A filled slot is emptied first by calling equipment_swapSlot with no chosen outfit. The
   // choice is then restored and the slot swapped again, which fits the outfit into the now empty
   // slot.
   auto empty_then_fit = [&](PilotOutfitSlot* s) {
      if (s->outfit != nullptr) {
         eq_wgt.outfit = nullptr;
         equipment_swapSlot(wid, p, s);
         eq_wgt.outfit = o;
      }
      equipment_swapSlot(wid, p, s);
   };
   // 1.
   if (fit.size() == 1) {
      empty_then_fit(fit[0]);
      return;
   }
   // 2.
   if (!o->limit.empty()) {
      // For an outfit with a limit, the compatible slots are searched from the last one backwards
      // for an outfit with the same limit, and that outfit is replaced.
      for (int i = (int)fit.size() - 1; i >= 0; i--)
         if (fit[i]->outfit != nullptr && fit[i]->outfit->limit == o->limit) {
            empty_then_fit(fit[i]);
            return;
         }
   }
   // 3.
   PilotOutfitSlot* best = nullptr;
   // Otherwise the smallest empty compatible slot is filled; on equal sizes the earliest wins,
   // because the comparison is strict. If no compatible slot is empty, nothing happens.
   for (PilotOutfitSlot* s : fit)
      if (s->outfit == nullptr && (best == nullptr || s->sslot->slot.size < best->sslot->slot.size))
         best = s;
   if (best != nullptr)
      equipment_swapSlot(wid, p, best);
}
