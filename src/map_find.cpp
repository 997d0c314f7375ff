// The find dialogue: systems, planets, outfits and ships found in what the
// player knows, with routes counted from the current system; a chosen result
// is selected and centred on the star map.
#include "map_find.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "map.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"

// Searches what the player knows and lets them pick a place to centre the star map on.
// map_inputFind collects the known real planets that have a tech group, with their groups in a
// parallel array, and opens the dialogue. map_findSearch then runs exactly one search kind: the
// first flag set, in the order systems, planets, outfits, ships. Each search fills a MapFind array
// through map_findAccumulateResult; map_findDisplayResult sorts that array and keeps it in
// map_found_cur for the result list, and map_findDisplayMark selects the chosen entry's system.
// map_findClose frees the collected planets, groups and results, and the paths that end the
// dialogue call it; outfit searches also fill map_foundOutfitNames while their choice panel is
// open, so the detail callbacks can look each entry up.
int map_find_systems = 1, map_find_planets = 0, map_find_outfits = 0, map_find_ships = 0;

static Planet** map_known_planets = nullptr;            // known planets with a tech group
static const TechGroup** map_known_techs = nullptr;     // their groups, in step
static MapFind* map_found_cur = nullptr;                // the last results, sorted
static int map_found_ncur = 0;
static const char** map_foundOutfitNames = nullptr;     // the outfit choice list while it is open

#define FIND_WDWNAME "wdwFind"
#define RESULT_WDWNAME "wswFindResult"

// Hands out the kept results, sorted as shown in the result list; the pointer stays valid until
// the next search or map_findClose frees them.
const MapFind* map_findResults(int* n) {
   *n = map_found_ncur;
   return map_found_cur;
}

// With no results kept, this deletes a null pointer, which does nothing, so it may be called at
// any time.
static void map_findFreeResults(void) {
   delete[] map_found_cur;
   map_found_cur = nullptr;
   map_found_ncur = 0;
}

void map_findClose(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   map_findFreeResults();
   array_free(map_known_techs);
   map_known_techs = nullptr;
   array_free(map_known_planets);
   map_known_planets = nullptr;
}

void map_find_check_update(unsigned int wid, const char* str) {
   (void)str;
   // A flag flips when its box reads as checked (state above 0); afterwards all four boxes are
   // rewritten from the flags, so the boxes always end up showing the flags.
   map_find_systems ^= (window_checkboxState(wid, "chkSystem") > 0);
   map_find_planets ^= (window_checkboxState(wid, "chkPlanet") > 0);
   map_find_outfits ^= (window_checkboxState(wid, "chkOutfit") > 0);
   map_find_ships ^= (window_checkboxState(wid, "chkShip") > 0);
   window_checkboxSet(wid, "chkSystem", map_find_systems);
   window_checkboxSet(wid, "chkPlanet", map_find_planets);
   window_checkboxSet(wid, "chkOutfit", map_find_outfits);
   window_checkboxSet(wid, "chkShip", map_find_ships);
}

void map_inputFind(unsigned int parent, const char* str) {
   (void)str;
   // The lists are rebuilt on every opening and the previous ones are freed first, so the search
   // always sees current knowledge.
   array_free(map_known_planets);
   array_free(map_known_techs);
   map_known_planets = array_create<Planet*>();
   map_known_techs = array_create<const TechGroup*>();
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      if (!sys_isKnown(sys))
         continue;
      for (int j = 0; j < array_size(sys->planets); j++) {
         Planet* p = sys->planets[j];
         // Only real, known planets with a tech group count, and only inside known systems; entry
         // i of both arrays always belongs to the same planet, which map_findSellers relies on.
         if (p->real && planet_isKnown(p) && p->tech != nullptr) {
            array_push_back(&map_known_planets, p);
            array_push_back(&map_known_techs, (const TechGroup*)p->tech);
         }
      }
   }
   unsigned int wid = window_create(FIND_WDWNAME, _("Find..."), -1, -1, 400, 220);
   window_setParent(wid, parent);
   // Accepting runs the search and cancelling goes through map_findClose, so closing the dialogue
   // either way frees the collected lists.
   window_setAccept(wid, map_findSearch);
   window_setCancel(wid, map_findClose);
   window_addText(wid, 20, -40, 350, gl_defFont.h + 4, 0, "txtDescription", &gl_defFont, &cFontWhite,
                  _("Enter keyword to search for:"));
   window_addInput(wid, 30, -70, 340, 20, "inpSearch", 32, 1, &gl_smallFont);
   window_addButton(wid, -30, 70, 120, 30, "btnSearch", _("Find"), map_findSearch);
   window_addButton(wid, -30, 20, 120, 30, "btnClose", _("Close"), map_findClose);
   window_addCheckbox(wid, 40, -110, 160, 20, "chkSystem", _("Systems"), map_find_check_update, map_find_systems);
   window_addCheckbox(wid, 40, -130, 160, 20, "chkPlanet", _("Planets"), map_find_check_update, map_find_planets);
   window_addCheckbox(wid, 40, -150, 160, 20, "chkOutfit", _("Outfits"), map_find_check_update, map_find_outfits);
   window_addCheckbox(wid, 40, -170, 160, 20, "chkShip", _("Ships"), map_find_check_update, map_find_ships);
   window_setFocus(wid, "inpSearch");
}

// The jump point of `sys` that leads to `target`, or none.
static const JumpPoint* map_findJump(const StarSystem* sys, const StarSystem* target) {
   // Returns the first jump that matches; a null result means the two systems are not linked from
   // this side.
   for (int i = 0; i < array_size(sys->jumps); i++)
      if (sys->jumps[i].target == target)
         return &sys->jumps[i];
   return nullptr;
}

static double map_dist(const vec2& a, const vec2& b) {
   return hypot(a.x - b.x, a.y - b.y);
}

// The distance flown along a route: to the first jump, across each system
// from the jump arrived by to the jump left by, and to the planet at the end.
static double map_findDistance(const vec2& ship, StarSystem** path, int jumps, const Planet* pnt) {
   // Traced for the route A→B→C ending at a planet in C: ship to A's jump toward B, plus B's jump
   // toward A to B's jump toward C, plus C's jump toward B to the planet. Arrival is taken to be
   // at the target's jump back to the previous system.
   double d = 0.;
   const JumpPoint* jp = map_findJump(cur_system, path[0]);
   if (jp == nullptr)
      WARN(_("Jump to first system not found!"));
   else
      d += map_dist(ship, jp->pos);
   // Only the middle systems are crossed here; path[jumps-1] is the end and is handled below. A
   // missing jump adds nothing.
   for (int i = 0; i < jumps - 1; i++) {
      const StarSystem* prev = (i == 0) ? cur_system : path[i - 1];
      const JumpPoint* in = map_findJump(path[i], prev);
      const JumpPoint* out = map_findJump(path[i], path[i + 1]);
      if (in != nullptr && out != nullptr)
         d += map_dist(in->pos, out->pos);
   }
   if (pnt != nullptr) {
      // With one jump the arrival comes from the current system itself; otherwise it comes from
      // the system before the end.
      const StarSystem* prev = (jumps >= 2) ? path[jumps - 2] : cur_system;
      const JumpPoint* in = map_findJump(path[jumps - 1], prev);
      if (in != nullptr)
         d += map_dist(in->pos, pnt->pos);
   }
   return d;
}

void map_findAccumulateResult(MapFind* found, int n, StarSystem* sys, Planet* pnt) {
   MapFind* f = &found[n];
   f->pnt = pnt;
   f->sys = sys;
   char route[256];
   const Pilot* pp = player.p;
   // Without a player pilot, distances are measured from the origin.
   vec2 ship = (pp != nullptr) ? pp->solid.pos : vec2{};
   if (sys == cur_system) {
      f->jumps = 0;
      f->distance = (pnt != nullptr) ? map_dist(ship, pnt->pos) : 0.;
   } else {
      // The route honours what the player knows (ignore_known 0) but may use hidden jumps
      // (show_hidden 1); with no current system there is no route.
      StarSystem** path = (cur_system != nullptr)
                             ? map_getJumpPath(cur_system->name.c_str(), sys->name.c_str(), 0, 1, nullptr)
                             : nullptr;
      int jumps = array_size(path);
      if (jumps == 0) {
         // No route found: 10000 jumps and 1e6 distance, so these entries sort after every
         // reachable one.
         f->jumps = 10000;
         f->distance = 1e6;
         snprintf(route, sizeof(route), "%s", _("unknown route"));
      } else {
         f->jumps = jumps;
         f->distance = map_findDistance(ship, path, jumps, pnt);
      }
      array_free(path);
   }
   // Example: 2 jumps over 12400 units reads "2 jumps, 12k distance"; the current system gives "0
   // jumps" with the distance to the planet.
   if (f->jumps != 10000)
      snprintf(route, sizeof(route), n_("%d jump, %.0fk distance", "%d jumps, %.0fk distance", f->jumps), f->jumps,
               f->distance / 1000.);
   if (pnt == nullptr)
      snprintf(f->display, sizeof(f->display), _("%s (%s)"), _(sys->name.c_str()), route);
   else {
      // Inhabited planets have their landing state refreshed first, before their colour character
      // and symbol are read.
      if (planet_hasService(pnt, PLANET_SERVICE_INHABITED) && player.p != nullptr)
         planet_updateLand(pnt);
      snprintf(f->display, sizeof(f->display), _("#%c%s%s (%s, %s)"), planet_getColourChar(pnt),
               planet_getSymbol(pnt), _(pnt->name.c_str()), _(sys->name.c_str()), route);
   }
}

int map_sortCompare(const void* p1, const void* p2) {
   const MapFind* f1 = static_cast<const MapFind*>(p1);
   const MapFind* f2 = static_cast<const MapFind*>(p2);
   if (f1->jumps != f2->jumps)
      return (f1->jumps < f2->jumps) ? -1 : 1;
   if (f1->distance != f2->distance)
      return (f1->distance < f2->distance) ? -1 : 1;
   // Ties on jumps and distance fall back to the system name, compared case-insensitively.
   return strcasecmp(f1->sys->name.c_str(), f2->sys->name.c_str());
}

// Selects a system on the map and centres the view on it.
static void map_findShow(StarSystem* sys) {
   map_select(sys, 0);
   // The view centre is kept in galaxy coordinates times the zoom, so the position is scaled to
   // centre the system.
   map_xpos = sys->pos.x * map_zoom;
   map_ypos = sys->pos.y * map_zoom;
}

void map_findDisplayMark(unsigned int wid, const char* str) {
   (void)str;
   int pos = toolkit_getListPos(wid, "lstResult");
   if (pos < 0 || pos >= map_found_ncur)
      return;
   // The system is read before map_findClose on the find window frees map_found_cur, and the
   // parent is fetched before this window is destroyed.
   StarSystem* sys = map_found_cur[pos].sys;
   unsigned int parent = window_getParent(wid);
   map_findShow(sys);
   window_destroy(wid);
   if (parent != 0)
      map_findClose(parent, nullptr);
}

static void map_findResultClose(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
}

// Sorts the results, keeps them and shows them in the result window.
static void map_findDisplayResult(unsigned int parent, MapFind* found, int n) {
   map_findFreeResults();
   map_found_cur = found;
   map_found_ncur = n;
   // Sorting happens before the list strings are built, so list position i is entry i of
   // map_found_cur, which map_findDisplayMark indexes.
   qsort(found, n, sizeof(MapFind), map_sortCompare);
   char** ls = static_cast<char**>(malloc(sizeof(char*) * n));
   for (int i = 0; i < n; i++)
      ls[i] = strdup(found[i].display);
   unsigned int wid = window_create(RESULT_WDWNAME, _("Search Results"), -1, -1, 500, 452);
   window_setParent(wid, parent);
   window_setAccept(wid, map_findDisplayMark);
   window_setCancel(wid, map_findResultClose);
   window_addList(wid, 20, -40, 460, 300, "lstResult", ls, n, 0, nullptr, map_findDisplayMark);
   window_addButton(wid, -20, 20, 120, 30, "btnSelect", _("Select"), map_findDisplayMark);
   window_addButton(wid, -160, 20, 120, 30, "btnClose", _("Cancel"), map_findResultClose);
}

static void map_findNotFound(const char* kind, const char* what) {
   dialogue_alert(_("%s matching '%s' not found!"), kind, what);
}

// 1 when the search ended by closing the dialogue.
static int map_findSystems(unsigned int wid, const char* name) {
   StarSystem* exact = nullptr;
   // The exact match ignores case. It only short-circuits when the fuzzy search also returns a
   // single name and that system is known.
   for (int i = 0; i < array_size(systems_stack) && exact == nullptr; i++)
      if (strcasecmp(systems_stack[i].name.c_str(), name) == 0)
         exact = &systems_stack[i];
   int n = 0;
   const char** names = system_searchFuzzyCase(name, &n);
   if (exact != nullptr && n == 1 && sys_isKnown(exact)) {
      delete[] names;
      map_findShow(exact);
      map_findClose(wid, nullptr);
      return 1;
   }
   // At least one slot is allocated, so the new[] call never has a size of zero; nf counts the
   // filled entries.
   MapFind* found = new MapFind[std::max(n, 1)];
   int nf = 0;
   for (int i = 0; i < n; i++) {
      StarSystem* sys = system_get(names[i]);
      if (sys == nullptr || !sys_isKnown(sys))
         continue;
      map_findAccumulateResult(found, nf++, sys, nullptr);
   }
   delete[] names;
   if (nf == 0) {
      delete[] found;
      map_findNotFound(_("System"), name);
      return 0;
   }
   map_findDisplayResult(wid, found, nf);
   return 0;
}

// The system a planet belongs to, when both are known.
static StarSystem* map_findPlanetSystem(const Planet* p) {
   const char* sysname = planet_getSystem(p->name.c_str());
   StarSystem* sys = (sysname != nullptr) ? system_get(sysname) : nullptr;
   return (sys != nullptr && sys_isKnown(sys)) ? sys : nullptr;
}

// Planets work like systems, except that an exact hit also needs a known system; otherwise it
// falls through to the listed search, which skips it as well.
static int map_findPlanets(unsigned int wid, const char* name) {
   Planet* exact = nullptr;
   for (int i = 0; i < array_size(planet_stack) && exact == nullptr; i++)
      if (strcasecmp(planet_stack[i].name.c_str(), name) == 0)
         exact = &planet_stack[i];
   int n = 0;
   const char** names = planet_searchFuzzyCase(name, &n);
   if (exact != nullptr && n == 1 && planet_isKnown(exact)) {
      StarSystem* sys = map_findPlanetSystem(exact);
      if (sys != nullptr) {
         delete[] names;
         map_findShow(sys);
         map_findClose(wid, nullptr);
         return 1;
      }
   }
   MapFind* found = new MapFind[std::max(n, 1)];
   int nf = 0;
   for (int i = 0; i < n; i++) {
      Planet* p = planet_get(names[i]);
      if (p == nullptr || !p->real || !planet_isKnown(p))
         continue;
      StarSystem* sys = map_findPlanetSystem(p);
      if (sys == nullptr)
         continue;
      map_findAccumulateResult(found, nf++, sys, p);
   }
   delete[] names;
   if (nf == 0) {
      delete[] found;
      map_findNotFound(_("Planet"), name);
      return 0;
   }
   map_findDisplayResult(wid, found, nf);
   return 0;
}

// The places among the known planets that sell an item and have the shop.
static void map_findSellers(unsigned int wid, int type, const void* item, unsigned int service, const char* kind,
                            const char* name) {
   int np = array_size(map_known_planets);
   MapFind* found = new MapFind[std::max(np, 1)];
   int nf = 0;
   for (int i = 0; i < np; i++) {
      Planet* p = map_known_planets[i];
      if (!planet_hasService(p, service))
         continue;
      // A fresh array of this group's items of the given type is built per planet and freed right
      // after the check.
      const void** items = tech_addGroupItem(nullptr, type, map_known_techs[i]);
      int sells = 0;
      // Items match by pointer identity with the chosen outfit or ship, not by name.
      for (int k = 0; k < array_size(items) && !sells; k++)
         sells = (items[k] == item);
      array_free(items);
      if (!sells)
         continue;
      StarSystem* sys = map_findPlanetSystem(p);
      if (sys == nullptr)
         continue;
      map_findAccumulateResult(found, nf++, sys, p);
   }
   // The alert quotes the typed search text, not the chosen item's name.
   if (nf == 0) {
      delete[] found;
      map_findNotFound(kind, name);
      return;
   }
   map_findDisplayResult(wid, found, nf);
}

// The goods on offer at known planets whose translated name contains the text.
static const void** map_findGoods(int type, const char* name, int (*cmp)(const void*, const void*)) {
   const void** all = nullptr;
   // Every known planet's goods are gathered first, then sorted with the type's comparison so the
   // hits come out in that order.
   for (int i = 0; i < array_size(map_known_techs); i++)
      all = tech_addGroupItem(all, type, map_known_techs[i]);
   int n = array_size(all);
   if (n > 0)
      qsort(all, n, sizeof(void*), cmp);
   const void** hits = array_create<const void*>();
   for (int i = 0; i < n; i++) {
      const char* nm = (type == TECH_TYPE_OUTFIT) ? static_cast<const Outfit*>(all[i])->name.c_str()
                                                   : static_cast<const Ship*>(all[i])->name.c_str();
      // A hit is any translated name that contains the text, ignoring case, e.g. "las" matches
      // "Laser Cannon".
      if (strcasestr(_(nm), name) != nullptr)
         array_push_back(&hits, all[i]);
   }
   array_free(all);
   return hits;
}

static void map_findOutfits(unsigned int wid, const char* name) {
   // map_foundOutfitNames is global and read by the detail callback, so a nested outfit search
   // would overwrite it.
   assert(map_foundOutfitNames == nullptr && "Outfit search is not reentrant!");
   const Outfit* exact = nullptr;
   for (int i = 0; i < array_size(outfit_stack) && exact == nullptr; i++)
      if (strcasecmp(outfit_stack[i].name.c_str(), name) == 0)
         exact = &outfit_stack[i];
   const void** hits = map_findGoods(TECH_TYPE_OUTFIT, name, outfit_compareTech);
   int n = array_size(hits);
   const Outfit* chosen = nullptr;
   if (n == 0) {
      array_free(hits);
      map_findNotFound(_("Outfit"), name);
      return;
   }
   // A single hit is taken without asking when some outfit has exactly the typed name; otherwise
   // the player chooses from the panel.
   if (n == 1 && exact != nullptr)
      chosen = exact;
   else {
      // Untranslated names are pushed in list order, so map_showOutfitDetail can fetch entry pos
      // through outfit_get.
      map_foundOutfitNames = array_create<const char*>();
      char** names = static_cast<char**>(malloc(sizeof(char*) * n));
      for (int i = 0; i < n; i++) {
         const Outfit* o = static_cast<const Outfit*>(hits[i]);
         names[i] = strdup(_(o->name.c_str()));
         array_push_back(&map_foundOutfitNames, o->name.c_str());
      }
      int pick = dialogue_listPanel(_("Search Results"), names, n, 1280, 720, map_addOutfitDetailFields,
                                    map_showOutfitDetail, _("Search results for outfits matching '%s':"), name);
      array_free(map_foundOutfitNames);
      map_foundOutfitNames = nullptr;
      // A negative pick means the panel was cancelled: nothing is searched and no alert is shown.
      if (pick < 0) {
         array_free(hits);
         return;
      }
      chosen = static_cast<const Outfit*>(hits[pick]);
   }
   array_free(hits);
   map_findSellers(wid, TECH_TYPE_OUTFIT, chosen, PLANET_SERVICE_OUTFITS, _("Outfit"), name);
}

static void map_findShips(unsigned int wid, const char* name) {
   const Ship* exact = nullptr;
   for (int i = 0; i < array_size(ship_stack) && exact == nullptr; i++)
      if (strcasecmp(ship_stack[i].name.c_str(), name) == 0)
         exact = &ship_stack[i];
   const void** hits = map_findGoods(TECH_TYPE_SHIP, name, ship_compareTech);
   int n = array_size(hits);
   const Ship* chosen = nullptr;
   if (n == 0) {
      array_free(hits);
      map_findNotFound(_("Ship"), name);
      return;
   }
   if (n == 1 && exact != nullptr)
      chosen = exact;
   else {
      char** names = static_cast<char**>(malloc(sizeof(char*) * n));
      for (int i = 0; i < n; i++)
         names[i] = strdup(_(static_cast<const Ship*>(hits[i])->name.c_str()));
      int pick = dialogue_list(_("Search Results"), names, n, _("Search results for ships matching '%s':"), name);
      if (pick < 0) {
         array_free(hits);
         return;
      }
      chosen = static_cast<const Ship*>(hits[pick]);
   }
   array_free(hits);
   map_findSellers(wid, TECH_TYPE_SHIP, chosen, PLANET_SERVICE_SHIPYARD, _("Ship"), name);
}

void map_findSearch(unsigned int wid, const char* str) {
   (void)str;
   const char* in = window_getInput(wid, "inpSearch");
   if (in == nullptr || in[0] == '\0')
      return;
   std::string name = in; // the field may change while dialogues run
   window_disableButton(wid, "btnSearch");
   map_findFreeResults();
   // Only the system and planet searches can close the dialogue themselves; outfit and ship
   // searches leave it open.
   int closed = 0;
   if (map_find_systems)
      closed = map_findSystems(wid, name.c_str());
   else if (map_find_planets)
      closed = map_findPlanets(wid, name.c_str());
   else if (map_find_outfits)
      map_findOutfits(wid, name.c_str());
   else if (map_find_ships)
      map_findShips(wid, name.c_str());
   else {
      map_findClose(wid, nullptr);
      closed = 1;
   }
   // The button stays disabled only when the window is gone, since re-enabling would touch a
   // destroyed window.
   if (!closed)
      window_enableButton(wid, "btnSearch");
}

/*
 * The outfit detail panel of the outfit choice.
 */

void map_addOutfitDetailFields(unsigned int wid, int x, int y, int w, int h) {
   // T is the top edge of the area, and every field is placed downward from it; the 128-pixel
   // image sits in a black frame at the top right, and the narrower texts (w - 166) leave room for
   // it.
   int T = y + h;
   window_addRect(wid, x + w - 153, T - 171, 136, 135, "rctImage", &cBlack, 1);
   window_addImage(wid, x + w - 148, T - 168, 128, 128, "imgOutfit", nullptr, 1);
   window_addText(wid, x, T - 40 - 160, w - 166, 160, 0, "txtOutfitName", &gl_defFont, &cFontWhite, "");
   window_addText(wid, x, T - 200, w - 166, 160, 0, "txtDDesc", &gl_defFont, &cFontWhite, "");
   window_addText(wid, x, T - 400, w - 20, 320, 0, "txtDescShort", nullptr, &cFontWhite, "");
   window_addText(wid, x, T - 600, w - 20, 160, 0, "txtDescription", &gl_smallFont, &cFontWhite, "");
}

static const char* map_slotKind(int t) {
   switch (t) {
      case 0: return _("NULL");
      case 1: return _("N/A");
      case 2: return _("Structure");
      case 3: return _("Utility");
      case 4: return _("Weapon");
      default: return _("Unknown");
   }
}

// Any value outside 0 to 3 reads "Unknown".
static const char* map_slotSize(int s) {
   switch (s) {
      case 0: return _("N/A");
      case 1: return _("Small");
      case 2: return _("Medium");
      case 3: return _("Large");
      default: return _("Unknown");
   }
}

// Licences are compared by exact, case-sensitive name against the player's list.
static int map_hasLicense(const char* lic) {
   for (int i = 0; i < array_size(player_licenses); i++)
      if (strcmp(player_licenses[i], lic) == 0)
         return 1;
   return 0;
}

// Moves and sizes a text to its content from `top` down, not below `floor`.
static int map_placeText(unsigned int wid, const char* name, int x, int top, int floor, int w, const glFont* f) {
   Widget* wgt = window_getwgt(wid, name);
   // Example: top 500, floor 100, text 60 high: th 61, the widget spans 439–500 and 439 is
   // returned; a 500-high text is clamped to 400 and 100 is returned. A missing widget gets height
   // 0.
   int th = (wgt != nullptr) ? gl_printHeightRaw(f, w, wgt->dat.txt.text.c_str()) + 1 : 0;
   th = std::max(0, std::min(th, top - floor));
   window_resizeWidget(wid, name, w, th);
   window_moveWidget(wid, name, x, top - th);
   return top - th;
}

void map_showOutfitDetail(unsigned int wid, const char* wgtname, int x, int y, int w, int h) {
   int pos = toolkit_getListPos(wid, wgtname);
   // The list position indexes the untranslated names kept during the outfit search; outside that
   // panel the array is null and nothing is shown.
   if (map_foundOutfitNames == nullptr || pos < 0 || pos >= array_size(map_foundOutfitNames))
      return;
   const Outfit* o = outfit_get(map_foundOutfitNames[pos]);
   if (o == nullptr)
      return;
   int T = y + h;
   window_modifyImage(wid, "imgOutfit", o->gfx_store, 128, 128);
   // Without a player pilot, prices are judged against zero credits and the money line shows zero.
   credits_t credits = (player.p != nullptr) ? player.p->credits : 0;
   char price[ECON_CRED_STRLEN], money[ECON_CRED_STRLEN], mass[64], buf[2048];
   price2str(price, o->price, credits, 2);
   credits2str(money, credits, 2);
   std::string lic;
   // A licence the player lacks is wrapped in colour markup ("#X" ... "#0") so it stands out in
   // the text.
   if (o->license.empty())
      lic = _("None");
   else if (map_hasLicense(o->license.c_str()))
      lic = _(o->license.c_str());
   else
      lic = std::string("#X* ") + _(o->license.c_str()) + "#0";
   const Outfit* ammo = nullptr;
   int amount = 0;
   if (outfit_isLauncher(o)) {
      ammo = o->u.lau.ammo;
      amount = o->u.lau.amount;
   } else if (outfit_isFighterBay(o)) {
      ammo = o->u.bay.ammo;
      amount = o->u.bay.amount;
   }
   // Launchers and fighter bays show a mass range including full ammo, e.g. mass 10 with 5 rounds
   // of mass 2 reads "10–20 kt".
   if (ammo != nullptr && amount > 0)
      snprintf(mass, sizeof(mass), _("%.0f–%.0f kt"), o->mass, o->mass + ammo->mass * amount);
   else
      snprintf(mass, sizeof(mass), _("%.0f kt"), o->mass);
   window_modifyText(wid, "txtOutfitName", _(o->name.c_str()));
   Widget* nm = window_getwgt(wid, "txtOutfitName");
   // N is the height the wrapped name takes; the stats are then placed 70 pixels further down, so
   // a name that wraps pushes everything below it down.
   int N = (nm != nullptr && !nm->dat.txt.text.empty()) ? gl_printHeightRaw(&gl_defFont, w - 166, nm->dat.txt.text.c_str()) + 1
                                                      : 0;
   snprintf(buf, sizeof(buf),
            _("#nOwned:#0 %d\n#nSlot:#0 %s (%s)\n#nMass:#0 %s\n#nPrice:#0 %s\n#nMoney:#0 %s\n#nLicense:#0 %s\n"),
            player_outfitOwned(o), map_slotKind(o->slot.type), map_slotSize(o->slot.size), mass, price, money,
            lic.c_str());
   window_modifyText(wid, "txtDDesc", buf);
   // Each block starts 20 pixels below the previous one's bottom and is clamped at y, so
   // overflowing text is cut rather than drawn outside the panel.
   int bottom = map_placeText(wid, "txtDDesc", x, T - N - 70, y, w - 166, &gl_defFont);
   window_modifyText(wid, "txtDescShort", (o->summary != nullptr) ? o->summary : "");
   bottom = map_placeText(wid, "txtDescShort", x, bottom - 20, y, w - 20, &gl_defFont);
   window_modifyText(wid, "txtDescription", _(o->description.c_str()));
   map_placeText(wid, "txtDescription", x, bottom - 20, y, w - 20, &gl_smallFont);
}
