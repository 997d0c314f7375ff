// Star map (not built yet: nothing to create or release, a plain route search,
// and applying map outfits).
#include "map.hpp"

#include <vector>

#include "input.hpp"
#include "array.hpp"
#include "outfit.hpp"
#include "space.hpp"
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

// Fewest jumps, breadth first, over jumps that can be left by: never exit-only
// ones, hidden ones only when allowed, and (honouring knowledge) only known jumps
// into reachable systems.
StarSystem** map_getJumpPath(const char* sysstart, const char* sysend, int ignore_known, int show_hidden,
                             StarSystem** old_data) {
   StarSystem* start;
   int old = array_size(old_data);
   if (old > 0) {
      start = old_data[old - 1];
   } else
      start = system_get(sysstart);
   StarSystem* goal = system_get(sysend);
   if (start == nullptr || goal == nullptr || start == goal || array_size(start->jumps) == 0 ||
       (!ignore_known && !space_sysReachable(goal))) {
      array_free(old_data);
      return nullptr;
   }
   int n = array_size(systems_stack);
   std::vector<int> parent(n, -2); // -2 unseen, -1 the start
   std::vector<int> queue{start->id};
   parent[start->id] = -1;
   for (size_t q = 0; q < queue.size() && parent[goal->id] == -2; q++) {
      StarSystem* sys = &systems_stack[queue[q]];
      for (int i = 0; i < array_size(sys->jumps); i++) {
         const JumpPoint* jp = &sys->jumps[i];
         if (jp_isFlag(jp, JP_EXITONLY) || (jp_isFlag(jp, JP_HIDDEN) && !show_hidden))
            continue;
         if (!ignore_known && (!jp_isFlag(jp, JP_KNOWN) || !space_sysReachable(jp->target)))
            continue;
         int t = jp->target_id;
         if (t < 0 || t >= n || parent[t] != -2)
            continue;
         parent[t] = sys->id;
         queue.push_back(t);
      }
   }
   if (parent[goal->id] == -2) {
      array_free(old_data);
      return nullptr;
   }
   std::vector<StarSystem*> hops;
   for (int s = goal->id; s != start->id; s = parent[s])
      hops.push_back(&systems_stack[s]);
   StarSystem** route = (old_data != nullptr) ? old_data : array_create_size<StarSystem*>(hops.size());
   for (auto it = hops.rbegin(); it != hops.rend(); ++it)
      array_push_back(&route, *it);
   return route;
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
// Stand-in until the star map is built: the selection and the planned route
// are plain values (tests set the route directly).
StarSystem** map_path = nullptr;
int map_selected = -1;
void map_select(StarSystem* sys, int extend) {
   (void)extend;
   if (sys == nullptr)
      map_selectCur();
   else
      map_selected = sys->id;
}
void map_selectCur(void) {
   map_selected = (cur_system != nullptr) ? cur_system->id : -1;
}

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

double map_zoom = 1.;
double map_xpos = 0.;
double map_ypos = 0.;
int map_mode = 0;
int map_minimal = 0;
void map_show(unsigned int wid, int x, int y, int w, int h, double zoom) {
   map_zoom = zoom;
   if (cur_system != nullptr) {
      map_xpos = cur_system->pos.x * zoom;
      map_ypos = cur_system->pos.y * zoom;
   }
   window_addCust(wid, x, y, w, h, "cstMap", 1, nullptr, nullptr, nullptr);
   window_custSetClipping(wid, "cstMap", 1);
}
