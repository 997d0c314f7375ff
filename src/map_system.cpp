// The system map "System Info": one known system opened from the star map, its
// star (cycling through the images of its background script) and known planets
// as icon rows, the text of the selected row, and for a planet the arrays of the
// outfits, ships and goods it offers with the details of the chosen item.
#include "map_system.hpp"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "array.hpp"
#include "background.hpp"
#include "colour.hpp"
#include "commodity.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "land_outfits.hpp"
#include "log.hpp"
#include "map.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "player.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "tk/widget/cust.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/text.hpp"
#include "tk/widget/button.hpp"
#include "toolkit.hpp"
#include "vlua.hpp"
#include "vtime.hpp"

StarSystem* cur_sys_sel = nullptr;
// cur_planet_sel counts rows: 0 is the system row and n is the n-th shown planet. bgImages is
// owned here and freed on close; index 0 is the main picture and 1.. are cycled in the star row,
// with starCnt the one shown.
int cur_planet_sel = 0;
glTexture** bgImages = nullptr;
int starCnt = 1;
// Holds either the selected item's details or, for the system row, the jump list. It is rebuilt by
// map_system_describe on each draw.
static char infobuf[4096];
// pitch is the row height in pixels, nameWidth the widest row label, and nshow the rows including
// the system row. All three are set by map_system_updateSelected.
static int pitch = 0, nameWidth = 0, nshow = 0;
static Planet* cur_planetObj_sel = nullptr;
// The planet the arrays were last built for (none: no arrays).
static Planet* arrays_planet = nullptr;
static const Outfit** cur_planet_sel_outfits = nullptr;
static const Ship** cur_planet_sel_ships = nullptr;
// Counts draws from 0 to 150 and drives the star cycling, the cross-fade and the bracket pulse.
static int frame = 0;

#define SYSMAP_WDWNAME "wdwSystemMap"
#define SYSMAP_TEXT_MAX 1000

int map_system_pitch(void) {
   return pitch;
}
int map_system_rows(void) {
   return nshow;
}
const Planet* map_system_selectedPlanet(void) {
   return cur_planetObj_sel;
}
const char* map_system_infobuf(void) {
   return infobuf;
}
int map_system_frame(void) {
   return frame;
}

// The label of a planet row, as on the star map.
static void map_system_planetLabel(char* buf, int size, const Planet* p) {
   snprintf(buf, size, "#%c%s%s#0", planet_getColourChar(p), planet_getSymbol(p), _(p->name.c_str()));
}

static int map_system_planetShown(const Planet* p) {
   // One visibility rule shared by the rows, the selection, the row drawing and the system
   // faction, so row numbers agree everywhere.
   return p->real && planet_isKnown(p);
}

// A licence the player holds.
static int map_system_hasLicence(const std::string& name) {
   for (int i = 0; i < array_size(player_licenses); i++)
      if (player_licenses[i] != nullptr && name == player_licenses[i])
         return 1;
   return 0;
}

static void map_system_licenceText(char* buf, int size, const std::string& lic) {
   // An empty licence reads "None", a held one plain, and a missing one in the "#X" colour with a
   // "* " prefix.
   if (lic.empty())
      snprintf(buf, size, "%s", _("None"));
   else if (map_system_hasLicence(lic))
      snprintf(buf, size, "%s", _(lic.c_str()));
   else
      snprintf(buf, size, "#X* %s#0", _(lic.c_str()));
}

static credits_t map_system_credits(void) {
   return (player.p != nullptr) ? player.p->credits : 0;
}

/*
 * Rows and arrays.
 */

void map_system_arrayLayout(int outfits, int ships, int goods, int winh, MapSysArrayPlace place[3]) {
   // Counts are reduced to 0/1 flags so only the presence of each array matters.
   outfits = (outfits != 0), ships = (ships != 0), goods = (goods != 0);
   int n = outfits + ships + goods;
   // K is the height shared out after a 5 px gap per array plus one, and 100 px more. For example,
   // winh=600 with all three arrays gives K=480: outfits 192, ships 120, goods 168.
   int K = winh - 5 * (1 + n) - 100;
   double f[3] = {0., 0., 0.}; // outfits, ships, goods
   if (n == 1) {
      f[0] = outfits, f[1] = ships, f[2] = goods;
   } else if (n == 3) {
      f[0] = 0.4, f[1] = 0.25, f[2] = 0.35;
   } else if (outfits && ships) {
      f[0] = 0.75, f[1] = 0.25;
   } else if (outfits && goods) {
      f[0] = 0.65, f[2] = 0.35;
   } else if (ships && goods) {
      f[1] = 0.65, f[2] = 0.35;
   }
   // From the bottom: ships, outfits, goods, 5 pixels apart.
   int y = 65;
   // Placement is stacked upward from y=65. With the example above, ships sit at 65, outfits at
   // 190 and goods at 387. Hidden arrays get height 0 and do not advance y.
   for (int idx : {1, 0, 2}) {
      place[idx].shown = (f[idx] > 0.);
      place[idx].h = place[idx].shown ? (int)(f[idx] * K) : 0;
      place[idx].y = y;
      if (place[idx].shown)
         y += place[idx].h + 5;
   }
}

static void map_system_freeLists(void) {
   array_free(cur_planet_sel_outfits);
   cur_planet_sel_outfits = nullptr;
   array_free(cur_planet_sel_ships);
   cur_planet_sel_ships = nullptr;
}

static void map_system_destroyArrays(unsigned int wid) {
   for (const char* n : {"mapSysOutfits", "mapSysShips", "mapSysTrade"})
      if (widget_exists(wid, n))
         window_destroyWidget(wid, n);
   map_system_freeLists();
}

static void map_system_buildArrays(unsigned int wid, Planet* p) {
   if (cur_planet_sel_outfits != nullptr && !widget_exists(wid, "mapSysOutfits"))
      ERR("cur_planet_sel_outfits == NULL");
   if (cur_planet_sel_ships != nullptr && !widget_exists(wid, "mapSysShips"))
      ERR("cur_planet_sel_ships == NULL");
   // The old widgets and lists always go first, so a null planet (the system row) simply clears
   // the arrays.
   map_system_destroyArrays(wid);
   if (p == nullptr)
      return;
   const Outfit** outfits =
      (const Outfit**)tech_addGroupItem(nullptr, TECH_TYPE_OUTFIT, p->tech);
   const Ship** ships = (const Ship**)tech_addGroupItem(nullptr, TECH_TYPE_SHIP, p->tech);
   if (array_size(outfits) > 1)
      qsort(outfits, array_size(outfits), sizeof(const Outfit*), outfit_compareTech);
   if (array_size(ships) > 1)
      qsort(ships, array_size(ships), sizeof(const Ship*), ship_compareTech);
   // Empty tech lists are freed so the stored pointers stay nullptr whenever their widget is
   // absent.
   int nout = array_size(outfits), nship = array_size(ships), ngoods = array_size(p->commodities);
   if (nout == 0) {
      array_free(outfits);
      outfits = nullptr;
   }
   if (nship == 0) {
      array_free(ships);
      ships = nullptr;
   }
   int w, h;
   window_dimWindow(wid, &w, &h);
   MapSysArrayPlace place[3];
   map_system_arrayLayout(nout, nship, ngoods, h, place);
   // N is half the width right of the rows and names, and the arrays fill the right half. For
   // example, w=800, nameWidth=140 and pitch=100 give N=250 and x=525.
   int N = (w - nameWidth - pitch - 60) / 2;
   int x = nameWidth + pitch + N + 35;

   if (nout > 0) {
      int cols = (N - 10) / 74, rows = (place[0].h - 10) / (gl_smallFont.h + 76);
      // Cells are assumed 74 px wide and a font height plus 76 px tall. If not every outfit fits
      // at once, 48 px icons replace 64 px ones.
      int size = (cols * rows < nout) ? 48 : 64;
      // The sorted list is kept because the update callback maps a cell index back to its outfit.
      // map_system_freeLists releases it.
      cur_planet_sel_outfits = outfits;
      int ncells = nout;
      ImageArrayCell* cells = outfits_imageArrayCells(outfits, &ncells);
      window_addImageArray(wid, x, place[0].y, N, place[0].h, "mapSysOutfits", size, size, cells, ncells,
                           map_system_array_update, nullptr, nullptr);
      toolkit_unsetSelection(wid, "mapSysOutfits");
   }
   if (nship > 0) {
      ImageArrayCell* cells = array_create_size<ImageArrayCell>(nship);
      for (int i = 0; i < nship; i++) {
         ImageArrayCell& c = array_grow(&cells);
         c.image = gl_dupTexture(ships[i]->gfx_store);
         c.caption = _(ships[i]->name.c_str());
         c.alt = ships[i]->stats_desc;
         c.bg = cBlack;
      }
      cur_planet_sel_ships = ships;
      window_addImageArray(wid, x, place[1].y, N, place[1].h, "mapSysShips", 48, 48, cells, nship,
                           map_system_array_update, nullptr, nullptr);
      toolkit_unsetSelection(wid, "mapSysShips");
   }
   if (ngoods > 0) {
      ImageArrayCell* cells = array_create_size<ImageArrayCell>(ngoods);
      for (int i = 0; i < ngoods; i++) {
         ImageArrayCell& c = array_grow(&cells);
         c.image = gl_dupTexture(p->commodities[i]->gfx_store);
         c.caption = _(p->commodities[i]->name.c_str());
         c.bg = cBlack;
      }
      window_addImageArray(wid, x, place[2].y, N, place[2].h, "mapSysTrade", 48, 48, cells, ngoods,
                           map_system_array_update, nullptr, nullptr);
      toolkit_unsetSelection(wid, "mapSysTrade");
   }
}

void map_system_updateSelected(unsigned int wid) {
   StarSystem* sys = cur_sys_sel;
   if (sys == nullptr)
      return;
   Planet* last = nullptr;
   Planet* sel = nullptr;
   nameWidth = 0;
   nshow = 1;
   char buf[256];
   // Shown planets are numbered from row 1 in array order, the same order map_system_render draws
   // them. sel picks the planet whose row matches cur_planet_sel.
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* p = sys->planets[i];
      if (!map_system_planetShown(p))
         continue;
      map_system_planetLabel(buf, sizeof(buf), p);
      nameWidth = std::max(nameWidth, gl_printWidthRaw(&gl_smallFont, buf));
      if (nshow == cur_planet_sel)
         sel = p;
      last = p;
      nshow++;
   }
   nameWidth = std::max(nameWidth, gl_printWidthRaw(&gl_smallFont, _(sys->name.c_str())));
   int w, h;
   window_dimWindow(wid, &w, &h);
   // nshow is at least 1, so the division is defined. For example, an 800×600 window with three
   // planets gives min(160, 125)=125 px.
   pitch = std::min(w / 5, (h - 100) / nshow);
   // A selection past the end, e.g. DOWN on the last row, falls back to the last row. With no
   // planets it falls back to the system row.
   if (cur_planet_sel >= nshow) {
      cur_planet_sel = nshow - 1;
      sel = (cur_planet_sel > 0) ? last : nullptr;
   }
   if (cur_planet_sel <= 0) {
      cur_planet_sel = 0;
      sel = nullptr;
      infobuf[0] = '\0';
   }
   cur_planetObj_sel = sel;
   // Arrays and details are rebuilt only when the selected planet changes, so re-selecting the
   // same row keeps the chosen item's text.
   if (sel == arrays_planet)
      return;
   infobuf[0] = '\0';
   arrays_planet = sel;
   map_system_buildArrays(wid, sel);
}

/*
 * Item details.
 */

static void map_system_outfitText(const Outfit* o) {
   char price[ECON_CRED_STRLEN], lic[256];
   // The price is formatted with the player's credits passed along, or 0 when there is no player
   // ship.
   price2str(price, o->price, map_system_credits(), 2);
   map_system_licenceText(lic, sizeof(lic), o->license);
   snprintf(infobuf, sizeof(infobuf), _("%s\n\n#nOwned:#0 %d\n#nPrice:#0 %s\n#nLicense:#0 %s"),
            _(o->name.c_str()), player_outfitOwned(o), price, lic);
}

static void map_system_shipText(const Ship* s) {
   char price[ECON_CRED_STRLEN], lic[256];
   price2str(price, ship_buyPrice(s), map_system_credits(), 2);
   map_system_licenceText(lic, sizeof(lic), s->license);
   int l = snprintf(infobuf, sizeof(infobuf), _("%s (%s)\n\n#nFabricator:#0 %s\n#nPrice:#0 %s\n#nLicense:#0 %s"),
                    _(s->name.c_str()), _(s->class_.c_str()), _(s->fabricator.c_str()), price, lic);
   // snprintf returns the full length even when truncated, so l can pass the buffer size. Once it
   // does, later additions are dropped.
   auto add = [&l](const char* fmt, auto... v) {
      if (l < 0 || l >= (int)sizeof(infobuf))
         return;
      l += snprintf(&infobuf[l], sizeof(infobuf) - l, fmt, v...);
   };
   if (s->cpu != 0.)
      add(_("\n#nCPU:#0 %.0f TFLOPS"), s->cpu);
   add(_("\n#nMass:#0 %.0f kt"), s->mass);
   if (s->thrust != 0.)
      add(_("\n#nAcceleration:#0 %G mAU/s²"), s->thrust);
   if (s->speed != 0.)
      add(_("\n#nSpeed:#0 %G mAU/s"), s->speed);
   // The turn rate is converted from radians to degrees per second.
   if (s->turn != 0.)
      add(_("\n#nTurn:#0 %.0f deg/s"), s->turn * 57.29577951308232);
   add(_("\n#nTime Constant:#0 %.0f%%"), s->time_mod * 100.);
   if (s->absorb != 0.)
      add(_("\n#nAbsorption:#0 %.0f%%"), s->absorb * 100.);
   if (s->shield != 0. || s->shield_regen != 0.)
      add(_("\n#nShield:#0 %G GJ (%G GW)"), s->shield, s->shield_regen);
   if (s->armour != 0. || s->armour_regen != 0.)
      add(_("\n#nArmor:#0 %G GJ (%G GW)"), s->armour, s->armour_regen);
   if (s->energy != 0. || s->energy_regen != 0.)
      add(_("\n#nEnergy:#0 %G GJ (%G GW)"), s->energy, s->energy_regen);
   if (s->cargo != 0.)
      add(_("\n#nCargo Space:#0 %.0f kt"), s->cargo);
   if (s->fuel != 0.)
      add(_("\n#nFuel:#0 %.0f kL"), s->fuel);
   add(_("\n#nFuel Use:#0 %.0f kL"), s->fuel_consumption);
   add(_("\n#nRadar Range:#0 %.0f mAU"), s->rdr_range);
   add(_("\n#nJump Detect Range:#0 %.0f mAU"), s->rdr_jump_range);
}

static void map_system_goodText(const Commodity* c, const Planet* p) {
   // The purchase price is shown only while the player holds some of the good.
   const long long owned = (player.p != nullptr) ? pilot_cargoOwned(player.p, c) : 0;
   int l = snprintf(infobuf, sizeof(infobuf), "%s\n\n", _(c->name.c_str()));
   l += snprintf(&infobuf[l], sizeof(infobuf) - l, _("#nYou have:#0 %lld kt\n"), owned);
   if (owned > 0) {
      char paid[ECON_CRED_STRLEN];
      credits2str(paid, c->purchase_price, -1);
      l += snprintf(&infobuf[l], sizeof(infobuf) - l, _("#nPurchased for:#0 %s/kt\n"), paid);
   }
   int64_t now = economy_getPriceAtTime(c, p, velk_time);
   int64_t mean_here = 0, mean_all = 0;
   double std_here = 0., std_all = 0.;
   economy_getAveragePlanetPrice(c, p, &mean_here, &std_here);
   economy_getAveragePrice(c, &mean_all, &std_all);
   char b_now[64], b_here[64], b_all[64], s_here[64], s_all[64];
   snprintf(b_now, sizeof(b_now), "%.*f ¢", 0, (double)now);
   snprintf(b_here, sizeof(b_here), "%.*f ¢", 0, (double)mean_here);
   snprintf(b_all, sizeof(b_all), "%.*f ¢", 0, (double)mean_all);
   snprintf(s_here, sizeof(s_here), "%.1f ¢/kt", std_here);
   snprintf(s_all, sizeof(s_all), "%.1f ¢/kt", std_all);
   // This guard stops the final append once earlier lines filled the buffer.
   if (l >= 0 && l < (int)sizeof(infobuf))
      snprintf(&infobuf[l], sizeof(infobuf) - l,
               _("#nCurrent price here:#0 %s/kt\n#nAverage price seen here:#0 %s/kt ± %s\n"
                 "#nAverage price seen everywhere:#0 %s/kt ± %s\n"),
               b_now, b_here, s_here, b_all, s_all);
}

void map_system_array_update(unsigned int wid, const char* str) {
   // Cleared first so a stale or out-of-range selection leaves no text, and the widget's name
   // picks which list the index refers to.
   infobuf[0] = '\0';
   if (str == nullptr || cur_planetObj_sel == nullptr) {
      if (str == nullptr)
         WARN(_("Unexpected call to map_system_array_update"));
      return;
   }
   int i = toolkit_getImageArrayPos(wid, str);
   if (strcmp(str, "mapSysOutfits") == 0) {
      if (i >= 0 && i < array_size(cur_planet_sel_outfits))
         map_system_outfitText(cur_planet_sel_outfits[i]);
   } else if (strcmp(str, "mapSysShips") == 0) {
      if (i >= 0 && i < array_size(cur_planet_sel_ships))
         map_system_shipText(cur_planet_sel_ships[i]);
   } else if (strcmp(str, "mapSysTrade") == 0) {
      if (i >= 0 && i < array_size(cur_planetObj_sel->commodities))
         map_system_goodText(cur_planetObj_sel->commodities[i], cur_planetObj_sel);
   } else
      WARN(_("Unexpected call to map_system_array_update"));
}

/*
 * Texts.
 */

static void map_system_planetText(char* buf, int size, const Planet* p) {
   int l = snprintf(buf, size, _("#%c%s%s#0\nPlanetary class: %s\n"), planet_getColourChar(p),
                    planet_getSymbol(p), _(p->name.c_str()), _(p->class_name.c_str()));
   auto add = [&](const char* fmt, const char* s) {
      if (l >= 0 && l < size)
         l += snprintf(&buf[l], size - l, fmt, s);
   };
   if (p->faction != 0 && faction_isFaction(p->faction))
      add(_("Faction: %s\n"), faction_shortname(p->faction));
   else
      add("%s", _("Faction: None\n"));
   add("%s", _("\nServices:\n"));
   int any = 0;
   static const char* names[] = {N_("Inhabited"), N_("Land"),     N_("Refuel"),   N_("Bar"),         N_("Missions"),
                                 N_("Commodity"), N_("Outfits"), N_("Shipyard"), N_("Black Market")};
   // Service bits 0–8 map in order to the names above, and bits beyond 8 are ignored.
   for (int b = 0; b < 9; b++)
      if (p->services & (1u << b)) {
         add("%s\n", _(names[b]));
         any = 1;
      }
   if (!any)
      add("%s", _("None\n"));
}

static void map_system_systemText(char* buf, int size, const StarSystem* sys) {
   int l = 0;
   auto add = [&](const char* fmt, auto... v) {
      if (l >= 0 && l < size)
         l += snprintf(&buf[l], size - l, fmt, v...);
   };
   add(_("System: %s\n"), _(sys->name.c_str()));
   // The star count is the background images minus the main picture at index 0, floored at 0.
   add(_("%d-star system\n"), std::max(0, array_size(bgImages) - 1));
   if (sys->nebula_density > 0.) {
      if (sys->nebula_volatility > 0.)
         add(_("Nebula: %G GW volatility\n"), sys->nebula_volatility);
      else
         add("%s", _("Nebula: Stable\n"));
   }
   if (sys->rdr_range_mod != 1.)
      add(_("Radar Range: %+G%%\n"), (sys->rdr_range_mod - 1.) * 100.);
   if (array_size(sys->asteroid_fields) > 0) {
      // The density uses the total asteroid count over the largest single field's area. For
      // example, 100+50 asteroids with a largest area of 1e6 give 150×0.5 = 75.
      double count = 0., area = 0.;
      for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
         count += sys->asteroid_fields[i].count;
         area = std::max(area, sys->asteroid_fields[i].area);
      }
      // A field of no area has no density to speak of.
      add(_("Asteroid field density: %.2g\n"), (area > 0.) ? count * 500000. / area : 0.);
   }
   // Shown planets with a faction decide this: one faction gives its name and standing, two
   // different ones give "Multiple".
   int f = 0, multiple = 0;
   for (int i = 0; i < array_size(sys->planets); i++) {
      const Planet* p = sys->planets[i];
      if (!map_system_planetShown(p) || p->faction == 0)
         continue;
      if (f == 0)
         f = p->faction;
      else if (f != p->faction) {
         multiple = 1;
         break;
      }
   }
   if (multiple)
      add("%s", _("Faction: Multiple\n"));
   else if (f != 0 && faction_isFaction(f))
      add(_("Faction: %s\nStanding: %s\n"), faction_longname(f), faction_getStandingText(f));
   else
      add("%s", _("Faction: N/A\n"));
   double unknown = 0.;
   int any = 0;
   // Presence from unknown or invalid factions is summed into one "Unknown" line, and zero or
   // negative values are skipped.
   for (int i = 0; i < array_size(sys->presences); i++) {
      const SystemPresence& sp = sys->presences[i];
      if (sp.value <= 0.)
         continue;
      any = 1;
      if (faction_isFaction(sp.faction) && faction_isKnown(sp.faction))
         add("#%c%s%s:#0 %.0f\n", faction_getColourChar(sp.faction), faction_getSymbol(sp.faction),
             faction_shortname(sp.faction), sp.value);
      else
         unknown += sp.value;
   }
   if (unknown != 0.)
      add(_("#0Unknown: #I%.0f\n"), unknown);
   if (!any)
      add("%s", _("Presence: N/A\n"));
}

// The jump destinations listed under the system's text.
static void map_system_jumpText(const StarSystem* sys) {
   // This writes into infobuf, not the caller's buffer; the header line is dropped again when no
   // jump qualifies.
   int l = snprintf(infobuf, sizeof(infobuf), "%s", _("   Jump points to:\n"));
   int n = 0;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* jp = &sys->jumps[i];
      if (!jp_isFlag(jp, JP_KNOWN) || jp_isFlag(jp, JP_EXITONLY))
         continue;
      n++;
      if (l < 0 || l >= (int)sizeof(infobuf))
         break;
      if (jp->target != nullptr && sys_isKnown(jp->target))
         l += snprintf(&infobuf[l], sizeof(infobuf) - l, "     %s\n", _(jp->target->name.c_str()));
      else
         l += snprintf(&infobuf[l], sizeof(infobuf) - l, "%s", _("     Unknown system\n"));
   }
   // No listed jump clears the header too, so the jump section disappears entirely.
   if (n == 0)
      infobuf[0] = '\0';
}

void map_system_describe(char* buf, int size) {
   if (size <= 0)
      return;
   buf[0] = '\0';
   // The caller's size is capped at the render buffer's size, so text never exceeds
   // SYSMAP_TEXT_MAX characters.
   size = std::min(size, SYSMAP_TEXT_MAX + 1);
   if (cur_sys_sel == nullptr)
      return;
   // For a planet, infobuf is left alone and keeps the chosen item's details.
   if (cur_planetObj_sel != nullptr) {
      map_system_planetText(buf, size, cur_planetObj_sel);
      return;
   }
   map_system_systemText(buf, size, cur_sys_sel);
   // The system row rewrites infobuf with the jump list on every call.
   map_system_jumpText(cur_sys_sel);
}

/*
 * Drawing.
 */

// Draws a texture fitted into a w × h box keeping its proportions, centred.
static void map_system_fit(const glTexture* t, double x, double y, double w, double h, const glColour* c) {
   if (t == nullptr || t->cell_w <= 0. || t->cell_h <= 0.)
      return;
   // The scale is the smaller of the two ratios. For example, a 200×100 texture in a 50×50 box
   // gets s=0.25 and is drawn 50×25, offset 12.5 px vertically.
   double s = std::min(w / t->cell_w, h / t->cell_h);
   double dw = t->cell_w * s, dh = t->cell_h * s;
   gl_blitTexture(t, x + (w - dw) / 2., y + (h - dh) / 2., dw, dh, 0., 0., t->cell_rel_w, t->cell_rel_h, c, 0.);
}

void map_system_render(double x, double y, double w, double h, void* data) {
   (void)data;
   StarSystem* sys = cur_sys_sel;
   int nimg = array_size(bgImages);
   // The star image advances every 151 draws. It wraps to 1 so the main picture at index 0 is
   // skipped, or to 0 when there are fewer than two images.
   if (++frame > 150) {
      frame = 0;
      starCnt++;
      if (starCnt >= nimg)
         starCnt = (nimg < 2) ? 0 : 1;
   }
   gl_renderRect(x, y, w, h, &cBlack);
   if (sys == nullptr || pitch <= 0)
      return;
   char buf[SYSMAP_TEXT_MAX + 1];
   // Planet rows.
   int row = 1;
   for (int i = 0; i < array_size(sys->planets); i++) {
      const Planet* p = sys->planets[i];
      if (!map_system_planetShown(p))
         continue;
      // Row r's top is y+h−r·pitch, with the system row at the very top.
      double ry = y + h - (row + 1) * pitch;
      if (p->space_image == nullptr)
         WARN(_("No gfx for %s..."), p->name.c_str());
      else
         map_system_fit(p->space_image, x + 2, ry, pitch, pitch, &cWhite);
      map_system_planetLabel(buf, sizeof(buf), p);
      gl_printRaw(&gl_smallFont, x + pitch + 5, ry + (pitch - gl_smallFont.h) / 2., &cFontWhite, -1., buf);
      row++;
   }
   // The star row.
   double sy = y + h - pitch;
   if (nimg > 0 && starCnt < nimg) {
      glColour c = cWhite;
      // In the last 30 frames the next star cross-fades in. The current alpha falls from cos 0 = 1
      // to cos(29π/60) as the next rises by the same amount; this only happens with at least two
      // stars besides the main picture.
      if (nimg > 2 && frame > 120) {
         double a = cos((frame - 121) * M_PI / 60.);
         c.a = a;
         glColour cn = cWhite;
         cn.a = 1. - a;
         int next = (starCnt + 1 < nimg) ? starCnt + 1 : 1;
         map_system_fit(bgImages[next], x + 2, sy, pitch, pitch, &cn);
      }
      map_system_fit(bgImages[starCnt], x + 2, sy, pitch, pitch, &c);
   }
   gl_printRaw(&gl_smallFont, x + pitch + 5, sy + (pitch - gl_smallFont.h) / 2., &cFontWhite, -1.,
               _(sys->name.c_str()));
   // The main picture beside the system row.
   if (cur_planet_sel == 0 && nimg > 0)
      map_system_fit(bgImages[0], x + pitch + nameWidth + 10, y + 50, w - 50 - pitch - nameWidth, h - 110,
                     &cWhite);
   // Selection brackets, pulsing green.
   glColour g = {0., (float)(0.6 + 0.4 * sin(frame * 2. * M_PI / 150.)), 0., 1.};
   // The green brackets mark the selected row's corners and pulse between 0.2 and 1.0 green over
   // 150 frames.
   double top = y + h - cur_planet_sel * pitch, bot = top - pitch;
   double l = x + 1, r = x + pitch + 3;
   gl_renderRect(l, top - 15, 3, 15, &g);
   gl_renderRect(l, top - 3, 15, 3, &g);
   gl_renderRect(r - 3, top - 15, 3, 15, &g);
   gl_renderRect(r - 15, top - 3, 15, 3, &g);
   gl_renderRect(l, bot, 3, 15, &g);
   gl_renderRect(l, bot, 15, 3, &g);
   gl_renderRect(r - 3, bot, 3, 15, &g);
   gl_renderRect(r - 15, bot, 15, 3, &g);
   // The text column.
   map_system_describe(buf, sizeof(buf));
   // The text column is half the width beyond the rows and names, and nothing is printed when that
   // comes out at zero or less.
   int tw = (int)(w - 60 - nameWidth - pitch) / 2;
   double tx = x + 10 + pitch + nameWidth;
   if (tw > 0) {
      gl_printTextRaw(&gl_smallFont, tw, (int)h - 20, tx, y + 10, 0, &cFontWhite, buf);
      if (infobuf[0] != '\0') {
         int lh = (int)(1.5 * gl_smallFont.h);
         int th = gl_printHeightRaw(&gl_smallFont, tw, infobuf);
         // The info text gets its measured height and 1.5× line spacing.
         gl_printTextRaw(&gl_smallFont, tw, th, tx, y + 10, lh, &cFontWhite, infobuf);
      }
   }
}

/*
 * Input.
 */

int map_system_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx,
                     double ry, void* data) {
   (void)rx, (void)ry, (void)data;
   if (event->type != SDL_MOUSEBUTTONDOWN)
      return 0;
   // Only presses inside the image column of the rows count; clicks on a label's text to its right
   // are ignored.
   if (mx < 0. || mx >= pitch || my <= 0. || my >= h || mx > w || pitch <= 0)
      return 0;
   // my grows upward, so h−my counts rows from the top. For example, h=500, pitch=100 and my=420
   // give row 0; my=250 gives row 2. Rows past the last are clamped by map_system_updateSelected.
   int row = (int)((h - my) / pitch);
   if (row != cur_planet_sel) {
      cur_planet_sel = row;
      map_system_updateSelected(wid);
   }
   // The click is consumed even when it lands on the already selected row.
   return 1;
}

int map_system_keyHandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   switch (key) {
      case SDLK_m:
         map_system_close();
         return 1;
      case SDLK_UP:
         // UP stops at the system row. DOWN is left unbounded here and clamped by
         // map_system_updateSelected.
         cur_planet_sel = std::max(cur_planet_sel - 1, 0);
         map_system_updateSelected(wid);
         return 1;
      case SDLK_DOWN:
         cur_planet_sel++;
         map_system_updateSelected(wid);
         return 1;
      default:
         return 0;
   }
}

/*
 * Opening and closing.
 */

void map_system_window_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   map_system_close();
}

void map_system_close(void) {
   // The planet images loaded for another system are given back.
   if (cur_sys_sel != nullptr && cur_sys_sel != cur_system) {
      // The current system's planet images are still used in flight, so only another system's
      // images, loaded by space_gfxLoad on open, are freed.
      for (int i = 0; i < array_size(cur_sys_sel->planets); i++) {
         Planet* p = cur_sys_sel->planets[i];
         gl_freeTexture(p->space_image);
         p->space_image = nullptr;
      }
   }
   // All selection state is cleared before the window goes, so a reopen starts from the system row
   // with no arrays.
   cur_sys_sel = nullptr;
   cur_planetObj_sel = nullptr;
   arrays_planet = nullptr;
   for (int i = 0; i < array_size(bgImages); i++)
      gl_freeTexture(bgImages[i]);
   array_free(bgImages);
   bgImages = nullptr;
   map_system_freeLists();
   // The script objects of the shown system's background still hold their
   // images; collecting them now gives those back at once, not at some later
   // collection.
   if (velkL != nullptr)
      lua_gc(velkL, LUA_GCCOLLECT, 0);
   // Closing with no window open is harmless: the state is still reset.
   unsigned int wid = window_get(SYSMAP_WDWNAME);
   if (wid != 0)
      window_destroy(wid);
}

void map_system_exit(void) {
   map_system_close();
}

// The shown system's background images, by running its background script
// for a moment as if it were the current system.
static void map_system_loadBackground(StarSystem* sys) {
   // The background script reads cur_system, so it is pointed at the shown system while its
   // textures are taken. The real system's background is then loaded back.
   StarSystem* real = cur_system;
   cur_system = sys;
   background_clear();
   background_load(sys->background.empty() ? nullptr : sys->background.c_str());
   bgImages = background_getTextures();
   background_clear();
   cur_system = real;
   if (real != nullptr)
      background_load(real->background.empty() ? nullptr : real->background.c_str());
   // With at most one image there is nothing to cycle, so the star row shows index 0.
   if (array_size(bgImages) <= 1)
      starCnt = 0;
}

void map_system_open(StarSystem* sys, int w, int h) {
   // Every piece of shared state is reset before the window is built, since it survives from any
   // earlier opening.
   infobuf[0] = '\0';
   cur_planetObj_sel = nullptr;
   arrays_planet = nullptr;
   pitch = nameWidth = nshow = 0;
   frame = 0;
   starCnt = 1;
   cur_sys_sel = sys;
   cur_planet_sel = 0;
   unsigned int wid = window_create(SYSMAP_WDWNAME, _("System Info"), -1, -1, w, h);
   window_onClose(wid, map_system_window_close);
   window_handleKeys(wid, map_system_keyHandler);
   window_addText(wid, 40, -10, 160, 20, 1, "txtSysname", &gl_defFont, &cFontWhite, _(sys->name.c_str()));
   window_addButton(wid, -20, 20, 200, 30, "btnClose", _("Close"), map_system_window_close);
   // Planet images for another system are loaded here and released in map_system_close.
   if (sys != cur_system)
      space_gfxLoad(sys);
   map_system_loadBackground(sys);
   window_addCust(wid, 20, 60, w - 40, h - 100, "cstMapSys", 1, map_system_render, map_system_mouse, nullptr);
   window_custSetClipping(wid, "cstMapSys", 1);
   // Runs last because it needs the window's size for pitch and builds the first arrays.
   map_system_updateSelected(wid);
}
