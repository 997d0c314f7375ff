// Star map: route finding and the planned route, applying map outfits (the
// window itself is not built yet).
#include "map.hpp"

#include <vector>

#include "array.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "info.hpp"
#include "input.hpp"
#include "land.hpp"
#include "log.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "toolkit.hpp"

int map_init(void) {
   return 0;
}
OverlayMarker* ovr_markers = nullptr;
unsigned int mrk_idgen = 0;

void map_exit(void) {
   ovr_mrkFree();
   array_free(map_path);
   map_path = nullptr;
}

// Entering a system and the exit leave no marker behind.
void ovr_mrkFree(void) {
   array_free(ovr_markers);
   ovr_markers = nullptr;
}
void map_system_exit(void) {}

int map_load(void) {
   return 0;
}

int ovr_open = 0;

// The overlay map holds the cursor while it is shown.
void ovr_setOpen(int open) {
   open = (open != 0);
   if (open == ovr_open)
      return;
   ovr_open = open;
   if (open)
      input_mouseShow();
   else
      input_mouseHide();
}

void ovr_refresh(void) {}
void ovr_render(double dt) {
   (void)dt;
}

/*
 * Route finding and the planned route: the search, the selection and the route
 * autonav follows. They outlive the star map window, which only shows them.
 */
StarSystem** map_path = nullptr;
int map_selected = -1;
double map_xpos = 0.;
double map_ypos = 0.;
int map_landClicked = 0;
int map_infoClicked = 0;

namespace {
// A search node: its system, the node it was reached from and its jump count.
struct MapNode {
   int sys;
   int parent; // node index, -1 for the start
   int count;
   int removed; // taken off the open list when a cheaper node replaced it
};
} // namespace

// Whether a jump may be departed through by this search.
static int map_jumpUsable(const JumpPoint* jp, int ignore_known, int show_hidden) {
   if (jp->target == nullptr || jp_isFlag(jp, JP_EXITONLY))
      return 0;
   if (jp_isFlag(jp, JP_HIDDEN) && !show_hidden)
      return 0;
   if (!ignore_known && (!jp_isFlag(jp, JP_KNOWN) || !space_sysReachable(jp->target)))
      return 0;
   return 1;
}

// Breadth first: every jump costs one, so the open list's oldest node is always
// the cheapest, and a system keeps the first node made for it. The budget stops
// a search of a huge universe after 1000 expansions.
StarSystem** map_getJumpPath(const char* sysstart, const char* sysend, int ignore_known, int show_hidden,
                             StarSystem** old_data) {
   StarSystem* start;
   StarSystem* goal = system_get(sysend);
   int old = 0;
   if (old_data != nullptr) {
      old = array_size(old_data);
      start = (old > 0) ? system_get(old_data[old - 1]->name.c_str()) : system_get(sysstart);
   } else
      start = system_get(sysstart);
   if (start == nullptr || goal == nullptr || start == goal || array_size(start->jumps) == 0 ||
       (!ignore_known && !space_sysReachable(goal))) {
      array_free(old_data);
      return nullptr;
   }

   int nsys = array_size(systems_stack);
   std::vector<MapNode> nodes;
   std::vector<int> open;             // node indices in insertion order
   std::vector<int> node_of(nsys, -1); // each system's latest node
   std::vector<char> closed(nsys, 0);
   size_t head = 0;
   nodes.push_back(MapNode{start->id, -1, 0, 0});
   open.push_back(0);
   node_of[start->id] = 0;

   int found = -1;
   int budget = 1001;
   for (;;) {
      while (head < open.size() && nodes[open[head]].removed)
         head++;
      if (head >= open.size())
         break;
      int cur = open[head];
      if (nodes[cur].sys == goal->id) {
         found = cur;
         break;
      }
      if (--budget <= 0)
         break;
      head++;
      closed[nodes[cur].sys] = 1;
      StarSystem* sys = &systems_stack[nodes[cur].sys];
      int cost = nodes[cur].count + 1;
      for (int i = 0; i < array_size(sys->jumps); i++) {
         const JumpPoint* jp = &sys->jumps[i];
         if (!map_jumpUsable(jp, ignore_known, show_hidden))
            continue;
         int t = jp->target->id;
         if (t < 0 || t >= nsys)
            continue;
         int prev = node_of[t];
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

   int njumps = nodes[found].count;
   StarSystem** route = old_data;
   if (route == nullptr)
      route = array_create_size<StarSystem*>(njumps);
   for (int i = 0; i < njumps; i++)
      array_push_back(&route, (StarSystem*)nullptr);
   int k = old + njumps - 1;
   for (int n = found; nodes[n].parent >= 0; n = nodes[n].parent)
      route[k--] = &systems_stack[nodes[n].sys];
   return route;
}

// The open star map window, or 0.
static unsigned int map_windowOpen(void) {
   return window_get("wdwStarMap");
}

// Tells the flight GUI that the route or the jump target changed.
static void map_updateNav(void) {
   gui_setNav();
}

// The windows that show the selection without being the star map.
static void map_refreshOthers(int clicked) {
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
   player_targetHyperspaceSet(-1);
   Pilot* pp = player.p;
   if (pp != nullptr && !pilot_isFlag(pp, PILOT_HYPERSPACE) && player_isFlag(PF_AUTONAV) &&
       (player.autonav == AN_TO_JUMP || player.autonav == AN_JUMP_BRAKE))
      player_autonavAbort(nullptr, 0);
   if (wid != 0)
      window_disableButton(wid, "btnAutonav");
}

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
      if (space_sysReachable(sys) && cur_system != nullptr) {
         map_path = map_getJumpPath(cur_system->name.c_str(), sys->name.c_str(), 0, 1, map_path);
         int matched = 0;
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
         if (!matched) {
            preemption = 0;
            map_noRoute(wid);
         }
      } else
         map_noRoute(wid);
   }
   if (wid != 0)
      map_update(wid);
   map_updateNav();
   if (wid == 0)
      map_refreshOthers(1);
}

void map_selectCur(void) {
   map_selected = (cur_system != nullptr) ? cur_system->id : -1;
   array_free(map_path);
   map_path = nullptr;
   if (map_windowOpen() != 0)
      return;
   map_refreshOthers(0);
}

void map_jump(void) {
   if (cur_system == nullptr)
      ERR(_("Attempted to call map_jump() while there is no system!"));
   map_xpos = cur_system->pos.x;
   map_ypos = cur_system->pos.y;
   map_selected = cur_system->id;
   int target = -1;
   if (array_size(map_path) > 0) {
      array_erase(&map_path, map_path, map_path + 1);
      int left = array_size(map_path);
      if (left > 0)
         for (int i = 0; i < array_size(cur_system->jumps); i++)
            if (cur_system->jumps[i].target == map_path[0]) {
               map_selected = map_path[left - 1]->id;
               target = i;
               break;
            }
   }
   player_targetHyperspaceSet(target);
   map_updateNav();
}
/* End of route finding and the planned route. */

// Stand-in until the star map's side texts are built: nothing to refresh. Weak,
// so that the window code's own definition takes its place.
__attribute__((weak)) void map_update(unsigned int wid) {
   (void)wid;
}
void map_map(const Outfit* map) {
   if (map == nullptr || !outfit_isMap(map))
      return;
   const OutfitMapData* m = &map->u.map;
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
   for (int i = 0; i < array_size(m->systems); i++)
      sys_setFlag(m->systems[i], SYSTEM_KNOWN);
   for (int i = 0; i < array_size(m->assets); i++)
      if (m->assets[i]->real)
         planet_setFlag(m->assets[i], PLANET_KNOWN);
   // The map keeps copies of its jumps: mark the source system's own jump.
   for (int i = 0; i < array_size(m->jumps); i++) {
      const JumpPoint* copy = &m->jumps[i];
      if (copy->from == nullptr || copy->target == nullptr)
         continue;
      JumpPoint* jp = jump_get(copy->target->name.c_str(), copy->from);
      if (jp != nullptr)
         jp_setFlag(jp, JP_KNOWN);
   }
}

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

// Stand-in until the star map is built.
void map_open(void) {}

// A planet a map can reveal: real and placed in a system.
static int map_planetListed(const Planet* p) {
   return p->real && planet_getSystem(p->name.c_str()) != nullptr;
}

int map_isUseless(const Outfit* map) {
   if (map == nullptr || !outfit_isMap(map))
      return 1;
   const OutfitMapData* m = &map->u.map;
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
// Stand-in until map is built: game units per pixel of the overlay map.
double ovr_res = 10.;

// Stand-in until map is built: there is no star map window to close.
void map_close(void) {}
// Stand-in until map is built: the route and the selection are all the map keeps.
void map_clear(void) {
   array_free(map_path);
   map_path = nullptr;
   map_selected = -1;
}
