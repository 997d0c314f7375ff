// The star map: the galaxy map window "wdwStarMap" and the map widget other
// windows embed, its modes and drawing, decorators from "map.xml", map outfits,
// and the planned route that autonav follows.
#include "map.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "info.hpp"
#include "input.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map_find.hpp"
#include "map_system.hpp"
#include "mission.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_vbo.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "shaders.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vstring.hpp"
#include "vtime.hpp"
#include "vxml.hpp"

// Path of the decorator file, relative to the game's PhysFS data; map_load reads it and names it
// in its error messages.
#define MAP_DECORATOR_DATA_PATH "map.xml"
// One streaming vertex buffer shared by every smooth shape the map draws. Its 36 floats hold six
// vertices of two position and four colour floats each, the most map_drawSmooth ever sends.
static gl_vbo* map_vbo;
// Declared ahead so map_exit can release the decorators, which are defined near the end of the
// file.
static void map_freeDecorators(void);

// Creates the shared vertex buffer with no initial data. It always returns 0.
int map_init(void) {
   map_vbo = gl_vboCreateStream(sizeof(GLfloat) * 6 * 6, nullptr);
   return 0;
}

// Releases the buffer, the decorators, the ovr_mrk data and the planned route. The pointers are
// set to null so a later map_drawSmooth rebuilds the buffer instead of using a destroyed one.
void map_exit(void) {
   gl_vboDestroy(map_vbo);
   map_vbo = nullptr;
   map_freeDecorators();
   ovr_mrkFree();
   array_free(map_path);
   map_path = nullptr;
}

/*
 * Route finding and the planned route: the search, the selection and the route
 * autonav follows. They outlive the star map window, which only shows them.
 */
StarSystem** map_path = nullptr;
// Index of the selected system in systems_stack, or -1 for none. Readers go through
// map_selectedSys, which also treats an index past the end as no selection.
int map_selected = -1;
// Horizontal centre of the view. map_render subtracts it from the widget's centre, and map_show
// and map_setZoom keep it scaled by map_zoom.
double map_xpos = 0.;
double map_ypos = 0.;
// Holds the click flag only while map_refreshOthers runs land_updateTabs; it is reset to 0 right
// after.
int map_landClicked = 0;
// Holds the click flag only while info_update runs, as map_refreshOthers sets it; it is 0 at any
// other time.
int map_infoClicked = 0;

namespace {
// A search node: its system, the node it was reached from and its jump count.
struct MapNode {
   // Index into systems_stack; it is also the index into node_of and closed.
   int sys;
   int parent; // node index, -1 for the start
   // Jumps from the start to this system. It equals the route length when this node is the goal.
   int count;
   int removed; // taken off the open list when a cheaper node replaced it
};
} // namespace

// Whether a jump may be departed through by this search.
static int map_jumpUsable(const JumpPoint* jp, int ignore_known, int show_hidden) {
   // A jump with no target, or one that can only be arrived through, can never start a hop.
   if (jp->target == nullptr || jp_isFlag(jp, JP_EXITONLY))
      return 0;
   // Hidden jumps count only when the caller asks for them; map_select and the player line pass
   // show_hidden = 1.
   if (jp_isFlag(jp, JP_HIDDEN) && !show_hidden)
      return 0;
   // Unless ignore_known is set, the jump must be known and its target reachable, so routes run
   // only over charted space.
   if (!ignore_known && (!jp_isFlag(jp, JP_KNOWN) || !space_sysReachable(jp->target)))
      return 0;
   return 1;
}

// Breadth first: every jump costs one, so the open list's oldest node is always
// the cheapest, and a system keeps the first node made for it. The budget stops
// a search of a huge universe after 1000 expansions.
StarSystem** map_getJumpPath(const char* sysstart, const char* sysend, int ignore_known, int show_hidden,
                             StarSystem** old_data) {
   // When old_data is given, the search starts from the last system of that route and its result
   // is appended to it. old_data is either returned grown or freed, so a caller must always store
   // the result in place of the array it passed.
   StarSystem* start;
   StarSystem* goal = system_get(sysend);
   int old = 0;
   if (old_data != nullptr) {
      old = array_size(old_data);
      start = (old > 0) ? system_get(old_data[old - 1]->name.c_str()) : system_get(sysstart);
   } else
      start = system_get(sysstart);
   // No route is returned for a missing start or goal, for a start equal to the goal, for a start
   // with no jumps, or for an unreachable goal during a known-only search. old_data is freed in
   // each of these cases.
   if (start == nullptr || goal == nullptr || start == goal || array_size(start->jumps) == 0 ||
       (!ignore_known && !space_sysReachable(goal))) {
      array_free(old_data);
      return nullptr;
   }

   // Each system gets a single node_of and closed slot, indexed by its id. Nodes are only
   // appended, so an index into nodes stays valid for the whole search.
   int nsys = array_size(systems_stack);
   std::vector<MapNode> nodes;
   std::vector<int> open;             // node indices in insertion order
   std::vector<int> node_of(nsys, -1); // each system's latest node
   std::vector<char> closed(nsys, 0);
   // Position of the oldest open entry that has not been consumed. Entries before it are never
   // looked at again.
   size_t head = 0;
   nodes.push_back(MapNode{start->id, -1, 0, 0});
   open.push_back(0);
   node_of[start->id] = 0;

   int found = -1;
   // With 1001 the decrement reaches 0 on the 1001st pop, so exactly 1000 systems are expanded
   // before the search gives up.
   int budget = 1001;
   for (;;) {
      // Lazy deletion: a replaced node stays in open and is skipped here when it reaches the head.
      while (head < open.size() && nodes[open[head]].removed)
         head++;
      if (head >= open.size())
         break;
      int cur = open[head];
      // The goal is tested when it is popped, not when it is pushed, and before the budget check.
      // A goal reached on the last allowed pop is still found.
      if (nodes[cur].sys == goal->id) {
         found = cur;
         break;
      }
      if (--budget <= 0)
         break;
      head++;
      // Once a system is expanded it is closed; the replacement below never touches a closed
      // system.
      closed[nodes[cur].sys] = 1;
      StarSystem* sys = &systems_stack[nodes[cur].sys];
      // Each jump adds one to the count. Nodes are pushed with non-decreasing counts, which keeps
      // the oldest open node the cheapest.
      int cost = nodes[cur].count + 1;
      for (int i = 0; i < array_size(sys->jumps); i++) {
         const JumpPoint* jp = &sys->jumps[i];
         if (!map_jumpUsable(jp, ignore_known, show_hidden))
            continue;
         int t = jp->target->id;
         // Skips targets whose id falls outside systems_stack, since the id is used directly as an
         // index into node_of and closed.
         if (t < 0 || t >= nsys)
            continue;
         int prev = node_of[t];
         // Only a strictly cheaper node replaces the one a system already has. The old node is
         // marked removed and the new one is appended with this node as its parent.
         if (prev >= 0) {
            if (nodes[prev].count <= cost)
               continue;
            if (closed[t])
               continue; // a closed node is never reopened
            nodes[prev].removed = 1;
         }
         nodes.push_back(MapNode{t, cur, cost, 0});
         node_of[t] = (int)nodes.size() - 1;
         open.push_back(node_of[t]);
      }
   }
   if (found < 0) {
      array_free(old_data);
      return nullptr;
   }

   // The goal's count is the number of hops. Example: A to B to C gives 2, and the route holds B
   // and C but not the start A.
   int njumps = nodes[found].count;
   // New slots are appended after the old route, or go into a fresh array sized for the hops.
   StarSystem** route = old_data;
   if (route == nullptr)
      route = array_create_size<StarSystem*>(njumps);
   for (int i = 0; i < njumps; i++)
      array_push_back(&route, (StarSystem*)nullptr);
   // Fills the slots from the end while walking parents from the goal. The walk stops at the start
   // node, whose parent is -1. Example: old 3, hops 2; k starts at 4, so C goes to index 4 and B
   // to index 3.
   int k = old + njumps - 1;
   for (int n = found; nodes[n].parent >= 0; n = nodes[n].parent)
      route[k--] = &systems_stack[nodes[n].sys];
   return route;
}

// The open star map window, or 0.
static unsigned int map_windowOpen(void) {
   // 0 when no window of that name exists. map_select and map_selectCur use this to choose between
   // updating the map and refreshing the other windows.
   return window_get("wdwStarMap");
}

// Tells the flight GUI that the route or the jump target changed.
static void map_updateNav(void) {
   gui_setNav();
}

// The windows that show the selection without being the star map.
static void map_refreshOthers(int clicked) {
   // The land tabs refresh only while landed, and the info window refreshes always. Each flag
   // holds the click value only during its own refresh call.
   if (landed) {
      map_landClicked = clicked;
      land_updateTabs();
      map_landClicked = 0;
   }
   map_infoClicked = clicked;
   info_update();
   map_infoClicked = 0;
}

// No route to go: no jump target, and autonav flying at a jump stops.
static void map_noRoute(unsigned int wid) {
   // -1 clears the hyperspace target.
   player_targetHyperspaceSet(-1);
   Pilot* pp = player.p;
   // Autonav is aborted only while it is flying to a jump or braking at one, and the ship is not
   // already in hyperspace. Other autonav tasks keep running.
   if (pp != nullptr && !pilot_isFlag(pp, PILOT_HYPERSPACE) && player_isFlag(PF_AUTONAV) &&
       (player.autonav == AN_TO_JUMP || player.autonav == AN_JUMP_BRAKE))
      player_autonavAbort(nullptr, 0);
   // wid is 0 when the star map is closed; there is then no button to disable.
   if (wid != 0)
      window_disableButton(wid, "btnAutonav");
}

// sys == nullptr falls back to the current system with no route. extend keeps the existing route
// and searches onward from its last system, as a shift-click does, so the new leg is appended.
void map_select(StarSystem* sys, int extend) {
   unsigned int wid = map_windowOpen();
   if (sys == nullptr) {
      map_selectCur();
      if (wid != 0)
         window_disableButton(wid, "btnAutonav");
   } else {
      map_selected = sys->id;
      if (!extend) {
         array_free(map_path);
         map_path = nullptr;
      }
      // Only a reachable system gets a route. Passing map_path in makes map_getJumpPath either
      // extend it or free it, and on failure map_path becomes null.
      if (space_sysReachable(sys) && cur_system != nullptr) {
         map_path = map_getJumpPath(cur_system->name.c_str(), sys->name.c_str(), 0, 1, map_path);
         int matched = 0;
         // When the route is non-empty, the jump target becomes the current system's jump to its
         // first hop, and autonav is enabled. If no jump leads there, the target is left as it
         // was.
         if (array_size(map_path) > 0) {
            for (int i = 0; i < array_size(cur_system->jumps); i++)
               if (cur_system->jumps[i].target == map_path[0]) {
                  preemption = 1;
                  player_targetHyperspaceSet(i);
                  if (wid != 0)
                     window_enableButton(wid, "btnAutonav");
                  break;
               }
            matched = 1;
         }
         // No route at all: the target is cleared and autonav stopped through map_noRoute.
         if (!matched) {
            preemption = 0;
            map_noRoute(wid);
         }
      } else
         map_noRoute(wid);
   }
   // With the map open, its side texts update. Otherwise the land and info windows are refreshed
   // with the click flag set to 1.
   if (wid != 0)
      map_update(wid);
   map_updateNav();
   if (wid == 0)
      map_refreshOthers(1);
}

// Selects the current system, or -1 outside any system, and drops the route. The jump target is
// left as it is.
void map_selectCur(void) {
   map_selected = (cur_system != nullptr) ? cur_system->id : -1;
   array_free(map_path);
   map_path = nullptr;
   // With the star map open, nothing else is refreshed here. With it closed, the land and info
   // windows get a non-click refresh.
   if (map_windowOpen() != 0)
      return;
   map_refreshOthers(0);
}

// Called once a jump has arrived, with cur_system already the new system. It recentres the view on
// that system and takes the hop just flown off the front of the route.
void map_jump(void) {
   if (cur_system == nullptr)
      ERR(_("Attempted to call map_jump() while there is no system!"));
   map_xpos = cur_system->pos.x;
   map_ypos = cur_system->pos.y;
   map_selected = cur_system->id;
   // Stays -1, clearing the target, when the route is used up or the current system has no jump to
   // the next hop. In that case the selection is the current system.
   int target = -1;
   if (array_size(map_path) > 0) {
      array_erase(&map_path, map_path, map_path + 1);
      int left = array_size(map_path);
      if (left > 0)
         for (int i = 0; i < array_size(cur_system->jumps); i++)
            if (cur_system->jumps[i].target == map_path[0]) {
               // The selection becomes the route's end and the target the jump to its next hop.
               // Example: route [B, C] on arrival at B becomes [C], selection C, target the jump
               // to C.
               map_selected = map_path[left - 1]->id;
               target = i;
               break;
            }
   }
   player_targetHyperspaceSet(target);
   map_updateNav();
}
/* End of route finding and the planned route. */

void map_map(const Outfit* map) {
   // Applies a map outfit's reveals; anything that is not a map outfit, or null, is ignored.
   if (map == nullptr || !outfit_isMap(map))
      return;
   const OutfitMapData* m = &map->u.map;
   // An all-map marks every system known, every real planet, and every jump, hidden and exit-only
   // jumps included.
   if (m->all) {
      for (int i = 0; i < array_size(systems_stack); i++) {
         StarSystem* sys = &systems_stack[i];
         sys_setFlag(sys, SYSTEM_KNOWN);
         for (int j = 0; j < array_size(sys->planets); j++)
            if (sys->planets[j]->real)
               planet_setFlag(sys->planets[j], PLANET_KNOWN);
         for (int j = 0; j < array_size(sys->jumps); j++)
            jp_setFlag(&sys->jumps[j], JP_KNOWN);
      }
      return;
   }
   // Otherwise only the listed systems and the listed real assets are marked.
   for (int i = 0; i < array_size(m->systems); i++)
      sys_setFlag(m->systems[i], SYSTEM_KNOWN);
   for (int i = 0; i < array_size(m->assets); i++)
      if (m->assets[i]->real)
         planet_setFlag(m->assets[i], PLANET_KNOWN);
   // The map keeps copies of its jumps: mark the source system's own jump.
   for (int i = 0; i < array_size(m->jumps); i++) {
      const JumpPoint* copy = &m->jumps[i];
      // Copies lacking either end are skipped. A failed lookup below leaves that jump unmarked
      // without a warning.
      if (copy->from == nullptr || copy->target == nullptr)
         continue;
      JumpPoint* jp = jump_get(copy->target->name.c_str(), copy->from);
      if (jp != nullptr)
         jp_setFlag(jp, JP_KNOWN);
   }
}

// Marks what a local map reveals in the current system: its jumps except hidden and exit-only
// ones, and its real planets that planet_getSystem can place. Outside a system it does nothing.
void localmap_map(void) {
   StarSystem* sys = cur_system;
   if (sys == nullptr)
      return;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      JumpPoint* jp = &sys->jumps[i];
      if (!jp_isFlag(jp, JP_HIDDEN) && !jp_isFlag(jp, JP_EXITONLY))
         jp_setFlag(jp, JP_KNOWN);
   }
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* p = sys->planets[i];
      if (p->real && planet_getSystem(p->name.c_str()) != nullptr)
         planet_setFlag(p, PLANET_KNOWN);
   }
}


// A planet a map can reveal: real and placed in a system.
static int map_planetListed(const Planet* p) {
   // The same test localmap_map applies before marking a planet.
   return p->real && planet_getSystem(p->name.c_str()) != nullptr;
}

// Returns 0 as soon as it finds one thing the outfit would newly reveal, and 1 when it would
// reveal nothing. A null or non-map outfit also gives 1.
int map_isUseless(const Outfit* map) {
   if (map == nullptr || !outfit_isMap(map))
      return 1;
   const OutfitMapData* m = &map->u.map;
   // For an all-map, any unknown system, unknown listed planet or unknown jump makes it useful.
   // Hidden and exit-only jumps count here too.
   if (m->all) {
      for (int i = 0; i < array_size(systems_stack); i++) {
         const StarSystem* sys = &systems_stack[i];
         if (!sys_isKnown(sys))
            return 0;
         for (int j = 0; j < array_size(sys->planets); j++)
            if (map_planetListed(sys->planets[j]) && !planet_isKnown(sys->planets[j]))
               return 0;
         for (int j = 0; j < array_size(sys->jumps); j++)
            if (!jp_isFlag(&sys->jumps[j], JP_KNOWN))
               return 0;
      }
      return 1;
   }
   for (int i = 0; i < array_size(m->systems); i++)
      if (!sys_isKnown(m->systems[i]))
         return 0;
   for (int i = 0; i < array_size(m->assets); i++)
      if (map_planetListed(m->assets[i]) && !planet_isKnown(m->assets[i]))
         return 0;
   // Resolves each copied jump to the source system's own jump before testing it. Copies with a
   // missing end, and lookups that fail, do not count.
   for (int i = 0; i < array_size(m->jumps); i++) {
      const JumpPoint* copy = &m->jumps[i];
      if (copy->from == nullptr || copy->target == nullptr)
         continue;
      const JumpPoint* jp = jump_get(copy->target->name.c_str(), copy->from);
      if (jp != nullptr && !jp_isFlag(jp, JP_KNOWN))
         return 0;
   }
   return 1;
}

// Mirrors localmap_map: it is useful only while a plain jump or a listed planet of the current
// system is still unknown. Outside a system it returns 1.
int localmap_isUseless(void) {
   const StarSystem* sys = cur_system;
   if (sys == nullptr)
      return 1;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* jp = &sys->jumps[i];
      if (!jp_isFlag(jp, JP_KNOWN) && !jp_isFlag(jp, JP_HIDDEN) && !jp_isFlag(jp, JP_EXITONLY))
         return 0;
   }
   for (int i = 0; i < array_size(sys->planets); i++)
      if (map_planetListed(sys->planets[i]) && !planet_isKnown(sys->planets[i]))
         return 0;
   return 1;
}


/*
 * The galaxy map window and the map widget.
 */

MapDecorator* decorator_stack = nullptr;
// Pixels per map unit. map_zoomIn and map_zoomOut keep it between 0.5 and 2.5.
double map_zoom = 1.;
// Set when a button goes down inside the map, cleared on any button release. While set, mouse
// motion pans the view.
int map_drag = 0;
// map_mode is the mode being drawn, and set_map_mode is the choice map_open restores. map_destroy
// resets only the first; map_cleanup resets both.
int map_mode = MAPMODE_TRAVEL, set_map_mode = MAPMODE_TRAVEL;
// Works like the mode pair: the checkbox sets both values, map_destroy clears only map_minimal,
// and map_cleanup clears both.
int map_minimal = 0, set_map_minimal = 0;
// Layer fades. map_render rewrites them every frame from the mode, and map_open and map_destroy
// reset them to 1.
double map_alpha_decorators = 1., map_alpha_faction = 1., map_alpha_path = 1., map_alpha_names = 1.,
       map_alpha_markers = 1.;
// cur_commod indexes commod_known, and -1 means none. cur_commod_mode is 0 for the Cost view of
// prices and 1 for the Trade view of profits.
int cur_commod = -1, cur_commod_mode = 0;
// Null-terminated array of commodities seen on known planets, allocated with calloc and one slot
// longer than the commodity count.
Commodity** commod_known = nullptr;
// Mode list labels: Travel, Discovery, then a Cost and a Trade entry for each commodity in
// commod_known, so commodity i in mode m sits at 2 + 2i + m.
char** map_modes = nullptr;
double commod_av_gal_price = 0.;
// 0 while the mode list is hidden. 2 right after it is created, so the first map_modeUpdate
// changes nothing. 1 while it is shown and selections take effect.
int listMapModeVisible = 0;
// The mode, commodity and view saved by a ctrl press on the mode button, so that a second ctrl
// press can return to them.
int map_mode_last = 0, cur_commod_last = 0, cur_commod_mode_last = 0;
// When set, map_record passes it each element drawn, one record per call. The record lives only
// for the duration of the call.
void (*map_drawHook)(const MapDrawRecord* rec) = nullptr;

#define MAP_WDWNAME "wdwStarMap"

// The window's size: the whole (scaled) screen less a margin, never below
// 1280 × 720; the flight GUI's smaller view does not count.
static void map_windowSize(int* w, int* h) {
   *w = std::max(gl_screen.scaled_w, 1380) - 100;
   *h = std::max(gl_screen.scaled_h, 820) - 100;
}

// The open star map's id: the last live window of that name, or 0.
static unsigned int map_wid(void) {
   return window_get(MAP_WDWNAME);
}

int map_isOpen(void) {
   return map_wid() != 0;
}

// Makes every layer fully opaque again.
static void map_resetAlpha(void) {
   map_alpha_decorators = map_alpha_faction = map_alpha_path = map_alpha_names = map_alpha_markers = 1.;
}

// A system can be clicked or selected when it is known, marked by a mission, or reachable. Null is
// never selectable.
int map_isSelectable(const StarSystem* sys) {
   return sys != nullptr && (sys_isKnown(sys) || sys_isFlag(sys, SYSTEM_MARKED) ||
                             sys_isFlag(sys, SYSTEM_CMARKED) || space_sysReachable(sys));
}

// Turns map_selected into a system, giving null for -1 or for an index past the end of
// systems_stack.
static StarSystem* map_selectedSys(void) {
   if (map_selected < 0 || map_selected >= array_size(systems_stack))
      return nullptr;
   return &systems_stack[map_selected];
}

// A planet a player can see on the map: real and known.
static int map_planetShown(const Planet* p) {
   return p->real && planet_isKnown(p);
}

// Recomputes SYSTEM_EXPLORED on every system. A system is explored when every jump that is neither
// hidden nor exit-only is known and every real planet is known. A system with neither jumps nor
// planets counts as explored.
void map_explored(void) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      sys_rmFlag(sys, SYSTEM_EXPLORED);
      int all = 1;
      for (int j = 0; all && j < array_size(sys->jumps); j++) {
         const JumpPoint* jp = &sys->jumps[j];
         if (!jp_isFlag(jp, JP_KNOWN) && !jp_isFlag(jp, JP_HIDDEN) && !jp_isFlag(jp, JP_EXITONLY))
            all = 0;
      }
      for (int j = 0; all && j < array_size(sys->planets); j++)
         if (sys->planets[j]->real && !planet_isKnown(sys->planets[j]))
            all = 0;
      if (all)
         sys_setFlag(sys, SYSTEM_EXPLORED);
   }
}

// Before every display: the explored flags and the accepted missions' marks.
void map_setup(void) {
   map_explored();
   mission_sysMark();
}

// Uses the unscaled position, and the origin outside any system.
static void map_centreOnCurrent(void) {
   map_xpos = (cur_system != nullptr) ? cur_system->pos.x : 0.;
   map_ypos = (cur_system != nullptr) ? cur_system->pos.y : 0.;
}

// Button callback: hands the window to autonav, which starts flying the route.
static void map_autonavButton(unsigned int wid, const char* str) {
   (void)str;
   player_autonavStartWindow(wid);
}

// Autonav needs fuel for a jump, jumping allowed, and a route away from here.
static int map_canAutonav(void) {
   const Pilot* p = player.p;
   // Less fuel than one jump uses, or jumping being forbidden, rules autonav out.
   if (p == nullptr || p->fuel < p->fuel_consumption || pilot_isFlag(p, PILOT_NOJUMP))
      return 0;
   // A selection on the current system leaves nothing to fly.
   if (cur_system != nullptr && map_selected == cur_system->id)
      return 0;
   return array_size(map_path) > 0;
}

void map_open(void) {
   // 1. Mode and minimal flag as last chosen, the list hidden, layers shown.
   listMapModeVisible = 0;
   map_mode = set_map_mode;
   map_minimal = set_map_minimal;
   map_resetAlpha();
   // 2. Not while a script steers the ship.
   if (player.p != nullptr && pilot_isFlag(player.p, PILOT_MANUAL_CONTROL))
      return;
   // 3. Open: closes when nothing stands above it.
   unsigned int wid = map_wid();
   if (wid != 0) {
      // Windows after the map in the list stand above it. If any of them is neither being killed
      // nor hidden, the map stays open.
      for (Window* w = window_wget(wid)->next; w != nullptr; w = w->next)
         if (!window_isFlag(w, WINDOW_KILL) && !window_isFlag(w, WINDOW_NORENDER))
            return;
      map_window_close(wid, nullptr);
      return;
   }
   // 4. The view on the current system.
   map_setup();
   map_centreOnCurrent();
   // An existing selection survives reopening; only a missing one falls back to the current
   // system.
   if (map_selected == -1)
      map_selectCur();
   // 5. The window and its widgets.
   int W, H;
   map_windowSize(&W, &H);
   wid = window_create(MAP_WDWNAME, p_("titlebar", "Star Map"), -1, -1, W, H);
   window_onClose(wid, map_window_close);
   window_handleKeys(wid, map_keyHandler);
   window_addText(wid, -10, -20, 260, 20, 1, "txtSysname", &gl_defFont, &cFontWhite, "");
   window_addImage(wid, -20, -60, 0, 0, "imgFaction", nullptr, 0);
   window_addText(wid, -20, -100, 240, 20, 0, "txtSFaction", &gl_smallFont, &cFontWhite, _("Faction:"));
   window_addText(wid, -40, -120, 200, H, 0, "txtFaction", &gl_smallFont, &cFontWhite, "");
   window_addText(wid, -20, -140, 240, 20, 0, "txtSStanding", &gl_smallFont, &cFontWhite, _("Standing:"));
   window_addText(wid, -40, -160, 200, H, 0, "txtStanding", &gl_smallFont, &cFontWhite, "");
   window_addText(wid, -20, -180, 240, 20, 0, "txtSPresence", &gl_smallFont, &cFontWhite, _("Presence:"));
   window_addText(wid, -40, -200, 200, H, 0, "txtPresence", &gl_smallFont, &cFontWhite, "");
   window_addText(wid, -20, -220, 240, 20, 0, "txtSPlanets", &gl_smallFont, &cFontWhite, _("Planets:"));
   window_addText(wid, -40, -240, 200, H, 0, "txtPlanets", &gl_smallFont, &cFontWhite, "");
   window_addText(wid, -20, -260, 240, 20, 0, "txtSServices", &gl_smallFont, &cFontWhite, _("Services:"));
   window_addText(wid, -40, -280, 200, H, 0, "txtServices", &gl_smallFont, &cFontWhite, "");
   window_addButtonKey(wid, -20, 20, 140, 30, "btnClose", _("Close"), map_window_close, 0);
   window_addButtonKey(wid, -170, 20, 140, 30, "btnCommod", _("M&ode"), map_buttonCommodity, SDLK_o);
   window_addButtonKey(wid, -320, 20, 140, 30, "btnFind", _("&Find"), map_inputFind, SDLK_f);
   window_addButtonKey(wid, -470, 20, 140, 30, "btnSystemMap", _("&System Info"), map_buttonSystemMap, SDLK_s);
   window_addButtonKey(wid, -620, 20, 140, 30, "btnAutonav", _("&Autonav"), map_autonavButton, SDLK_a);
   window_addButtonKey(wid, 20, 20, 30, 30, "btnZoomOut", "#w-#0", map_buttonZoom, SDLK_MINUS);
   window_addButtonKey(wid, 20, 60, 30, 30, "btnZoomIn", "#w+#0", map_buttonZoom, SDLK_EQUALS);
   // The checkbox starts from the persisted choice, so minimal mode survives closing the map.
   window_addCheckbox(wid, 20, -10, (W - 20) / 3, 20, "chkMinimal", _("Minimal Mode"), map_chkMinimal,
                      set_map_minimal);
   window_addText(wid, 60, 10, W - 810, 30, 0, "txtSystemStatus", &gl_smallFont, &cFontWhite, "");
   window_addText(wid, 60, 60, W - 360, 20, 0, "txtPlayerInfo", &gl_smallFont, &cFontWhite, "");
   // Built before the map widget and the texts, because map_update and the mode button read
   // commod_known and map_modes.
   map_genModeList();
   // The map fills the window except a 300 pixel column for the side texts and 140 pixels for the
   // title and the button row.
   map_show(wid, 20, -40, W - 300, H - 140, 1.);
   map_update(wid);
   // 6. Autonav only with a route it can fly.
   if (!map_canAutonav())
      window_disableButton(wid, "btnAutonav");
}

// Embeds the map in any window. The view is centred on the current system, with its position
// scaled by the zoom, and a selection the map cannot show is replaced by the current system.
void map_show(unsigned int wid, int x, int y, int w, int h, double zoom) {
   map_setup();
   map_xpos = (cur_system != nullptr) ? cur_system->pos.x * zoom : 0.;
   map_ypos = (cur_system != nullptr) ? cur_system->pos.y * zoom : 0.;
   map_zoom = zoom;
   if (!map_isSelectable(map_selectedSys()))
      map_selectCur();
   window_addCust(wid, x, y, w, h, "cstMap", 1, map_render, map_mouse, nullptr);
   // Clipping keeps lanes and names drawn past the widget's edges from spilling onto the rest of
   // the window.
   window_custSetClipping(wid, "cstMap", 1);
}

// commod_known came from calloc and each label from strdup, so both are released with free. The
// label array itself goes through array_free.
static void map_freeModeLists(void) {
   free(commod_known);
   commod_known = nullptr;
   for (int i = 0; i < array_size(map_modes); i++)
      free(map_modes[i]);
   array_free(map_modes);
   map_modes = nullptr;
}

// Tears down the open map: it closes the system map, frees the mode lists and resets zoom, mode,
// minimal flag and centre. The selection, the route and the persisted set_ choices survive.
void map_destroy(void) {
   map_system_close();
   map_freeModeLists();
   map_zoom = 1.;
   map_mode = MAPMODE_TRAVEL;
   map_minimal = 0;
   map_centreOnCurrent();
   if (map_selected == -1)
      map_selectCur();
   map_resetAlpha();
   unsigned int wid = map_wid();
   if (wid != 0)
      window_destroy(wid);
}

// Close callback of the window and its button; the land tabs are refreshed afterwards so they
// reflect the map closing.
void map_window_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   map_destroy();
   if (landed)
      land_updateTabs();
}

// With the star map closed, only a system map that may be open is closed.
void map_close(void) {
   if (map_isOpen())
      map_destroy();
   else
      map_system_close();
}

// Drops the route and the selection and resets the view without touching any window or the mode
// lists.
void map_clear(void) {
   array_free(map_path);
   map_path = nullptr;
   map_selected = -1;
   map_zoom = 1.;
   map_mode = MAPMODE_TRAVEL;
   map_minimal = 0;
   map_centreOnCurrent();
}

// A new or loaded game and the player's end: nothing of the old game stays.
void map_cleanup(void) {
   // Runs first, so any open map and its lists go away before the persisted choices are reset as
   // well.
   map_destroy();
   array_free(map_path);
   map_path = nullptr;
   map_selected = -1;
   set_map_mode = MAPMODE_TRAVEL;
   set_map_minimal = 0;
   map_zoom = 1.;
   map_mode = MAPMODE_TRAVEL;
   map_minimal = 0;
}

// Slash, on either keyboard, opens the find dialog. Returning 1 consumes the key; 0 hands every
// other key back to the toolkit.
int map_keyHandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   if (key == SDLK_SLASH || key == SDLK_KP_DIVIDE) {
      map_inputFind(wid, nullptr);
      return 1;
   }
   return 0;
}

void map_chkMinimal(unsigned int wid, const char* str) {
   // Writes both the current flag and the persisted one, so the choice outlives this opening of
   // the map.
   map_minimal = set_map_minimal = (window_checkboxState(wid, str) > 0);
}

// Zooming keeps the view's centre.
static void map_setZoom(double z) {
   // Screen positions are position × zoom, so rescaling the centre keeps the same point in the
   // middle. Example: a centre of 100 at zoom 1 becomes 120 at zoom 1.2.
   map_xpos = map_xpos / map_zoom * z;
   map_ypos = map_ypos / map_zoom * z;
   map_zoom = z;
}

void map_zoomIn(void) {
   // Multiplies by 1.2 up to a cap of 2.5. Example: 2.0 gives 2.4, while 2.1, above 2.5 / 1.2 ≈
   // 2.083, goes straight to 2.5.
   map_setZoom((map_zoom < 2.5 / 1.2) ? 1.2 * map_zoom : 2.5);
}

void map_zoomOut(void) {
   // Multiplies by 0.8 down to a floor of 0.5. Example: 0.6 would give 0.48 and is clamped to 0.5.
   map_setZoom(std::max(0.5, 0.8 * map_zoom));
}

// str is the widget's name; any name other than the two zoom buttons does nothing.
void map_buttonZoom(unsigned int wid, const char* str) {
   (void)wid;
   if (str != nullptr && strcmp(str, "btnZoomIn") == 0)
      map_zoomIn();
   else if (str != nullptr && strcmp(str, "btnZoomOut") == 0)
      map_zoomOut();
}

// x and y are relative to the widget, whose centre shows map_xpos and map_ypos, so px and py are
// zoomed map coordinates. The hit radius is 15 pixels at any zoom, since 225 = 15². The first
// match in systems_stack order wins.
StarSystem* map_systemAt(double x, double y, double w, double h) {
   double px = x + map_xpos - w / 2., py = y + map_ypos - h / 2.;
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* sys = &systems_stack[i];
      if (sys_isFlag(sys, SYSTEM_HIDDEN) || !map_isSelectable(sys))
         continue;
      double dx = px - sys->pos.x * map_zoom, dy = py - sys->pos.y * map_zoom;
      if (dx * dx + dy * dy < 225.)
         return sys;
   }
   return nullptr;
}

// Returns 1 for the events it consumes, wheel and press inside the widget; releases and motion
// always fall through to the toolkit.
int map_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx, double ry,
              void* data) {
   (void)wid;
   (void)data;
   int inside = (mx >= 0. && mx <= w && my >= 0. && my <= h);
   switch (event->type) {
      case SDL_MOUSEWHEEL:
         if (!inside)
            return 0;
         if (event->wheel.y > 0)
            map_zoomIn();
         else if (event->wheel.y < 0)
            map_zoomOut();
         return 1;
      case SDL_MOUSEBUTTONDOWN: {
         if (!inside)
            return 0;
         // Dragging starts on any press inside, even on empty space, while a press on a system
         // also selects it.
         map_drag = 1;
         StarSystem* sys = map_systemAt(mx, my, w, h);
         if (sys != nullptr) {
            // Shift held on the keyboard or through the toolkit makes the click extend the route
            // instead of replacing it.
            SDL_Keymod mod = (SDL_Keymod)(SDL_GetModState() | toolkit_heldMod());
            map_select(sys, (mod & KMOD_SHIFT) != 0);
         }
         return 1;
      }
      case SDL_MOUSEBUTTONUP:
         map_drag = 0;
         return 0;
      case SDL_MOUSEMOTION:
         // While dragging, the centre moves by the pointer's relative motion, x subtracted and y
         // added.
         if (map_drag) {
            map_xpos -= rx;
            map_ypos += ry;
         }
         return 0;
      default:
         return 0;
   }
}

// Only a known selected system has a system map. A second press closes an open one, and a new one
// gets the star map's size.
void map_buttonSystemMap(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   StarSystem* sys = map_selectedSys();
   if (sys == nullptr || !sys_isKnown(sys))
      return;
   if (window_exists("wdwSystemMap")) {
      map_system_close();
      return;
   }
   int W, H;
   map_windowSize(&W, &H);
   map_system_open(sys, W, H);
}


/*
 * Side texts.
 */

// A faction the player knows; 0 and ids of no faction are none.
static int map_factionKnown(int f) {
   return f != 0 && faction_isFaction(f) && faction_isKnown(f);
}

// The services a planet class offers, for the side texts and the dots.
enum MapPlanetClass { MPC_FRIENDLY, MPC_NEUTRAL, MPC_UNINHABITED, MPC_RESTRICTED, MPC_HOSTILE, MPC_UNKNOWN, MPC_N };

// The landing status of inhabited planets is refreshed first while a player flies.
static int map_planetClass(Planet* p) {
   // Refreshing landing first lets can_land reflect the current standing; without a player ship
   // this is skipped.
   if (planet_hasService(p, PLANET_SERVICE_INHABITED) && player.p != nullptr)
      planet_updateLand(p);
   // Order of the tests: uninhabited first, then unknown faction, then landable planets split into
   // friendly (the player's own or a friend) and neutral, and the rest into hostile (enemies) and
   // restricted.
   if (!planet_hasService(p, PLANET_SERVICE_INHABITED))
      return MPC_UNINHABITED;
   if (!map_factionKnown(p->faction))
      return MPC_UNKNOWN;
   if (p->can_land) {
      if (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction))
         return MPC_FRIENDLY;
      return MPC_NEUTRAL;
   }
   if (faction_isPlayerEnemy(p->faction))
      return MPC_HOSTILE;
   return MPC_RESTRICTED;
}

// Services offered by each class over the system's known planets.
static void map_classServices(const StarSystem* sys, unsigned int services[MPC_N]) {
   for (int c = 0; c < MPC_N; c++)
      services[c] = 0;
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* p = sys->planets[i];
      if (!planet_isKnown(p))
         continue;
      services[map_planetClass(p)] |= p->services;
   }
}

// The faction the side texts name: the known faction with the largest
// presence among the known planets' factions; *multiple when they differ.
static int map_sideFaction(const StarSystem* sys, int* multiple) {
   int f = -1;
   double best = 0.;
   *multiple = 0;
   for (int i = 0; i < array_size(sys->planets); i++) {
      const Planet* p = sys->planets[i];
      if (!map_planetShown(p) || !map_factionKnown(p->faction))
         continue;
      if (f != -1 && p->faction != f)
         *multiple = 1;
      double pres = system_getPresence(sys, p->faction);
      if (pres > best) {
         f = p->faction;
         best = pres;
      }
   }
   return f;
}

// The text of the features line, empty when the system has none.
static std::string map_featuresText(const StarSystem* sys) {
   std::vector<std::string> parts;
   char buf[256];
   if (!sys->features.empty())
      parts.push_back(_(sys->features.c_str()));
   if (sys->nebula_density > 0.) {
      if (sys->nebula_volatility > 0.) {
         snprintf(buf, sizeof(buf), _("Nebula (%G GW volatility)"), sys->nebula_volatility);
         parts.push_back(buf);
      } else
         parts.push_back(_("Nebula"));
   }
   if (sys->rdr_range_mod != 1.) {
      snprintf(buf, sizeof(buf), _("%+G%% radar range"), (sys->rdr_range_mod - 1.) * 100.);
      parts.push_back(buf);
   }
   if (array_size(sys->asteroid_fields) > 0)
      parts.push_back(_("Asteroid Field"));
   std::string out;
   for (size_t i = 0; i < parts.size(); i++) {
      if (i > 0)
         out += _(", ");
      out += parts[i];
   }
   return out;
}

// The player line; shown is the selected system's name as the side texts show
// it ("Unknown" for a system the player has not found and not marked).
static void map_playerLine(unsigned int wid, const StarSystem* sys, const char* shown) {
   // Without a ship, credits and fuel show 0 and the range shows infinite.
   const Pilot* p = player.p;
   char credits[ECON_CRED_STRLEN];
   credits2str(credits, (p != nullptr) ? p->credits : 0, 2);
   double fuel = (p != nullptr) ? p->fuel : 0.;
   char range[64];
   if (p == nullptr || p->fuel_consumption <= 0.)
      snprintf(range, sizeof(range), "%s", _("∞ jumps"));
   else {
      // Whole jumps the fuel allows. Example: 250 kL of fuel at 100 per jump gives "2 jumps".
      int n = (int)floor(p->fuel / p->fuel_consumption);
      snprintf(range, sizeof(range), n_("%d jump", "%d jumps", n), n);
   }
   char count[64] = "";
   if (cur_system != nullptr && sys != nullptr) {
      // A fresh search that leaves map_path alone. It is empty, and the count omitted, when no
      // route exists or the target is the current system.
      StarSystem** route = map_getJumpPath(cur_system->name.c_str(), sys->name.c_str(), 0, 1, nullptr);
      int n = array_size(route);
      if (n > 0)
         snprintf(count, sizeof(count), n_("(%d jump)", "(%d jumps)", n), n);
      array_free(route);
   }
   char buf[4096];
   snprintf(buf, sizeof(buf),
            _("#nCredits:#0 %s    #nFuel:#0 %.0f kL (%s)    #nCurrent System:#0 %s    #nTarget System:#0 %s %s"),
            credits, fuel, range, (cur_system != nullptr) ? _(cur_system->name.c_str()) : "",
            (shown != nullptr) ? shown : "", count);
   window_modifyText(wid, "txtPlayerInfo", buf);
}

void map_update(unsigned int wid) {
   (void)wid;
   // 1. Only the star map has side texts.
   wid = map_wid();
   if (wid == 0)
      return;
   // 2. The selection must be one the map shows.
   if (!map_isSelectable(map_selectedSys()))
      map_selectCur();
   StarSystem* sys = map_selectedSys();
   // 3.-4. The trade view's line.
   map_update_commod_av_price();
   int W, H;
   window_dimWindow(wid, &W, &H);
   char buf[4096];
   // The trade line needs a valid commodity; otherwise the status line is cleared, and the
   // features may fill it again later.
   if (map_mode == MAPMODE_TRADE && cur_commod >= 0 && commod_known != nullptr &&
       commod_known[cur_commod] != nullptr) {
      const char* cname = _(commod_known[cur_commod]->name.c_str());
      if (cur_commod_mode == 1)
         snprintf(buf, sizeof(buf), _("Showing #oprofit#0 or #bloss#0 selling %s bought from %s."), cname,
                  (sys != nullptr) ? _(sys->name.c_str()) : "");
      else
         snprintf(buf, sizeof(buf), _("Showing %s prices. Galaxy-wide average: %.2f ¢/kt"), cname,
                  commod_av_gal_price);
      window_modifyText(wid, "txtSystemStatus", buf);
   } else
      window_modifyText(wid, "txtSystemStatus", "");
   // Without a selection only the status line is set.
   if (sys == nullptr)
      return;

   // 5. The column.
   int hd = gl_defFont.h, hs = gl_smallFont.h;
   // Labels sit 260 pixels and values 240 pixels from the window's left edge, and place puts a
   // value one small line plus 5 pixels below its label.
   int xl = W - 260, xv = W - 240;
   int y0 = -(104 + hd);
   const char* labels[] = {"txtSFaction", "txtSStanding", "txtSPresence", "txtSPlanets", "txtSServices"};
   const char* values[] = {"txtFaction", "txtStanding", "txtPresence", "txtPlanets", "txtServices"};
   auto place = [&](int row, int y) {
      window_moveWidget(wid, labels[row], xl, y);
      window_moveWidget(wid, values[row], xv, y - hs - 5);
   };

   // 6. A system the player does not know.
   if (!sys_isKnown(sys)) {
      // A marked system shows its name even while unknown, and that name is also passed on as the
      // target in the player line.
      const char* shown = sys_isFlag(sys, SYSTEM_MARKED) ? _(sys->name.c_str()) : _("Unknown");
      window_modifyText(wid, "txtSysname", shown);
      window_modifyImage(wid, "imgFaction", nullptr, 0, 0);
      // Each row is spaced 2 × hs + 20 apart, since every value is a single "Unknown" line.
      for (int r = 0; r < 5; r++) {
         place(r, y0 - r * (2 * hs + 20));
         window_modifyText(wid, values[r], _("Unknown"));
      }
      window_modifyText(wid, "txtSystemStatus", "");
      // The player line follows the selection here too: kept as it was, it
      // named the system selected before as the target of the route drawn.
      map_playerLine(wid, sys, shown);
      return;
   }

   // 7. Name, faction, standing, logo.
   window_modifyText(wid, "txtSysname", _(sys->name.c_str()));
   int multiple = 0;
   int f = map_sideFaction(sys, &multiple);
   int Lf;
   if (f != -1) {
      const char* ftext = multiple ? _("Multiple") : faction_longname(f);
      window_modifyText(wid, "txtFaction", ftext);
      window_modifyText(wid, "txtStanding", faction_getStandingText(f));
      const glTexture* logo = faction_logoSmall(f);
      window_modifyImage(wid, "imgFaction", logo, 0, 0);
      // Offsets the logo by half its width and height, with its vertical spot below the system
      // name scaled to the default font.
      if (logo != nullptr)
         window_moveWidget(wid, "imgFaction", (int)(0.5 * logo->w - 140.), (int)(-62. - hd + 0.5 * logo->h));
      // Height of the faction name wrapped at 240 pixels, so a long name pushes the rows below it
      // down.
      Lf = gl_printHeightRaw(&gl_smallFont, 240, ftext);
   } else {
      window_modifyImage(wid, "imgFaction", nullptr, 0, 0);
      window_modifyText(wid, "txtFaction", _("N/A"));
      window_modifyText(wid, "txtStanding", _("N/A"));
      Lf = hs;
   }
   // 8. The rows below it.
   int y1 = y0 - (Lf + hs + 20);
   int y2 = y1 - (2 * hs + 20);
   place(0, y0);
   place(1, y1);
   place(2, y2);
   // The presence text is written before it is measured below.
   map_updateFactionPresence(wid, sys, 0);
   int pw = 200;
   {
      int ph;
      // pw falls back to 200 if the widget reports nothing.
      window_dimWidget(wid, "txtPresence", &pw, &ph);
   }
   Widget* pres = window_getwgt(wid, "txtPresence");
   int Tp = (pres != nullptr) ? gl_printHeightRaw(pres->dat.txt.font, pw, pres->dat.txt.text.c_str()) : 0;
   // Example: a presence of one line (Tp = hs) leaves the next label 40 pixels below.
   int y3 = y2 - (Tp - hs + 40);
   place(3, y3);
   std::string planets;
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* p = sys->planets[i];
      if (!map_planetShown(p))
         continue;
      // Landing is refreshed so the colour and symbol match the current standing.
      if (planet_hasService(p, PLANET_SERVICE_INHABITED) && player.p != nullptr)
         planet_updateLand(p);
      // Every entry but the first starts with a comma and a line break, so the planets stand one
      // per line.
      snprintf(buf, sizeof(buf), planets.empty() ? "#%c%s%s#n" : ",\n#%c%s%s#n", planet_getColourChar(p),
               planet_getSymbol(p), _(p->name.c_str()));
      planets += buf;
   }
   if (planets.empty())
      planets = _("None");
   window_modifyText(wid, "txtPlanets", planets.c_str());
   int Tq = gl_printHeightRaw(&gl_smallFont, 240, planets.c_str());
   int y4 = y3 - (Tq - hs + 40);
   place(4, y4);
   // Services by class.
   unsigned int cls[MPC_N];
   map_classServices(sys, cls);
   static const int order[] = {MPC_FRIENDLY, MPC_NEUTRAL, MPC_UNINHABITED, MPC_RESTRICTED, MPC_HOSTILE, MPC_UNKNOWN};
   static const char* fmt[MPC_N] = {"#F+ %s#0\n", "#N~ %s#0\n", "#I= %s#0\n", "#R* %s#0\n", "#H!! %s#0\n",
                                    "#I? %s#0\n"};
   static const unsigned int svc[] = {PLANET_SERVICE_LAND,     PLANET_SERVICE_REFUEL,   PLANET_SERVICE_BAR,
                                      PLANET_SERVICE_MISSIONS, PLANET_SERVICE_COMMODITY, PLANET_SERVICE_OUTFITS,
                                      PLANET_SERVICE_SHIPYARD, PLANET_SERVICE_BLACKMARKET};
   static const char* svcname[] = {N_("Land"),      N_("Refuel"),  N_("Bar"),      N_("Missions"),
                                   N_("Commodity"), N_("Outfits"), N_("Shipyard"), N_("Black Market")};
   std::string services;
   // For each service, the first class in order that offers it wins. Example: refuelling at both a
   // friendly and a hostile planet shows only "+ Refuel"; each service appears once at most.
   for (int s = 0; s < 8; s++)
      for (int c : order)
         if (cls[c] & svc[s]) {
            snprintf(buf, sizeof(buf), fmt[c], _(svcname[s]));
            services += buf;
            break;
         }
   if (services.empty())
      services = _("None");
   window_modifyText(wid, "txtServices", services.c_str());

   // 9. Features.
   if (map_mode != MAPMODE_TRADE) {
      std::string feat = map_featuresText(sys);
      if (!feat.empty()) {
         snprintf(buf, sizeof(buf), "#n%s:#0 %s", _(sys->name.c_str()), feat.c_str());
         window_modifyText(wid, "txtSystemStatus", buf);
      }
   }
   // 10. The player.
   map_playerLine(wid, sys, _(sys->name.c_str()));
}


/*
 * Modes and the trade view.
 */

static int map_ncommodSlots(void) {
   // One slot per economy commodity; commod_known never holds more.
   return array_size(econ_comm);
}

void map_genModeList(void) {
   // Reuses the existing commod_known buffer by zeroing it. This assumes the commodity count is
   // unchanged since the first allocation.
   int slots = map_ncommodSlots();
   if (commod_known == nullptr)
      commod_known = static_cast<Commodity**>(calloc(slots + 1, sizeof(Commodity*)));
   else
      memset(commod_known, 0, (slots + 1) * sizeof(Commodity*));
   int n = 0;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* p = sys->planets[j];
         if (!planet_isKnown(p))
            continue;
         // Distinct commodities of known planets in system order, stopping at the slot count. The
         // last slot stays null as the terminator.
         for (int k = 0; k < array_size(p->commodities) && n < slots; k++) {
            Commodity* c = p->commodities[k];
            int seen = 0;
            for (int l = 0; l < n && !seen; l++)
               seen = (commod_known[l] == c);
            if (!seen)
               commod_known[n++] = c;
         }
      }
   }
   for (int i = 0; i < array_size(map_modes); i++)
      free(map_modes[i]);
   array_free(map_modes);
   // Example: three commodities give 8 labels, Travel, Discovery and a Cost and Trade pair for
   // each.
   map_modes = array_create_size<char*>(2 + 2 * n);
   array_push_back(&map_modes, strdup(_("Travel (Default)")));
   array_push_back(&map_modes, strdup(_("Discovery")));
   char buf[256];
   for (int i = 0; i < n; i++) {
      const char* name = _(commod_known[i]->name.c_str());
      snprintf(buf, sizeof(buf), _("%s: Cost"), name);
      array_push_back(&map_modes, strdup(buf));
      snprintf(buf, sizeof(buf), _("%s: Trade"), name);
      array_push_back(&map_modes, strdup(buf));
   }
}

// Rebuilds the lists and picks the commodity by name. A null or unlisted commodity leaves
// cur_commod at -1. map_mode is not changed here.
void map_setCommodity(const Commodity* c) {
   map_genModeList();
   if (commod_known == nullptr) {
      WARN(_("commod_known has not been populated."));
      cur_commod = -1;
      return;
   }
   cur_commod = -1;
   // Stops at the null terminator, so the search never runs past the filled entries.
   for (int i = 0; c != nullptr && commod_known[i] != nullptr; i++)
      if (commod_known[i]->name == c->name) {
         cur_commod = i;
         break;
      }
   map_update_commod_av_price();
}

// Null when no commodity is chosen, the list is missing, or the index is out of range.
static const Commodity* map_curCommodity(void) {
   if (cur_commod < 0 || commod_known == nullptr || cur_commod >= map_ncommodSlots())
      return nullptr;
   return commod_known[cur_commod];
}

static int map_planetTrades(const Planet* p, const Commodity* c) {
   for (int k = 0; k < array_size(p->commodities); k++)
      if (p->commodities[k] == c)
         return 1;
   return 0;
}

// The mean current price of a commodity over a system's known planets that
// trade it; 0 when none does.
static double map_sysMeanPrice(const StarSystem* sys, const Commodity* c, double* lo, double* hi) {
   double sum = 0.;
   int n = 0;
   // lo and hi are left at 0 when no known planet trades it; callers read hi <= 0 as no price
   // information.
   if (lo != nullptr)
      *lo = 0.;
   if (hi != nullptr)
      *hi = 0.;
   for (int j = 0; j < array_size(sys->planets); j++) {
      const Planet* p = sys->planets[j];
      if (!planet_isKnown(p) || !map_planetTrades(p, c))
         continue;
      double price = (double)economy_getPriceAtTime(c, p, velk_time);
      // The first price sets both lo and hi, so a single trader gives lo = hi = mean.
      if (lo != nullptr && (n == 0 || price < *lo))
         *lo = price;
      if (hi != nullptr && (n == 0 || price > *hi))
         *hi = price;
      sum += price;
      n++;
   }
   return (n > 0) ? sum / n : 0.;
}

void map_update_commod_av_price(void) {
   const Commodity* c = map_curCommodity();
   commod_av_gal_price = 0.;
   // The average is only wanted for the Cost view with a selection; otherwise it stays 0.
   if (c == nullptr || map_selected < 0 || cur_commod_mode != 0)
      return;
   double total = 0.;
   int nsys = 0;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (!sys_isKnown(sys) || array_size(sys->planets) == 0)
         continue;
      double mean = map_sysMeanPrice(sys, c, nullptr, nullptr);
      // A mean of 0 also stands for no trader, so the known traders are checked separately. Each
      // trading system weighs the same regardless of its planet count. Example: system means of
      // 100 and 200 give 150.
      int any = 0;
      for (int j = 0; j < array_size(sys->planets) && !any; j++)
         any = planet_isKnown(sys->planets[j]) && map_planetTrades(sys->planets[j], c);
      if (any) {
         total += mean;
         nsys++;
      }
   }
   commod_av_gal_price = (nsys > 0) ? total / nsys : 0.;
}

// Destroys the list widget only if it is shown.
static void map_hideModeList(unsigned int wid) {
   if (listMapModeVisible) {
      window_destroyWidget(wid, "lstMapMode");
      listMapModeVisible = 0;
   }
}

void map_buttonCommodity(unsigned int wid, const char* str) {
   (void)str;
   // Ctrl toggles between travel mode and the mode used before, without opening the list.
   SDL_Keymod mod = (SDL_Keymod)(SDL_GetModState() | toolkit_heldMod());
   if (mod & KMOD_CTRL) {
      if (map_mode != MAPMODE_TRAVEL) {
         map_mode_last = map_mode;
         cur_commod_last = cur_commod;
         cur_commod_mode_last = cur_commod_mode;
         map_mode = MAPMODE_TRAVEL;
         cur_commod = -1;
      } else {
         map_mode = map_mode_last;
         cur_commod_mode = cur_commod_mode_last;
         // Restoring maps a missing commodity to the first one and drops an index past the
         // commodity count. Example: three commodities give 8 labels and (8 - 1) / 2 = 3, so index
         // 3 becomes -1.
         cur_commod = (cur_commod_last == -1) ? 0 : cur_commod_last;
         if (cur_commod >= (array_size(map_modes) - 1) / 2)
            cur_commod = -1;
      }
      map_hideModeList(wid);
      map_update(wid);
      return;
   }
   // A second press on the button hides the list.
   if (listMapModeVisible) {
      map_hideModeList(wid);
      return;
   }
   int n = array_size(map_modes);
   // The list gets its own strdup'd copies of the labels; at least one slot is allocated even for
   // an empty list.
   char** items = static_cast<char**>(malloc(sizeof(char*) * std::max(n, 1)));
   for (int i = 0; i < n; i++)
      items[i] = strdup(map_modes[i]);
   // Inverse of map_modeUpdate's mapping. Example: commodity 1 in the Trade view gives 2 + 2 × 1 +
   // 1 = 5.
   int def = 0;
   if (map_mode == MAPMODE_DISCOVER)
      def = 1;
   else if (map_mode == MAPMODE_TRADE)
      def = 2 + 2 * cur_commod + cur_commod_mode;
   window_addList(wid, -10, 60, 200, 200, "lstMapMode", items, n, def, map_modeUpdate, nullptr);
   // Set to 2 so the call right after only moves the state to 1 and updates; the default item does
   // not change the mode.
   listMapModeVisible = 2;
   map_modeUpdate(wid, "lstMapMode");
   window_setFocus(wid, "lstMapMode");
}

void map_modeUpdate(unsigned int wid, const char* str) {
   if (listMapModeVisible == 2)
      listMapModeVisible = 1;
   else if (listMapModeVisible == 1) {
      // Entries 0 and 1 are Travel and Discovery; from 2 on, each commodity has a pair. Example: 5
      // gives commodity (5 - 2) / 2 = 1 and view (5 - 2) % 2 = 1.
      int pos = toolkit_getListPos(wid, str);
      if (pos == 0 || pos == 1) {
         map_mode = (pos == 0) ? MAPMODE_TRAVEL : MAPMODE_DISCOVER;
         cur_commod = -1;
         cur_commod_mode = 0;
      } else if (pos >= 2) {
         map_mode = MAPMODE_TRADE;
         cur_commod = (pos - 2) / 2;
         cur_commod_mode = (pos - 2) % 2;
      }
      // The choice persists, so map_open restores it next time.
      set_map_mode = map_mode;
   }
   map_update(wid);
}

// The message is cut to 79 characters. When the translation has a line break, the second line is
// drawn 15 units above the system and the first 10 units below it; without one, a single line goes
// below.
void map_renderCommodIgnorance(double x0, double y0, const StarSystem* sys, const char* name) {
   char buf[80];
   snprintf(buf, sizeof(buf), _("No price info for\n%s here"), _(name));
   char* brk = strchr(buf, '\n');
   int w = 0;
   double xc = x0 + sys->pos.x * map_zoom;
   if (brk == nullptr) {
      w = gl_printWidthRaw(&gl_smallFont, buf);
      gl_printRaw(&gl_smallFont, xc - w / 2., y0 + (sys->pos.y + 10.) * map_zoom, &cRed, -1., buf);
      return;
   }
   *brk = '\0';
   const char* second = brk + 1;
   w = gl_printWidthRaw(&gl_smallFont, second);
   gl_printRaw(&gl_smallFont, xc - w / 2., y0 + (sys->pos.y - 15.) * map_zoom, &cRed, -1., second);
   w = gl_printWidthRaw(&gl_smallFont, buf);
   gl_printRaw(&gl_smallFont, xc - w / 2., y0 + (sys->pos.y + 10.) * map_zoom, &cRed, -1., buf);
}

std::string map_factionPresenceText(const StarSystem* sys, int omniscient) {
   char buf[1024];
   size_t len = 0;
   int listed = 0;
   buf[0] = '\0';
   for (int i = 0; sys != nullptr && i < array_size(sys->presences); i++) {
      const SystemPresence* sp = &sys->presences[i];
      // Factions with no positive presence are never listed.
      if (sp->value <= 0.)
         continue;
      const char* name = nullptr;
      if (omniscient) {
         // Faction id 1 is labelled Escort; an id of no faction gets a warning and an empty name.
         if (sp->faction == 1)
            name = _("Escort");
         else if (faction_isFaction(sp->faction))
            name = faction_name(sp->faction);
         else
            WARN(_("Faction id '%ld' is invalid."), (long)sp->faction);
      } else {
         // Outside the editor, the first unknown faction adds one "Unknown" entry and ends the
         // list, so no faction after it is listed, known or not.
         if (!map_factionKnown(sp->faction)) {
            len += scnprintf(&buf[len], sizeof(buf) - len, "%s#0%s: #I%.0f", listed ? "\n" : "", _("Unknown"),
                             sp->value);
            listed = 1;
            break;
         }
         name = faction_shortname(sp->faction);
      }
      // Entries are joined by line breaks, values rounded to whole numbers, and the buffer is
      // bounded by scnprintf.
      len += scnprintf(&buf[len], sizeof(buf) - len, "%s#%c%s%s:#0 %.0f", listed ? "\n" : "",
                       faction_getColourChar(sp->faction), faction_getSymbol(sp->faction),
                       (name != nullptr) ? name : "", sp->value);
      listed = 1;
   }
   // Nothing listed, including a null system, gives "None".
   if (!listed)
      return _("None");
   return buf;
}

void map_updateFactionPresence(unsigned int wid, const StarSystem* sys, int omniscient) {
   window_modifyText(wid, "txtPresence", map_factionPresenceText(sys, omniscient).c_str());
}


/*
 * Drawing.
 */

static void map_record(const char* layer, const StarSystem* sys, double x, double y, double a, double b,
                       const glColour* c, const glColour* c2 = nullptr) {
   if (map_drawHook == nullptr)
      return;
   MapDrawRecord rec{layer, sys, x, y, a, b, c, c2};
   map_drawHook(&rec);
}

double map_systemRadius(void) {
   if (map_zoom < 0.75)
      return 6.;
   if (map_zoom > 2.5)
      return 20.;
   return round(8. * map_zoom);
}

// The blink: from 1 to 0.5 and back every 1.5 s.
static double map_blink(void) {
   double t = (double)(velk_ticks() % 1500);
   // Example: t = 375 gives (0.5 + 1) / 2 = 0.75.
   return (fabs(750. - t) / 750. + 1.) / 2.;
}

// Streams up to six vertices (positions, then colours) through the map's buffer
// and draws them with the per-vertex-colour program.
static void map_drawSmooth(const GLfloat* pos, const GLfloat* col, int n, GLenum mode) {
   // Rebuilt on demand, since map_exit frees the buffer.
   if (map_vbo == nullptr)
      map_vbo = gl_vboCreateStream(sizeof(GLfloat) * 6 * 6, nullptr);
   // All positions first, then all colours, matching the attribute offsets below; n may not exceed
   // 6.
   GLfloat data[36];
   memcpy(data, pos, sizeof(GLfloat) * 2 * n);
   memcpy(data + 2 * n, col, sizeof(GLfloat) * 4 * n);
   gl_vboSubData(map_vbo, 0, sizeof(GLfloat) * 6 * n, data);
   glUseProgram(shaders.smooth.program);
   glEnableVertexAttribArray(shaders.smooth.vertex);
   glEnableVertexAttribArray(shaders.smooth.vertex_color);
   gl_vboActivateAttribOffset(map_vbo, shaders.smooth.vertex, 0, 2, GL_FLOAT, 0);
   gl_vboActivateAttribOffset(map_vbo, shaders.smooth.vertex_color, sizeof(GLfloat) * 2 * n, 4, GL_FLOAT, 0);
   gl_Matrix4_Uniform(shaders.smooth.projection, &gl_view_matrix);
   glDrawArrays(mode, 0, n);
   glDisableVertexAttribArray(shaders.smooth.vertex);
   glDisableVertexAttribArray(shaders.smooth.vertex_color);
   glUseProgram(0);
}

// The colour's own alpha is replaced by a.
static void map_setCol(GLfloat* dst, const glColour* c, double a) {
   dst[0] = (GLfloat)c->r;
   dst[1] = (GLfloat)c->g;
   dst[2] = (GLfloat)c->b;
   dst[3] = (GLfloat)a;
}

// A band from (x1, y1) through its midpoint to (x2, y2), half-widths hw1 at
// the start, hw2 at the end (their mean at the midpoint).
static void map_drawBand(double x1, double y1, double x2, double y2, double hw1, double hw2, const glColour* c1,
                         const glColour* cm, const glColour* c2, double alpha) {
   double dx = x2 - x1, dy = y2 - y1;
   double len = hypot(dx, dy);
   // A zero-length band is skipped, since its normal cannot be computed.
   if (len <= 0.)
      return;
   double nx = -dy / len, ny = dx / len;
   double mx = (x1 + x2) / 2., my = (y1 + y2) / 2., hwm = (hw1 + hw2) / 2.;
   // Three pairs of vertices, left and right of the line at the start, the midpoint and the end,
   // make a strip of four triangles. The colours change at the midpoint.
   GLfloat pos[12] = {(GLfloat)(x1 + nx * hw1), (GLfloat)(y1 + ny * hw1), (GLfloat)(x1 - nx * hw1),
                      (GLfloat)(y1 - ny * hw1), (GLfloat)(mx + nx * hwm), (GLfloat)(my + ny * hwm),
                      (GLfloat)(mx - nx * hwm), (GLfloat)(my - ny * hwm), (GLfloat)(x2 + nx * hw2),
                      (GLfloat)(y2 + ny * hw2), (GLfloat)(x2 - nx * hw2), (GLfloat)(y2 - ny * hw2)};
   GLfloat col[24];
   map_setCol(col, c1, alpha);
   map_setCol(col + 4, c1, alpha);
   map_setCol(col + 8, cm, alpha);
   map_setCol(col + 12, cm, alpha);
   map_setCol(col + 16, c2, alpha);
   map_setCol(col + 20, c2, alpha);
   map_drawSmooth(pos, col, 6, GL_TRIANGLE_STRIP);
}

void map_renderDecorators(double x0, double y0, int editor, double alpha) {
   // Decorators are drawn white at a third of the layer's alpha.
   glColour c = {1.f, 1.f, 1.f, (float)(alpha / 3.)};
   for (int i = 0; i < array_size(decorator_stack); i++) {
      const MapDecorator* d = &decorator_stack[i];
      if (d->image == nullptr)
         continue;
      // In the editor everything is visible. Otherwise a decorator shows once a known, shown
      // system lies within detection_radius of it on both axes, a square and not a circle.
      int visible = editor;
      for (int j = 0; !visible && j < array_size(systems_stack); j++) {
         const StarSystem* sys = &systems_stack[j];
         if (!sys_isKnown(sys) || sys_isFlag(sys, SYSTEM_HIDDEN))
            continue;
         visible = fabs(d->x - sys->pos.x) < d->detection_radius && fabs(d->y - sys->pos.y) < d->detection_radius;
      }
      if (!visible)
         continue;
      int sw = (int)(d->image->cell_w * map_zoom), sh = (int)(d->image->cell_h * map_zoom);
      // The image is centred on its position and scaled by the zoom.
      double x = x0 + d->x * map_zoom - sw / 2, y = y0 + d->y * map_zoom - sh / 2;
      gl_blitTexture(d->image, x, y, sw, sh, 0., 0., d->image->cell_rel_w, d->image->cell_rel_h, &c, 0.);
      map_record("decorator", nullptr, x0 + d->x * map_zoom, y0 + d->y * map_zoom, sw, sh, &c);
   }
}

void map_renderFactionDisks(double x0, double y0, double r, int editor, double alpha) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (sys_isFlag(sys, SYSTEM_HIDDEN) || (!editor && !sys_isKnown(sys)))
         continue;
      // A single faction among the shown real planets picks the disk colour. A second, different
      // faction switches to the system's own faction, and a system with no faction planet gets no
      // disk.
      int f = 0;
      for (int j = 0; j < array_size(sys->planets); j++) {
         const Planet* p = sys->planets[j];
         if (!p->real || (!editor && !planet_isKnown(p)))
            continue;
         if (!editor && p->faction != 0 && !map_factionKnown(p->faction))
            continue;
         if (p->faction == 0)
            continue;
         if (f == 0)
            f = p->faction;
         else if (p->faction != f) {
            f = sys->faction;
            break;
         }
      }
      if (f <= 0 || !faction_isFaction(f))
         continue;
      // The radius grows with the square root of the owner's presence. Example: presence 100 at
      // zoom 1 gives 0.5 × (50 + 30) = 40 pixels.
      double R = 0.5 * map_zoom * (50. + 3. * sqrt(std::max(0., sys->owner_presence)));
      glColour c = *faction_getColour(f);
      c.a = (float)(0.6 * alpha);
      double tx = x0 + sys->pos.x * map_zoom, ty = y0 + sys->pos.y * map_zoom;
      glUseProgram(shaders.factiondisk.program);
      // The shader gets the system circle's radius relative to the disk.
      glUniform1f(shaders.factiondisk.paramf, (GLfloat)(r / R));
      gl_renderShader(tx, ty, R, R, 0., &shaders.factiondisk, &c, 1);
      map_record("disk", sys, tx, ty, R, 0., faction_getColour(f));
   }
}

// The colour of a lane's end at a system, by the jump leaving it there.
static const glColour* map_laneStart(const JumpPoint* jp) {
   // Exit-only jumps start black and hidden jumps in the hidden colour; all other jumps start in
   // the normal lane colour.
   if (jp_isFlag(jp, JP_EXITONLY))
      return &cBlack;
   if (jp_isFlag(jp, JP_HIDDEN))
      return &cHyperspaceHiddenLine;
   return &cHyperspaceLine;
}

// The colour at the far end, by the jump back: a known ordinary one keeps the
// lane's colour, a hidden one fades to the hidden colour, anything else to black.
static const glColour* map_laneEnd(const JumpPoint* back, int editor) {
   if (back == nullptr)
      return &cBlack;
   if ((editor || jp_isFlag(back, JP_KNOWN)) && !jp_isFlag(back, JP_HIDDEN) && !jp_isFlag(back, JP_EXITONLY))
      return &cHyperspaceLine;
   if (jp_isFlag(back, JP_HIDDEN))
      return &cHyperspaceHiddenLine;
   return &cBlack;
}

// Averages the square roots and squares the result. Example: 1 and 0 give 0.25, which darkens a
// lane's midpoint between unlike ends.
static double map_mixChannel(double a, double b) {
   double m = (sqrt(std::max(0., a)) + sqrt(std::max(0., b))) / 2.;
   return m * m;
}

void map_renderJumps(double x0, double y0, double r, int editor) {
   // The width is 1 below zoom 0.5 and 4 above zoom 2, otherwise 2 × zoom, then divided by the
   // screen scale.
   double lw = (map_zoom < 0.5) ? 1. : (map_zoom > 2. ? 4. : 2. * map_zoom);
   lw *= (gl_screen.scale > 0.) ? 1. / gl_screen.scale : 1.;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (sys_isFlag(sys, SYSTEM_HIDDEN) || (!editor && !sys_isKnown(sys)))
         continue;
      // Each known jump draws its own lane from its system, so a two-way connection is drawn
      // twice, once from each end.
      for (int j = 0; j < array_size(sys->jumps); j++) {
         const JumpPoint* jp = &sys->jumps[j];
         const StarSystem* t = jp->target;
         if (t == nullptr || sys_isFlag(t, SYSTEM_HIDDEN))
            continue;
         if (!editor && !jp_isFlag(jp, JP_KNOWN))
            continue;
         const glColour* cs = map_laneStart(jp);
         const glColour* ce = map_laneEnd(jp->return_jump, editor);
         double x1 = x0 + sys->pos.x * map_zoom, y1 = y0 + sys->pos.y * map_zoom;
         double x2 = x0 + t->pos.x * map_zoom, y2 = y0 + t->pos.y * map_zoom;
         map_record("lane", sys, x1, y1, x2, y2, cs, ce);
         // A long-range jump gets only two stubs, 8 × r long, fading from the end colour to
         // transparent, instead of a full band. Its lane is still recorded above.
         if (jp_isFlag(jp, JP_LONGRANGE)) {
            double dx = x2 - x1, dy = y2 - y1, len = hypot(dx, dy);
            if (len <= 0.)
               continue;
            double ux = dx / len * 8. * r, uy = dy / len * 8. * r;
            double nx = -dy / len * lw / 2., ny = dx / len * lw / 2.;
            const double ends[2][2] = {{x1, y1}, {x2, y2}};
            const glColour* cols[2] = {cs, ce};
            for (int e = 0; e < 2; e++) {
               double sx = ends[e][0], sy = ends[e][1], dir = (e == 0) ? 1. : -1.;
               GLfloat pos[8] = {(GLfloat)(sx + nx), (GLfloat)(sy + ny), (GLfloat)(sx - nx), (GLfloat)(sy - ny),
                                 (GLfloat)(sx + dir * ux + nx), (GLfloat)(sy + dir * uy + ny),
                                 (GLfloat)(sx + dir * ux - nx), (GLfloat)(sy + dir * uy - ny)};
               GLfloat col[16];
               map_setCol(col, cols[e], 1.);
               map_setCol(col + 4, cols[e], 1.);
               map_setCol(col + 8, cols[e], 0.);
               map_setCol(col + 12, cols[e], 0.);
               map_drawSmooth(pos, col, 4, GL_TRIANGLE_STRIP);
            }
            continue;
         }
         glColour cm = {(float)map_mixChannel(cs->r, ce->r), (float)map_mixChannel(cs->g, ce->g),
                        (float)map_mixChannel(cs->b, ce->b), 1.f};
         map_drawBand(x1, y1, x2, y2, lw / 2., lw / 2., cs, &cm, ce, 0.8);
      }
   }
}

// The route: its segments coloured by how far the fuel goes.
static void map_renderPath(double x0, double y0, double alpha, double b) {
   // Without a current system or a route nothing is drawn.
   if (cur_system == nullptr || array_size(map_path) == 0)
      return;
   const Pilot* p = player.p;
   int limited = (p != nullptr && p->fuel_consumption > 0.);
   int f = limited ? (int)floor(p->fuel / p->fuel_consumption) : -1;
   // Without a ship every segment counts as beyond the fuel.
   if (p == nullptr) {
      limited = 1;
      f = 0;
   }
   double m = std::min(map_zoom, 1.5);
   // The route pulses with the blink. Example: b = 1 gives full alpha and b = 0.5 gives 0.125 of
   // it.
   double a = (1.75 * b - 0.75) * alpha;
   const StarSystem* from = cur_system;
   int k = 0;
   for (int i = 0; i < array_size(map_path); i++) {
      const StarSystem* to = map_path[i];
      // Hidden systems are skipped: a hidden target keeps the last start, and a hidden start is
      // replaced by the next shown system. Only segments actually drawn advance k.
      if (sys_isFlag(to, SYSTEM_HIDDEN) || sys_isFlag(from, SYSTEM_HIDDEN)) {
         if (!sys_isFlag(to, SYSTEM_HIDDEN))
            from = to;
         continue;
      }
      const glColour* c;
      double w1, w2;
      // Example: fuel for 2 jumps on a 4-hop route gives the start colour at width 8, then 8
      // narrowing to 4, then two unreachable segments at width 4, all scaled by the zoom up to
      // 1.5.
      if (limited && k >= f) {
         c = &cHyperspacePathUnreachable;
         w1 = w2 = 4. * m;
      } else {
         c = (k == 0 && f != 0) ? &cHyperspacePathStart : &cHyperspacePathReachable;
         w1 = 8. * m;
         w2 = (limited && k == f - 1) ? 4. * m : 8. * m;
      }
      double x1 = x0 + from->pos.x * map_zoom, y1 = y0 + from->pos.y * map_zoom;
      double x2 = x0 + to->pos.x * map_zoom, y2 = y0 + to->pos.y * map_zoom;
      map_drawBand(x1, y1, x2, y2, w1, w2, c, c, c, a);
      map_record("route", from, x1, y1, w1, w2, c);
      from = to;
      k++;
   }
}

// The dot colour of a system by its faction and what its planets allow.
static const glColour* map_systemColour(const StarSystem* sys, int editor) {
   int f = 0;
   double best = 0.;
   int settled = 0;
   // The first shown planet of the system's own known faction settles the colour. Otherwise the
   // known faction with the largest presence among the shown planets wins.
   for (int j = 0; j < array_size(sys->planets) && !settled; j++) {
      const Planet* p = sys->planets[j];
      if (!p->real || (!editor && !planet_isKnown(p)))
         continue;
      if ((editor || map_factionKnown(p->faction)) && p->faction == sys->faction && sys->faction != 0) {
         f = sys->faction;
         settled = 1;
         break;
      }
      if (p->faction == 0 || (!editor && !map_factionKnown(p->faction)))
         continue;
      double pres = system_getPresence(sys, p->faction);
      if (pres > best) {
         best = pres;
         f = p->faction;
      }
   }
   // The editor uses only two colours, one for systems with a faction planet and one for those
   // without.
   if (editor)
      return (f != 0) ? &cNeutral : &cInert;
   unsigned int cls[MPC_N];
   map_classServices(sys, cls);
   unsigned int others = cls[MPC_FRIENDLY] | cls[MPC_NEUTRAL] | cls[MPC_UNINHABITED] | cls[MPC_HOSTILE] |
                         cls[MPC_UNKNOWN];
   // A system where only restricted planets offer landing is marked restricted, whatever its
   // faction.
   if ((cls[MPC_RESTRICTED] & PLANET_SERVICE_LAND) && !(others & PLANET_SERVICE_LAND))
      return &cRestricted;
   if (f != 0 && faction_isFaction(f))
      return faction_getColour(f);
   return &cInert;
}

// True when the point lies in the widget extended by r past its right and bottom edges.
static int map_onWidget(double tx, double ty, double bx, double by, double w, double h, double r) {
   return !(tx < bx || ty < by || tx > bx + w + r || ty > by + h + r);
}

void map_renderSystems(double bx, double by, double x0, double y0, double w, double h, double r, int editor) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (!editor && (sys_isFlag(sys, SYSTEM_HIDDEN) || !map_isSelectable(sys)))
         continue;
      double tx = x0 + sys->pos.x * map_zoom, ty = y0 + sys->pos.y * map_zoom;
      if (!map_onWidget(tx, ty, bx, by, w, h, r))
         continue;
      // Every system gets an outline except in discovery mode. There, unknown systems draw nothing
      // at all, though they are still recorded.
      if (map_mode != MAPMODE_DISCOVER || editor)
         gl_drawCircle(tx, ty, r, &cInert, 0);
      map_record("system", sys, tx, ty, r, 0., &cInert);
      if (!editor && !sys_isKnown(sys))
         continue;
      if (map_mode == MAPMODE_DISCOVER && !editor) {
         gl_drawCircle(tx, ty, r, &cInert, 0);
         // In discovery mode only an explored system gets a gold dot, ringed in black.
         if (sys_isFlag(sys, SYSTEM_EXPLORED)) {
            gl_drawCircle(tx, ty, 0.65 * r, &cBlack, 1);
            gl_drawCircle(tx, ty, 0.5 * r, &cGold, 1);
         }
         continue;
      }
      if (!system_hasPlanet(sys))
         continue;
      // The dot needs at least one known real planet; in the editor it needs none.
      int anyKnown = editor;
      for (int j = 0; j < array_size(sys->planets) && !anyKnown; j++)
         anyKnown = sys->planets[j]->real && planet_isKnown(sys->planets[j]);
      if (!anyKnown)
         continue;
      const glColour* c = map_systemColour(sys, editor);
      gl_drawCircle(tx, ty, 0.65 * r, &cBlack, 1);
      gl_drawCircle(tx, ty, 0.5 * r, c, 1);
      map_record("dot", sys, tx, ty, 0.5 * r, 0., c);
   }
}

void map_renderNames(double bx, double by, double x0, double y0, double w, double h, int editor, double alpha) {
   // Names vanish at zoom 0.5 and below. The default font replaces the small one from zoom 1.5 up.
   if (map_zoom <= 0.5)
      return;
   const glFont* font = (map_zoom >= 1.5) ? &gl_defFont : &gl_smallFont;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (sys_isFlag(sys, SYSTEM_HIDDEN))
         continue;
      // A system marked by a mission is named even while unknown, in grey.
      if (!editor && !sys_isKnown(sys) && !sys_isFlag(sys, SYSTEM_MARKED))
         continue;
      const char* name = _(sys->name.c_str());
      double tx = x0 + (12. + sys->pos.x) * map_zoom;
      double ty = y0 + sys->pos.y * map_zoom - font->h / 2.;
      int tw = gl_printWidthRaw(font, name);
      // Names that lie entirely outside the widget are skipped.
      if (tx + tw < bx || tx > bx + w || ty + font->h < by || ty > by + h)
         continue;
      glColour c = sys_isKnown(sys) ? cFontWhite : cFontGrey;
      c.a = (float)alpha;
      gl_printRaw(font, tx, ty, &c, -1., name);
      map_record("name", sys, tx, ty, 0., 0., sys_isKnown(sys) ? &cFontWhite : &cFontGrey);
   }
   if (!editor || map_zoom <= 1.)
      return;
   // The editors label every jump with its express mark or radar change.
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      for (int j = 0; j < array_size(sys->jumps); j++) {
         const JumpPoint* jp = &sys->jumps[j];
         if (jp->target == nullptr)
            continue;
         double dx = jp->target->pos.x - sys->pos.x, dy = jp->target->pos.y - sys->pos.y;
         double d = hypot(dx, dy);
         if (d <= 0.)
            continue;
         // Labels sit 30% along a jump that is longer than 50 pixels on screen, and 15 pixels out
         // on a shorter one. Example: rdr_range_mod 0.9 reads "-10%".
         double off = (d * map_zoom > 50.) ? 0.3 * d * map_zoom : 15.;
         double tx = x0 + sys->pos.x * map_zoom + dx / d * off, ty = y0 + sys->pos.y * map_zoom + dy / d * off;
         char buf[32];
         if (jp_isFlag(jp, JP_EXPRESS))
            snprintf(buf, sizeof(buf), "#g∞#0");
         else
            snprintf(buf, sizeof(buf), "%+.f%%", (jp->rdr_range_mod - 1.) * 100.);
         gl_printRaw(&gl_smallFont, tx, ty, &cGrey70, -1., buf);
      }
   }
}

static void map_renderMarkers(double x0, double y0, double r, double a) {
   static const glColour* cols[5] = {&cMarkerNew, &cMarkerPlot, &cMarkerHigh, &cMarkerLow, &cMarkerComputer};
   // The drawing order of the kinds and where each count is kept: offers of the
   // mission computer (marker kind 4), then plot, high, low and accepted
   // computer missions.
   static const int counts[5] = {4, SYSMARKER_PLOT, SYSMARKER_HIGH, SYSMARKER_LOW, SYSMARKER_COMPUTER};
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (!sys_isFlag(sys, SYSTEM_MARKED) && !sys_isFlag(sys, SYSTEM_CMARKED))
         continue;
      int n = 0;
      for (int k = 0; k < 5; k++)
         n += std::max(0, sys->marker_counts[k]);
      if (n == 0)
         continue;
      static const double bases[] = {45., 45., 30., 45., 18.};
      // The first marker's angle by count: 1 or 2 give 45°, 3 gives 30°, 4 gives 45°, 5 gives 18°,
      // and more give 90°. The markers are then spread evenly at 360° / n.
      double base = ((n <= 5) ? bases[n - 1] : 90.) * M_PI / 180.;
      double tx = x0 + sys->pos.x * map_zoom, ty = y0 + sys->pos.y * map_zoom;
      int m = 0;
      for (int kind = 0; kind < 5; kind++)
         for (int j = 0; j < sys->marker_counts[counts[kind]]; j++, m++) {
            double ang = base + m * 2. * M_PI / n;
            const glColour* c = cols[kind];
            double dist = 3. * r, size = 2. * r;
            // Markers of the first kind are smaller and closer in; the first of them takes the
            // highlight colour at full size when the system has SYSTEM_PMARKED.
            if (kind == 0) {
               dist = 2.5 * r;
               size = 1.5 * r;
               if (j == 0 && sys_isFlag(sys, SYSTEM_PMARKED)) {
                  c = &cMarkerNewHilight;
                  dist = 3. * r;
                  size = 2. * r;
               }
            }
            glColour col = *c;
            col.a = (float)a;
            glUseProgram(shaders.sysmarker.program);
            glUniform1i(shaders.sysmarker.parami, kind == 0 ? 1 : 0);
            double mx = tx + dist * cos(ang), my = ty + dist * sin(ang);
            gl_renderShader(mx, my, size, size, ang, &shaders.sysmarker, &col, 1);
            map_record("marker", sys, mx, my, ang, size, c);
         }
   }
}

// Calls f(system, x, y) for every known, shown system with planets whose circle lies on
// the widget: the systems the commodity view writes a price beside.
template <typename F>
static void map_eachPricedSystem(double bx, double by, double x0, double y0, double w, double h, double r, F f) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* sys = &systems_stack[i];
      if (sys_isFlag(sys, SYSTEM_HIDDEN) || !map_isSelectable(sys) || !sys_isKnown(sys) ||
          array_size(sys->planets) == 0)
         continue;
      double tx = x0 + sys->pos.x * map_zoom, ty = y0 + sys->pos.y * map_zoom;
      if (map_onWidget(tx, ty, bx, by, w, h, r))
         f(sys, tx, ty);
   }
}

void map_renderSysBlack(double bx, double by, double x0, double y0, double w, double h, double r) {
   // A dark disk on every priced system, used when the selection gives no reference price.
   map_eachPricedSystem(bx, by, x0, y0, w, h, r,
                        [&](const StarSystem*, double tx, double ty) { gl_drawCircle(tx, ty, r, &cGrey10, 1); });
}

// A price difference as the map writes it: rounded to whole credits, never "-0".
static double map_wholeCredits(double v) {
   // Example: -0.4 rounds to -0, which is returned as 0 so it prints as "+0".
   double rounded = std::round(v);
   return rounded == 0. ? 0. : rounded;
}

// Mixes two colours in linear light.
static glColour map_mix(const glColour* p, const glColour* q, double t) {
   return glColour{(float)(p->r * (1. - t) + q->r * t), (float)(p->g * (1. - t) + q->g * t),
                   (float)(p->b * (1. - t) + q->b * t), 1.f};
}

static void map_renderCommod(double bx, double by, double x0, double y0, double w, double h, double r) {
   const Commodity* c = map_curCommodity();
   StarSystem* sel = map_selectedSys();
   if (c == nullptr || sel == nullptr)
      return;
   double ref = 0., href = 0.;
   // The Trade view needs a reference. When landed in the selected system on a planet that trades
   // the commodity, its price is both buying and selling reference. Otherwise the selected
   // system's lowest and highest prices are used.
   if (cur_commod_mode == 1) {
      if (sel == cur_system && landed && land_planet != nullptr && map_planetTrades(land_planet, c))
         ref = href = (double)economy_getPriceAtTime(c, land_planet, velk_time);
      if (ref <= 0. && sys_isKnown(sel) && array_size(sel->planets) > 0) {
         double lo, hi;
         map_sysMeanPrice(sel, c, &lo, &hi);
         ref = lo;
         href = hi;
      }
      // With no reference price, a notice and dark disks replace the whole trade view.
      if (href <= 0.) {
         map_renderCommodIgnorance(x0, y0, sel, c->name.c_str());
         map_renderSysBlack(bx, by, x0, y0, w, h, r);
         return;
      }
   }
   const glFont* font = &gl_smallFont;
   map_eachPricedSystem(bx, by, x0, y0, w, h, r, [&](const StarSystem* sys, double tx, double ty) {
      double lo, hi;
      double mean = map_sysMeanPrice(sys, c, &lo, &hi);
      // A system with no known trader gets a dark disk and no text.
      if (hi <= 0.) {
         gl_drawCircle(tx, ty, r, &cGrey10, 1);
         map_record("price", sys, tx, ty, 0., 0., &cGrey10);
         return;
      }
      char buf[64];
      glColour tint;
      const glColour* textc = &cFontWhite;
      // Prices below the galaxy average fade from yellow toward blue, those above toward orange.
      // Example: mean 80 against an average of 100 gives tanh(1.25) ≈ 0.85 of blue.
      if (cur_commod_mode == 0) {
         double av = commod_av_gal_price;
         snprintf(buf, sizeof(buf), _("%.0f ¢/kt"), mean);
         if (av > mean)
            tint = map_mix(&cFontYellow, &cFontBlue, tanh(5. * (av / mean - 1.)));
         else
            tint = map_mix(&cFontYellow, &cFontOrange, tanh(5. * (mean / std::max(av, 1e-9) - 1.)));
         textc = &tint;
      } else {
         // Profit is the highest price here minus the lowest at the selection. Example: a
         // reference of 80 and a high of 150 show "+70". With no profit, the loss is this system's
         // low minus the selection's high, such as 60 − 120 = "-60".
         double profit = hi - ref;
         if (profit > 0.) {
            snprintf(buf, sizeof(buf), _("%+.0f ¢/kt"), profit);
            tint = map_mix(&cFontOrange, &cFontYellow, tanh(2. * profit / ref));
            textc = &cFontOrange;
         } else {
            snprintf(buf, sizeof(buf), _("%+.0f ¢/kt"), map_wholeCredits(lo - href));
            tint = map_mix(&cFontYellow, &cFontBlue, tanh(-2. * (lo - href) / href));
            textc = &cFontBlue;
         }
      }
      gl_drawCircle(tx, ty, r, &tint, 1);
      gl_printRaw(font, x0 + (12. + sys->pos.x) * map_zoom, ty - font->h / 2., textc, -1., buf);
      map_record("price", sys, tx, ty, 0., 0., textc);
   });
}

void map_render(double bx, double by, double w, double h, void* data) {
   (void)data;
   // 1. The layers' fades by mode.
   switch (map_mode) {
      case MAPMODE_DISCOVER:
         map_alpha_decorators = 0.;
         map_alpha_faction = map_minimal ? 0. : 0.5;
         map_alpha_path = 0.1;
         map_alpha_names = 1.;
         map_alpha_markers = 0.5;
         break;
      case MAPMODE_TRADE:
         map_alpha_decorators = map_alpha_faction = map_alpha_names = 0.;
         map_alpha_path = map_alpha_markers = 0.1;
         break;
      default:
         map_alpha_decorators = map_alpha_faction = map_minimal ? 0. : 1.;
         map_alpha_path = map_alpha_names = map_alpha_markers = 1.;
         break;
   }
   double r = map_systemRadius();
   // Screen position of the map origin, rounded to whole pixels so that lines and text stay sharp.
   double x0 = round(w / 2. - map_xpos + bx), y0 = round(h / 2. - map_ypos + by);
   double b = map_blink();
   // 2.-3. Background, decorators, disks and lanes.
   gl_renderRect(bx, by, w, h, &cBlack);
   if (map_alpha_decorators > 0.)
      map_renderDecorators(x0, y0, 0, map_alpha_decorators);
   if (map_alpha_faction > 0.)
      map_renderFactionDisks(x0, y0, r, 0, map_alpha_faction);
   map_renderJumps(x0, y0, r, 0);
   // 4.-7. Route, systems, names, markers.
   if (map_alpha_path > 0.)
      map_renderPath(x0, y0, map_alpha_path, b);
   map_renderSystems(bx, by, x0, y0, w, h, r, 0);
   if (map_alpha_names > 0.)
      map_renderNames(bx, by, x0, y0, w, h, 0, map_alpha_names);
   if (map_alpha_markers > 0.)
      map_renderMarkers(x0, y0, r, b * map_alpha_markers);
   // 8. Prices.
   StarSystem* sel = map_selectedSys();
   if (map_mode == MAPMODE_TRADE) {
      // In trade mode without a commodity the selection ring is not drawn either.
      if (map_curCommodity() == nullptr || sel == nullptr)
         sel = nullptr;
      else
         map_renderCommod(bx, by, x0, y0, w, h, r);
   }
   // 9. The blinking rings: the selection, then the current system.
   if (sel != nullptr) {
      // The selection's rings are smaller than the current system's, so both stay visible when
      // they are the same system.
      glColour wc = cWhite, bc = cBlack;
      wc.a = bc.a = (float)b;
      double tx = x0 + sel->pos.x * map_zoom, ty = y0 + sel->pos.y * map_zoom;
      gl_drawCircle(tx, ty, 1.5 * r, &wc, 0);
      gl_drawCircle(tx, ty, 1.75 * r, &bc, 0);
   }
   if (cur_system != nullptr) {
      glColour wc = cWhite, bc = cBlack;
      wc.a = bc.a = (float)b;
      double tx = x0 + cur_system->pos.x * map_zoom, ty = y0 + cur_system->pos.y * map_zoom;
      gl_drawCircle(tx, ty, 2. * r, &wc, 0);
      gl_drawCircle(tx, ty, 2.25 * r, &bc, 0);
   }
}


/*
 * Decorators.
 */

static void map_decorator_parse(MapDecorator* d, xmlNodePtr node) {
   // Only element children are read; an unknown element gets a warning and is skipped.
   xmlNodePtr cur = node->children;
   for (; cur != nullptr; cur = cur->next) {
      if (cur->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(cur, "image")) {
         // Image names are looked up under gfx/map/, and a failed load leaves the decorator
         // without an image, which the renderer skips.
         d->image = xml_parseTexture(cur, "gfx/map/%s", 1, 1, TEX_FLAG_MIPMAPS);
         if (d->image == nullptr)
            WARN(_("Could not load map decorator texture '%s'."), xml_get(cur) != nullptr ? xml_get(cur) : "");
      } else if (xml_isNode(cur, "x"))
         d->x = xml_getFloat(cur);
      else if (xml_isNode(cur, "y"))
         d->y = xml_getFloat(cur);
      else if (xml_isNode(cur, "detection_radius"))
         d->detection_radius = xml_getInt(cur);
      else if (xml_isNode(cur, "auto_fade"))
         d->auto_fade = xml_getInt(cur);
      else
         WARN(_("Map decorator has unknown node '%s'."), (const char*)cur->name);
   }
}

static void map_freeDecorators(void) {
   for (int i = 0; i < array_size(decorator_stack); i++)
      gl_freeTexture(decorator_stack[i].image);
   array_free(decorator_stack);
   decorator_stack = nullptr;
}

int map_load(void) {
   // Earlier decorators are freed first, so calling this again reloads the file.
   map_freeDecorators();
   decorator_stack = array_create_size<MapDecorator>(1);
   xmlDocPtr doc = xml_parsePhysFS(MAP_DECORATOR_DATA_PATH);
   // An unparsable file returns -1 and leaves the decorator list empty.
   if (doc == nullptr)
      return -1;
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, "map")) {
      xmlFreeDoc(doc);
      ERR(_("Malformed %s file: missing root element 'map'"), MAP_DECORATOR_DATA_PATH);
   }
   xmlNodePtr node = root->xmlChildrenNode;
   int elements = 0;
   for (xmlNodePtr n = node; n != nullptr; n = n->next)
      elements += (n->type == XML_ELEMENT_NODE);
   if (elements == 0) {
      xmlFreeDoc(doc);
      ERR(_("Malformed %s file: does not contain elements"), MAP_DECORATOR_DATA_PATH);
   }
   for (; node != nullptr; node = node->next) {
      // A quit asked for while the pack loads ends the reading here.
      SDL_Event event;
      // Events are drained between decorators; a quit request stops the reading, leaving the
      // decorators read so far.
      while (SDL_PollEvent(&event))
         if (event.type == SDL_QUIT)
            quit = 1;
      if (quit)
         break;
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "decorator")) {
         // Each decorator element grows the array by one and is filled in place.
         MapDecorator& d = array_grow(&decorator_stack);
         map_decorator_parse(&d, node);
      } else
         WARN(_("'%s' has unknown node '%s'."), MAP_DECORATOR_DATA_PATH, (const char*)node->name);
   }
   xmlFreeDoc(doc);
   return 0;
}
