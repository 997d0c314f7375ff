// Weapons in flight. Firing (pilot_weapon) hands new bolts and missiles to
// weapon_add and beams to beam_start; the game step updates the back layer,
// then the front one, then weapons_purge frees what was marked on the way.
#include "weapon.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "asteroid.hpp"
#include "camera.hpp"
#include "collision.hpp"
#include "damagetype.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "music.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "opengl_vbo.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "pilot_hook.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "shaders.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "spatial_grid.hpp"
#include "spfx.hpp"

namespace {
constexpr double SPREAD_MAX = 0.6632251157578453; // 38 degrees
constexpr int VBO_ENTRY = 24;
} // namespace

Weapon** wbackLayer = nullptr;
Weapon** wfrontLayer = nullptr;
unsigned int beam_idgen = 0;
unsigned char* weapon_vboData = nullptr;
int weapon_vboSize = 0;
uint64_t weapon_vboRealloc = 0;
uint64_t weapon_testsPilot = 0;
uint64_t weapon_testsAsteroid = 0;

/*
 * Each layer's records live in its store in the layer's order (a weapon fired
 * takes the next slot), so the step walks the records, bodies included, in
 * memory order instead of chasing a pointer per weapon to wherever the heap
 * put it. Blocks never move: every record in use keeps its address until a
 * purge moves the living ones down (no one keeps a weapon's address across
 * steps: beams are found by id). Slots are reused after that, so a battle in
 * its steady state fires without allocating.
 */
namespace {
struct WeaponStore {
   static constexpr int BLOCK = 256;
   std::vector<std::unique_ptr<Weapon[]>> blocks;
   int used = 0; // slots 0 .. used - 1 hold the layer's records

   Weapon* slot(int i) { return &blocks[(size_t)(i / BLOCK)][i % BLOCK]; }
   Weapon* take() {
      if (used == (int)blocks.size() * BLOCK)
         blocks.emplace_back(new Weapon[BLOCK]);
      return slot(used++);
   }
};
WeaponStore weapon_store[2];
} // namespace

static void weapon_initSolid(Weapon* w, double mass, double dir, const vec2* pos, const vec2* vel, int update) {
   solid_init(&w->solid, mass, dir, pos, vel, update);
   // Nothing reads the length or angle of a weapon's position or velocity:
   // its integrator keeps x and y only.
   w->solid.polar = 0;
}

void weapon_init(void) {
   if (wfrontLayer == nullptr)
      wfrontLayer = array_create<Weapon*>();
   if (wbackLayer == nullptr)
      wbackLayer = array_create<Weapon*>();
}

void weapon_exit(void) {
   weapon_clear();
   array_free(wbackLayer);
   array_free(wfrontLayer);
   wbackLayer = wfrontLayer = nullptr;
   free(weapon_vboData);
   weapon_vboData = nullptr;
   weapon_vboSize = 0;
   for (WeaponStore& st : weapon_store) {
      st.blocks.clear();
      st.used = 0;
   }
}

static Weapon*** weapon_layerOf(int layer) {
   return (layer == 0) ? &wbackLayer : &wfrontLayer;
}

// The player's pilot for id 1, else the pilot of that id not marked for deletion.
static Pilot* weapon_pilot(unsigned int id) {
   Pilot* p = pilot_get(id);
   if (p != nullptr && pilot_isFlag(p, PILOT_DELETE))
      return nullptr;
   return p;
}

// The weapon's parent and target as weapon_pilot answers them, without a search
// while they stay on the stack.
static Pilot* weapon_parent(Weapon* w) {
   Pilot* p = pilot_getRef(w->parent, &w->parentRef);
   if (p != nullptr && pilot_isFlag(p, PILOT_DELETE))
      return nullptr;
   return p;
}
static Pilot* weapon_target(Weapon* w) {
   Pilot* p = pilot_getRef(w->target, &w->targetRef);
   if (p != nullptr && pilot_isFlag(p, PILOT_DELETE))
      return nullptr;
   return p;
}

static double angle_norm(double a) {
   if (a < 0. || a >= 2. * M_PI) {
      a = std::fmod(a, 2. * M_PI);
      if (a < 0.)
         a += 2. * M_PI;
   }
   return a;
}
static double angle_wrapOnce(double a) {
   if (a < 0.)
      a += 2. * M_PI;
   else if (a >= 2. * M_PI)
      a -= 2. * M_PI;
   return a;
}
static double angle_fold(double d) {
   if (d >= M_PI)
      d -= 2. * M_PI;
   else if (d <= -M_PI)
      d += 2. * M_PI;
   return d;
}

void weapon_spriteCell(double dir, int sx, int sy, int* cx, int* cy) {
   int n = std::max(1, sx * sy);
   sx = std::max(1, sx);
   double step = 2. * M_PI / n;
   int k = (int)((dir + step / 2.) / step);
   if (k >= n)
      k %= n;
   if (k < 0)
      k = 0;
   *cx = k % sx;
   *cy = k / sx;
}

static const glTexture* weapon_gfx(const Outfit* o) {
   if (outfit_isBolt(o))
      return o->u.blt.gfx_space;
   if (outfit_isAmmo(o))
      return o->u.amm.gfx_space;
   return nullptr;
}

static void weapon_setCell(Weapon* w) {
   const glTexture* gfx = weapon_gfx(w->outfit);
   if (gfx == nullptr) {
      w->sx = w->sy = 0;
      return;
   }
   weapon_spriteCell(w->solid.dir, (int)gfx->sx, (int)gfx->sy, &w->sx, &w->sy);
}

// Keeps the radar's copy as large as both layers; reallocated only on a change.
static void weapon_vboResize(void) {
   int n = array_size(wfrontLayer) + array_size(wbackLayer);
   if (n == weapon_vboSize)
      return;
   void* d = realloc(weapon_vboData, (size_t)std::max(n, 1) * VBO_ENTRY);
   if (d == nullptr) {
      WARN(_("Out of Memory"));
      return;
   }
   weapon_vboData = (unsigned char*)d;
   weapon_vboSize = n;
   weapon_vboRealloc++;
}

double weapon_aimTurret(const Pilot* parent, const Pilot* target, const vec2* pos, const vec2* vel, double dir,
                        double swivel, double time, double track_min, double track_max) {
   vec2 tpos, tvel;
   const Asteroid* ast = nullptr;
   if (target != nullptr) {
      tpos = target->solid.pos;
      tvel = target->solid.vel;
   } else if (parent != nullptr && parent->nav_asteroid >= 0 &&
              (ast = asteroid_get(parent->nav_anchor, parent->nav_asteroid)) != nullptr) {
      tpos = ast->pos;
      tvel = ast->vel;
   } else
      return dir;
   double t = std::isinf(time) ? 0. : time;
   double rx = (tpos.x - pos->x) + (tvel.x - vel->x) * t;
   double ry = (tpos.y - pos->y) + (tvel.y - vel->y) * t;
   double lead = std::atan2(ry, rx);
   double aim;
   if (target != nullptr) {
      double k = pilot_weaponTrack(parent, target, track_min, track_max);
      double dx = tpos.x - pos->x, dy = tpos.y - pos->y;
      aim = std::atan2((1. - k) * dy + k * ry, (1. - k) * dx + k * rx);
   } else
      aim = lead;
   double w = (parent != nullptr && parent->stats.turret_conversion) ? M_PI : swivel;
   double h = angle_norm(dir);
   double an = angle_norm(aim);
   double diff = angle_fold(h - an);
   double res = an;
   if (std::fabs(diff) > w)
      res = angle_norm(diff > 0. ? h - w : h + w);
   if (std::fabs(angle_fold(dir - lead)) < std::fabs(angle_fold(res - lead)))
      return dir;
   return res;
}

// Fills a fresh record w with a new shot.
static void weapon_fill(Weapon* w, const Outfit* outfit, double T, double dir, const vec2* pos, const vec2* vel,
                        const Pilot* parent, unsigned int target, double time) {
   w->target = target;
   w->dam_mod = 1.;
   w->dam_as_dis_mod = 0.;
   w->faction = parent->faction;
   w->parent = parent->id;
   w->update = weapon_update;
   w->strength = 1.;
   if (outfit_isLauncher(outfit)) {
      w->launcher = outfit;
      w->outfit = outfit->u.lau.ammo;
   } else
      w->outfit = outfit;

   Pilot* tp = (target != 0) ? weapon_pilot(target) : nullptr;
   if (tp != nullptr)
      tp->projectiles++;

   const ShipStats& st = parent->stats;
   vec2 v;
   switch (outfit->type) {
   case OUTFIT_TYPE_BOLT:
   case OUTFIT_TYPE_TURRET_BOLT: {
      const OutfitBoltData& b = outfit->u.blt;
      const Pilot* aim = (target == parent->id || target == 0) ? nullptr : tp;
      dir = weapon_aimTurret(parent, aim, pos, vel, dir, b.swivel, time, b.rdr_range, b.rdr_range_max);
      double x = (T - 500.) / 600.;
      double s = (x < 0.) ? 0. : (T > 1100.) ? SPREAD_MAX : SPREAD_MAX * x;
      if (outfit->type == OUTFIT_TYPE_TURRET_BOLT || st.turret_conversion) {
         w->dam_mod = st.tur_damage;
         w->dam_as_dis_mod = std::clamp(st.tur_dam_as_dis, 0., 1.);
      } else {
         w->dam_mod = st.fwd_damage;
         w->dam_as_dis_mod = std::clamp(st.fwd_dam_as_dis, 0., 1.);
      }
      if (s > 0.) {
         double u = randfp();
         // Truncated to two deviations: the ends of the range map to infinity,
         // which the clamp keeps at the edge.
         double d = NormalInverse(0.022750132 + 0.954499736 * u);
         d = std::clamp(d, -2., 2.);
         dir = angle_wrapOnce(dir + d * s);
      }
      vect_cset(&v, vel->x + b.speed * std::cos(dir), vel->y + b.speed * std::sin(dir));
      w->timer = b.range / b.speed;
      w->falloff = (b.range - b.falloff) / b.speed;
      weapon_initSolid(w, 1., angle_norm(dir), pos, &v, SOLID_UPDATE_EULER);
      w->voice = sound_playPos(b.sound, pos->x, pos->y, v.x, v.y);
      weapon_setCell(w);
      break;
   }
   case OUTFIT_TYPE_LAUNCHER:
   case OUTFIT_TYPE_TURRET_LAUNCHER: {
      const Outfit* ammo = w->outfit;
      const OutfitAmmoData& a = ammo->u.amm;
      const Pilot* aim = (target != parent->id && target != 0) ? tp : nullptr;
      if (aim != nullptr || parent->nav_asteroid >= 0) {
         double sw = (outfit->type == OUTFIT_TYPE_TURRET_LAUNCHER) ? M_PI : outfit->u.lau.swivel;
         dir = weapon_aimTurret(parent, aim, pos, vel, dir, sw, time, outfit->u.lau.rdr_range,
                                outfit->u.lau.rdr_range_max);
      }
      w->dam_mod = st.launch_damage;
      w->dam_as_dis_mod = std::clamp(st.launch_dam_as_dis, 0., 1.);
      dir = angle_wrapOnce(dir);
      vect_cset(&v, vel->x + a.speed * std::cos(dir), vel->y + a.speed * std::sin(dir));
      w->speed = v.mod;
      w->timer = a.duration * st.launch_range;
      weapon_initSolid(w, ammo->mass, angle_norm(dir), pos, &v, SOLID_UPDATE_RK4);
      if (a.thrust != 0.) {
         w->solid.thrust = a.thrust * ammo->mass;
         w->solid.speed_max = a.speed;
      }
      if (a.ai != AMMO_AI_UNGUIDED) {
         w->think = think_seeker;
         Pilot* lock = (aim != nullptr) ? tp : weapon_pilot(target);
         if (lock != nullptr)
            lock->lockons++;
      }
      w->voice = sound_playPos(a.sound, pos->x, pos->y, v.x, v.y);
      weapon_setCell(w);
      if (a.trail_spec != nullptr) {
         w->trail = spfx_trail_create(a.trail_spec);
         w->trail->r = (float)randfp();
      }
      break;
   }
   case OUTFIT_TYPE_BEAM:
   case OUTFIT_TYPE_TURRET_BEAM: {
      const OutfitBeamData& b = outfit->u.bem;
      int turret = (outfit->type == OUTFIT_TYPE_TURRET_BEAM) || st.turret_conversion;
      if (turret) {
         const Asteroid* ast = nullptr;
         if (target != parent->id && tp != nullptr)
            dir = std::atan2(tp->solid.pos.y - pos->y, tp->solid.pos.x - pos->x);
         else if (parent->nav_asteroid >= 0 &&
                  (ast = asteroid_get(parent->nav_anchor, parent->nav_asteroid)) != nullptr)
            dir = std::atan2(ast->pos.y - pos->y, ast->pos.x - pos->x);
      }
      dir = angle_wrapOnce(dir);
      w->r = (float)randfp();
      weapon_initSolid(w, 1., angle_norm(dir), pos, vel, SOLID_UPDATE_EULER);
      w->timer = b.duration;
      w->think = think_beam;
      w->voice = sound_playPos(b.sound, pos->x, pos->y, vel->x, vel->y);
      if (turret) {
         w->dam_mod = st.tur_damage;
         w->dam_as_dis_mod = std::clamp(st.tur_dam_as_dis, 0., 1.);
      } else {
         w->dam_mod = st.fwd_damage;
         w->dam_as_dis_mod = std::clamp(st.fwd_dam_as_dis, 0., 1.);
      }
      break;
   }
   default:
      break;
   }
   w->life = w->timer;
}

Weapon* weapon_create(const Outfit* outfit, double T, double dir, const vec2* pos, const vec2* vel,
                      const Pilot* parent, unsigned int target, double time) {
   Weapon* w = new Weapon;
   weapon_fill(w, outfit, T, dir, pos, vel, parent, target, time);
   return w;
}

// A new weapon at the end of a layer: the store's next slot.
static Weapon* weapon_addToLayer(int layer, const Outfit* outfit, double T, double dir, const vec2* pos,
                                 const vec2* vel, const Pilot* parent, unsigned int target, double time) {
   Weapon* w = weapon_store[layer].take();
   *w = Weapon{};
   w->stored = 1;
   weapon_fill(w, outfit, T, dir, pos, vel, parent, target, time);
   array_push_back(weapon_layerOf(layer), w);
   return w;
}

void weapon_add(const Outfit* outfit, double T, double dir, const vec2* pos, const vec2* vel, const Pilot* parent,
                unsigned int target, double time) {
   if (!outfit_isBolt(outfit) && !outfit_isLauncher(outfit))
      ERR(_("Trying to create a Weapon from a non-Weapon type Outfit"));
   if (outfit_isLauncher(outfit) && outfit->u.lau.ammo == nullptr)
      return; // nothing to launch
   weapon_init();
   weapon_addToLayer(parent->id == PLAYER_ID ? 1 : 0, outfit, T, dir, pos, vel, parent, target, time);
   weapon_vboResize();
}

unsigned int beam_start(const Outfit* outfit, Pilot* parent, PilotOutfitSlot* mount, double dir, const vec2* pos,
                        const vec2* vel) {
   if (!outfit_isBeam(outfit))
      ERR(_("Trying to create a Beam Weapon from a non-beam outfit."));
   weapon_init();
   (void)vel;
   Weapon* w = weapon_addToLayer(parent->id == PLAYER_ID ? 1 : 0, outfit, 0., dir, pos, &parent->solid.vel, parent,
                                 parent->target, 0.);
   w->mount = mount;
   w->hit_timer = 0.;
   w->id = ++beam_idgen;
   weapon_vboResize();
   think_beam(w, 0.);
   return w->id;
}

Weapon* beam_get(const Pilot* p, unsigned int id) {
   Weapon** layer = (p->id == PLAYER_ID) ? wfrontLayer : wbackLayer;
   for (int i = 0; i < array_size(layer); i++)
      if (layer[i]->id == id)
         return layer[i];
   return nullptr;
}

/*
 * Collision grids. Each layer update asks them which pilots and asteroids a
 * weapon could touch; the candidates come in stack (pilots) or field order
 * (asteroids), so the first hit and the order of beam hits are those of the
 * full scan. The pilot grid is made again when the stack changed size or a
 * pilot was placed (sgrid_pilotPlaced) since it was made; nothing else moves a
 * pilot or an asteroid while weapons update.
 */
namespace {
struct WeaponGrids {
   SpatialGrid pilots, asteroids;
   bool pilotsOk = false, asteroidsOk = false;
   const StarSystem* asteroidsOf = nullptr; // the system whose rocks are gridded
   int npilots = -1;
   Pilot** stack = nullptr;
   unsigned int placed = 0;
   std::vector<SGridBox> boxes; // scratch of the builds
   std::vector<std::pair<int, int>> astAt; // by asteroid item: field, index
   std::vector<int> found;      // answer of the last asteroid query
   std::vector<std::pair<vec2, double>> fieldCircles; // centre, radius holding every asteroid box
   std::vector<int> foundPilots; // answer of the last pilot query
};
WeaponGrids wgrid;

// Pilots and weapons are in cells of this size (units).
constexpr double WGRID_CELL = 256.;
// Added to every reach: the tests round positions to whole units.
constexpr double WGRID_SLACK = 4.;

double polygon_reach(const CollisionPolygon* polys) {
   double r = 0.;
   for (int i = 0; i < array_size(polys); i++)
      r = std::max({r, (double)std::fabs(polys[i].xmin), (double)std::fabs(polys[i].xmax),
                    (double)std::fabs(polys[i].ymin), (double)std::fabs(polys[i].ymax)});
   return r;
}

double texture_reach(const glTexture* t) {
   return (t != nullptr) ? 0.5 * std::max(t->cell_w, t->cell_h) : 0.;
}

// How far from its centre any of a ship class's collision shapes reaches.
double ship_reach(const Ship* ship) {
   if (!(ship->collision_reach >= 0.))
      ship->collision_reach = std::max(polygon_reach(ship->polygons), texture_reach(ship->gfx_space)) + WGRID_SLACK;
   return ship->collision_reach;
}

// How far from its centre a bolt's or missile's collision shape reaches.
double outfit_reach(const Outfit* o) {
   if (!(o->collision_reach >= 0.)) {
      const CollisionPolygon* polys = outfit_isBolt(o) ? o->u.blt.polygon : o->u.amm.polygon;
      o->collision_reach = std::max(polygon_reach(polys), texture_reach(weapon_gfx(o))) + WGRID_SLACK;
   }
   return o->collision_reach;
}

SGridBox box_around(const vec2& c, double r) {
   return SGridBox{c.x - r, c.y - r, c.x + r, c.y + r};
}

bool box_finite(const SGridBox& b) {
   return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// A beam's segment, as the collision tests compute it.
struct BeamSegment {
   double sx, sy, ex, ey;
};

BeamSegment beam_segment(Weapon* w) {
   const vec2& c = w->solid.pos;
   double L = w->outfit->u.bem.range;
   double dc, ds;
   solid_dirCosSin(&w->solid, &dc, &ds);
   return BeamSegment{c.x, c.y, c.x + L * dc, c.y + L * ds};
}

} // namespace

// Forgets both grids: the next query makes them from the scene as it is.
static void weapon_gridsStale(void) {
   wgrid.pilotsOk = false;
   wgrid.asteroidsOk = false;
}

static void weapon_gridPilots(void) {
   int n = array_size(pilot_stack);
   if (wgrid.pilotsOk && wgrid.npilots == n && wgrid.stack == pilot_stack && wgrid.placed == sgrid_placed)
      return;
   wgrid.boxes.resize((size_t)n);
   for (int i = 0; i < n; i++) {
      const Pilot* p = pilot_stack[i];
      wgrid.boxes[(size_t)i] = box_around(p->solid.pos, (p->ship != nullptr) ? ship_reach(p->ship) : WGRID_SLACK);
   }
   sgrid_build(&wgrid.pilots, wgrid.boxes.data(), n, WGRID_CELL);
   wgrid.pilotsOk = true;
   wgrid.npilots = n;
   wgrid.stack = pilot_stack;
   wgrid.placed = sgrid_placed;
}

static void weapon_gridAsteroids(void) {
   if (wgrid.asteroidsOk && wgrid.asteroidsOf == cur_system)
      return;
   wgrid.asteroidsOf = cur_system;
   wgrid.boxes.clear();
   wgrid.astAt.clear();
   wgrid.fieldCircles.clear();
   for (int f = 0; cur_system != nullptr && f < array_size(cur_system->asteroid_fields); f++) {
      const AsteroidAnchor* field = &cur_system->asteroid_fields[f];
      double far = 0.;
      for (int i = 0; i < field->count; i++) {
         const Asteroid* a = &field->asteroids[i];
         const AsteroidType* at = &asteroid_types[a->type];
         double r = (a->image >= 0 && a->image < array_size(at->images)) ? texture_reach(at->images[a->image]) : 0.;
         wgrid.boxes.push_back(box_around(a->pos, r + WGRID_SLACK));
         wgrid.astAt.emplace_back(f, i);
         // The box's far corner (a NaN makes the circle NaN: never skipped).
         double reach = vect_dist(&a->pos, &field->pos) + (r + WGRID_SLACK) * M_SQRT2 + 1.;
         far = (reach > far || std::isnan(reach)) ? reach : far;
      }
      wgrid.fieldCircles.emplace_back(field->pos, far);
   }
   sgrid_build(&wgrid.asteroids, wgrid.boxes.data(), (int)wgrid.boxes.size(), WGRID_CELL);
   wgrid.asteroidsOk = true;
}

// The box a weapon's collision shape can touch this step: a beam's segment, a
// bolt's or missile's sprite and polygons around its centre.
static SGridBox weapon_reachBox(Weapon* w, int beam) {
   const vec2& c = w->solid.pos;
   if (beam) {
      BeamSegment b = beam_segment(w);
      return SGridBox{std::min(b.sx, b.ex) - WGRID_SLACK, std::min(b.sy, b.ey) - WGRID_SLACK,
                      std::max(b.sx, b.ex) + WGRID_SLACK, std::max(b.sy, b.ey) + WGRID_SLACK};
   }
   return box_around(c, outfit_reach(w->outfit));
}

// Whether the box reaches the circle of any field (every asteroid's box lies
// in its field's circle): most weapons fly far from every field.
static bool weapon_nearField(const SGridBox& b) {
   for (const auto& fc : wgrid.fieldCircles) {
      const vec2& c = fc.first;
      double dx = std::max({b.x0 - c.x, 0., c.x - b.x1});
      double dy = std::max({b.y0 - c.y, 0., c.y - b.y1});
      if (!(dx * dx + dy * dy > fc.second * fc.second))
         return true;
   }
   return false;
}

// A grid's items in reach: for a beam only those whose boxes, grown by a unit
// against rounding, its segment meets (a beam touches nothing outside them).
static void weapon_gridQuery(SpatialGrid* g, const SGridBox& reach, const BeamSegment* seg, std::vector<int>* out) {
   if (seg == nullptr)
      sgrid_query(g, reach, out);
   else
      sgrid_querySegment(g, reach, seg->sx, seg->sy, seg->ex, seg->ey, 1., out);
}

// A bolt or missile whose life ran out: its blowup effect, then removal.
static void weapon_destroyEnd(Weapon* w) {
   const Outfit* o = w->outfit;
   int spfx = -1, snd = -1;
   if (outfit_isBolt(o)) {
      snd = o->u.blt.sound_hit;
      if (o->properties & OUTFIT_PROP_WEAP_BLOWUP_SHIELD)
         spfx = o->u.blt.spfx_armour;
      else if (o->properties & OUTFIT_PROP_WEAP_BLOWUP_ARMOUR)
         spfx = o->u.blt.spfx_shield;
   } else if (outfit_isAmmo(o)) {
      snd = o->u.amm.sound_hit;
      if (o->properties & OUTFIT_PROP_WEAP_BLOWUP_SHIELD)
         spfx = o->u.amm.spfx_armour;
      else if (o->properties & OUTFIT_PROP_WEAP_BLOWUP_ARMOUR)
         spfx = o->u.amm.spfx_shield;
   }
   if (spfx >= 0) {
      spfx_add(spfx, w->solid.pos.x, w->solid.pos.y, w->solid.vel.x, w->solid.vel.y, SPFX_LAYER_MIDDLE);
      if (snd >= 0)
         w->voice = sound_playPos(snd, w->solid.pos.x, w->solid.pos.y, w->solid.vel.x, w->solid.vel.y);
   }
   weapon_markRemove(w);
}

static void weapons_updateOne(double dt, int layer);

void weapons_updateLayer(double dt, int layer) {
   // Pilots and asteroids moved since the last layer.
   weapon_gridsStale();
   weapons_updateOne(dt, layer);
}

void weapons_updateLayers(double dt) {
   // Nothing moves pilots or rocks between the layers (a pilot a hit's script
   // places shows through sgrid_placed): the grids made for the back layer
   // serve the front one.
   weapon_gridsStale();
   weapons_updateOne(dt, 0);
   weapons_updateOne(dt, 1);
}

static void weapons_updateOne(double dt, int layer) {
   // Firing during the update may append to the layer: index, never pointer.
   for (int i = 0; i < array_size(*weapon_layerOf(layer)); i++) {
      Weapon* w = (*weapon_layerOf(layer))[i];
      // Fetched ahead: the part of the record the step reads, three weapons
      // on, and the trail and remembered pilots of the next one. In a large
      // battle they are no longer in the cache from the last step.
      int n = array_size(*weapon_layerOf(layer));
      if (i + 3 < n) {
         const char* c = reinterpret_cast<const char*>((*weapon_layerOf(layer))[i + 3]);
         for (int off = 0; off < (int)offsetof(Weapon, dam_mod); off += 64)
            __builtin_prefetch(c + off);
      }
      if (i + 1 < n) {
         const Weapon* next = (*weapon_layerOf(layer))[i + 1];
         if (next->trail != nullptr)
            __builtin_prefetch(next->trail);
         // The pilots it remembers (a stale one is only a wasted fetch).
         if (next->targetRef.p != nullptr) {
            __builtin_prefetch(next->targetRef.p);
            __builtin_prefetch(reinterpret_cast<const char*>(next->targetRef.p) + 128);
         }
         if (next->parentRef.p != nullptr)
            __builtin_prefetch(next->parentRef.p);
      }
      if (w->status & WEAPON_STATUS_REMOVE)
         continue;
      switch (w->outfit->type) {
      case OUTFIT_TYPE_BOLT:
      case OUTFIT_TYPE_TURRET_BOLT:
         w->timer -= dt;
         if (w->timer < 0.) {
            weapon_destroyEnd(w);
            continue;
         }
         if (w->timer < w->falloff)
            w->strength = w->timer / w->falloff;
         weapon_update(w, dt, layer);
         break;
      case OUTFIT_TYPE_AMMO:
         w->timer -= dt;
         if (w->timer < 0.) {
            weapon_destroyEnd(w);
            continue;
         }
         weapon_update(w, dt, layer);
         break;
      case OUTFIT_TYPE_BEAM:
      case OUTFIT_TYPE_TURRET_BEAM: {
         Pilot* parent = weapon_parent(w);
         if (parent == nullptr || w->mount == nullptr) {
            weapon_markRemove(w);
            continue;
         }
         double T = w->mount->heat_T;
         double x = (T - 500.) / 600.;
         if (x < 0.)
            w->timer -= dt;
         else if (T <= 1100.)
            w->timer -= dt / (1. - x);
         else
            w->timer = -1.;
         if (w->timer < 0. || (w->outfit->u.bem.min_duration > 0. && w->mount->stimer < 0.)) {
            pilot_stopBeam(parent, w->mount);
            weapon_markRemove(w);
            continue;
         }
         w->hit_timer -= dt;
         if (w->hit_timer < 0.)
            w->hit_timer = (w->hit_timer < -1.) ? 0.1 : -1.;
         weapon_update(w, dt, layer);
         break;
      }
      default:
         weapon_markRemove(w);
         break;
      }
   }
}

// Beams read their damage modifiers from the live shooter every step.
static void weapon_beamRefresh(Weapon* w) {
   const Pilot* parent = weapon_parent(w);
   if (parent == nullptr)
      return;
   if (w->outfit->type == OUTFIT_TYPE_TURRET_BEAM) {
      w->dam_mod = parent->stats.tur_damage;
      w->dam_as_dis_mod = std::clamp(parent->stats.tur_dam_as_dis, 0., 1.);
   } else {
      w->dam_mod = parent->stats.fwd_damage;
      w->dam_as_dis_mod = std::clamp(parent->stats.fwd_dam_as_dis, 0., 1.);
   }
}

static int weapon_onScreen(const Weapon* w) {
   double x = (w->solid.pos.x - camera_X) * camera_Z + gl_screen.w / 2. + gui_xoff;
   double y = (w->solid.pos.y - camera_Y) * camera_Z + gl_screen.h / 2. + gui_yoff;
   return x >= 0. && x <= gl_screen.w && y >= 0. && y <= gl_screen.h;
}

// One asteroid against one weapon: 1 when a bolt or missile was spent on it.
static int weapon_testAsteroid(Weapon* w, Asteroid* a, const glTexture* gfx, double dt, int layer, int beam) {
   if (a->state != ASTEROID_VISIBLE && a->state != ASTEROID_EXPLODING)
      return 0;
   const AsteroidType* at = &asteroid_types[a->type];
   if (a->image < 0 || a->image >= array_size(at->images))
      return 0;
   const glTexture* agfx = at->images[a->image];
   weapon_testsAsteroid++;
   if (!beam) {
      vec2 crash;
      if (gfx != nullptr && CollideSprite(gfx, w->sx, w->sy, &w->solid.pos, agfx, 0, 0, &a->pos, &crash))
         return weapon_hitAst(w, a, layer, &crash);
      return 0;
   }
   vec2 crash[2];
   const OutfitBeamData& b = w->outfit->u.bem;
   if (!CollideLineSprite(&w->solid.pos, w->solid.dir, b.range, agfx, 0, 0, &a->pos, crash))
      return 0;
   Damage d;
   d.type = b.dmg.type;
   d.penetration = b.dmg.penetration;
   d.damage = std::max(0., w->dam_mod * w->strength * b.dmg.damage * dt);
   d.disable = b.dmg.disable * dt;
   asteroid_hit(a, &d, 1);
   if (w->hit_timer == -1.) {
      for (int k = 0; k < 2 && b.spfx_armour >= 0; k++)
         spfx_add(b.spfx_armour, crash[k].x, crash[k].y, a->vel.x, a->vel.y, SPFX_LAYER_MIDDLE);
      w->hit_timer = -2.;
   }
   return 0;
}

// Asteroids of the current system against one weapon, in field order; 1 when a
// bolt or missile was spent.
static int weapon_testAsteroids(Weapon* w, double dt, int layer, int beam) {
   if (cur_system == nullptr)
      return 0;
   const glTexture* gfx = weapon_gfx(w->outfit);
   SGridBox reach = weapon_reachBox(w, beam);
   if (sgrid_fullScan || !box_finite(reach)) {
      for (int f = 0; f < array_size(cur_system->asteroid_fields); f++) {
         AsteroidAnchor* field = &cur_system->asteroid_fields[f];
         for (int i = 0; i < field->count; i++)
            if (weapon_testAsteroid(w, &field->asteroids[i], gfx, dt, layer, beam))
               return 1;
      }
      return 0;
   }
   weapon_gridAsteroids();
   if (!weapon_nearField(reach))
      return 0;
   BeamSegment seg = beam ? beam_segment(w) : BeamSegment{};
   weapon_gridQuery(&wgrid.asteroids, reach, beam ? &seg : nullptr, &wgrid.found);
   for (int item : wgrid.found) {
      const std::pair<int, int>& at = wgrid.astAt[(size_t)item];
      if (weapon_testAsteroid(w, &cur_system->asteroid_fields[at.first].asteroids[at.second], gfx, dt, layer, beam))
         return 1;
   }
   return 0;
}

// Every pilot of the stack the weapon could touch against it, in stack order
// (the full scan walks them all); 1 when a bolt or missile hit one. Pilots a
// hit's scripts add or place are seen as the full scan would see them.
static int weapon_testPilots(Weapon* w, double dt, int beam, int usePoly, const CollisionPolygon* poly,
                             const glTexture* gfx) {
   SGridBox reach = weapon_reachBox(w, beam);
   if (sgrid_fullScan || !box_finite(reach)) {
      for (int i = 0; i < array_size(pilot_stack); i++) {
         weapon_testsPilot++;
         if (weapon_checkPilCollide(w, dt, pilot_stack[i], beam, usePoly, poly, gfx))
            return 1;
      }
      return 0;
   }
   std::vector<int>& cand = wgrid.foundPilots;
   weapon_gridPilots();
   BeamSegment seg = beam ? beam_segment(w) : BeamSegment{};
   weapon_gridQuery(&wgrid.pilots, reach, beam ? &seg : nullptr, &cand);
   for (size_t k = 0; k < cand.size();) {
      int i = cand[k];
      weapon_testsPilot++;
      if (weapon_checkPilCollide(w, dt, pilot_stack[i], beam, usePoly, poly, gfx))
         return 1;
      if (wgrid.npilots != array_size(pilot_stack) || wgrid.placed != sgrid_placed) {
         // The scene changed under the hit: ask again for what follows pilot i.
         weapon_gridPilots();
         weapon_gridQuery(&wgrid.pilots, reach, beam ? &seg : nullptr, &cand);
         k = (size_t)(std::upper_bound(cand.begin(), cand.end(), i) - cand.begin());
      } else
         k++;
   }
   return 0;
}

// Whether a bolt or missile whose shapes reach `reach` from its centre could
// touch the pilot: their boxes (as the pilots' grid holds them) overlap. A
// position that is not a number cannot be told apart: then it could. The plain
// scans test every pair.
static bool weapon_mayTouch(const Weapon* w, double reach, const Pilot* p) {
   if (sgrid_fullScan)
      return true;
   double r = reach + ((p->ship != nullptr) ? ship_reach(p->ship) : WGRID_SLACK);
   return !(std::fabs(w->solid.pos.x - p->solid.pos.x) > r || std::fabs(w->solid.pos.y - p->solid.pos.y) > r);
}

int weapon_update(Weapon* w, double dt, int layer) {
   int beam = outfit_isBeam(w->outfit);
   if (beam) {
      weapon_beamRefresh(w);
      if (weapon_testPilots(w, dt, 1, 1, nullptr, nullptr))
         return 1;
   } else {
      weapon_setCell(w);
      const glTexture* gfx = weapon_gfx(w->outfit);
      const CollisionPolygon* polys =
         outfit_isBolt(w->outfit) ? w->outfit->u.blt.polygon : w->outfit->u.amm.polygon;
      int usePoly = (polys != nullptr && array_size(polys) > 0);
      const CollisionPolygon* poly = nullptr;
      if (usePoly) {
         int sxn = (gfx != nullptr) ? (int)gfx->sx : 1;
         int idx = w->sy * sxn + w->sx;
         if (idx >= array_size(polys))
            idx = 0;
         poly = &polys[idx];
      }
      int few = !weapon_onScreen(w) && w->parent != PLAYER_ID && w->faction != FACTION_PLAYER;
      Pilot* parent = weapon_parent(w);
      if (few && parent != nullptr && parent->parent == PLAYER_ID)
         few = 0;
      if (few) {
         // Most of these are far from the two pilots they may hit: the boxes
         // the grids hold for both (every shape of each within its reach) tell
         // so before the shooter, the sides and the shapes are looked at.
         double reach = outfit_reach(w->outfit);
         Pilot* t = weapon_target(w);
         if (t != nullptr && weapon_mayTouch(w, reach, t)) {
            weapon_testsPilot++;
            if (weapon_checkPilCollide(w, dt, t, 0, usePoly, poly, gfx))
               return 1;
         }
         if (parent != nullptr) {
            // The parent's own remembered lookup of its target: weapon_pilot's
            // answer without a search per weapon and step.
            Pilot* t2 = pilot_getRef(parent->target, &parent->targetRef);
            if (t2 != nullptr && pilot_isFlag(t2, PILOT_DELETE))
               t2 = nullptr;
            if (t2 != nullptr && t2 != t && weapon_mayTouch(w, reach, t2)) {
               weapon_testsPilot++;
               if (weapon_checkPilCollide(w, dt, t2, 0, usePoly, poly, gfx))
                  return 1;
            }
         }
      } else if (weapon_testPilots(w, dt, 0, usePoly, poly, gfx))
         return 1;
   }
   if (weapon_testAsteroids(w, dt, layer, beam))
      return 1;

   if (w->think != nullptr)
      w->think(w, dt);
   if (w->solid.update != nullptr)
      w->solid.update(&w->solid, dt);
   else
      solid_update_euler(&w->solid, dt);

   if (w->trail != nullptr) {
      const OutfitAmmoData& a = w->outfit->u.amm;
      int mode = (w->solid.thrust > 0.) ? MODE_AFTERBURN : (w->solid.dir_vel != 0.) ? MODE_GLOW : MODE_IDLE;
      if (a.trail_spec->style[mode].scale > 0.f) {
         double L = a.trail_x, dc, ds;
         solid_dirCosSin(&w->solid, &dc, &ds);
         spfx_trail_sample(w->trail, w->solid.pos.x + L * dc, w->solid.pos.y + L * ds * 0.7071067811865476, mode);
      }
   }
   return 0;
}

void think_seeker(Weapon* w, double dt) {
   if (w->target == w->parent)
      return;
   Pilot* t = weapon_target(w);
   if (t == nullptr) {
      w->solid.dir_vel = 0.;
      w->solid.thrust = 0.;
      return;
   }
   const Pilot* parent = weapon_parent(w);
   const Outfit* la = w->launcher;
   double k = (la != nullptr) ? pilot_weaponTrack(parent, t, la->u.lau.rdr_range, la->u.lau.rdr_range_max) : 0.;
   const OutfitAmmoData& a = w->outfit->u.amm;
   double want;
   if (a.ai == AMMO_AI_SMART) {
      double d = vect_dist(&w->solid.pos, &t->solid.pos);
      double tt = (a.speed > 0.) ? d / a.speed : 0.;
      double x = t->solid.pos.x + (t->solid.vel.x - w->solid.vel.x) * tt;
      double y = t->solid.pos.y + (t->solid.vel.y - w->solid.vel.y) * tt;
      want = std::atan2(y - w->solid.pos.y, x - w->solid.pos.x);
   } else
      want = std::atan2(t->solid.pos.y - w->solid.pos.y, t->solid.pos.x - w->solid.pos.x);
   double diff = angle_fold(angle_norm(want) - angle_norm(w->solid.dir));
   w->solid.dir_vel = std::clamp(10. * a.turn * diff, -k * a.turn, k * a.turn);
   w->solid.dir_target = angle_norm(want);
   w->speed = std::min(w->speed + a.thrust * dt, a.speed);
   // vect_pset's values, with the heading's cos and sin from the body's cache.
   double dc, ds;
   solid_dirCosSin(&w->solid, &dc, &ds);
   vec2& v = w->solid.vel;
   v.mod = w->speed;
   v.angle = w->solid.dir;
   v.x = w->speed * dc;
   v.y = w->speed * ds;
}

void think_beam(Weapon* w, double dt) {
   Pilot* p = weapon_parent(w);
   if (p == nullptr) {
      w->timer = -1.;
      return;
   }
   const OutfitBeamData& b = w->outfit->u.bem;
   int turret = (w->outfit->type == OUTFIT_TYPE_TURRET_BEAM) || p->stats.turret_conversion;
   p->energy -= b.energy * dt * (turret ? p->stats.tur_energy : p->stats.fwd_energy);
   PilotOutfitSlot* slot = w->mount;
   if (slot != nullptr && slot->outfit != nullptr) {
      const Outfit* so = slot->outfit;
      double h = -1.;
      switch (so->type) {
      case OUTFIT_TYPE_BOLT: h = p->stats.fwd_heat * so->u.blt.heat; break;
      case OUTFIT_TYPE_BEAM: h = p->stats.fwd_heat * so->u.bem.heat; break;
      case OUTFIT_TYPE_TURRET_BOLT: h = p->stats.tur_heat * so->u.blt.heat; break;
      case OUTFIT_TYPE_TURRET_BEAM: h = p->stats.tur_heat * so->u.bem.heat; break;
      case OUTFIT_TYPE_AFTERBURNER: h = so->u.afb.heat; break;
      default: break;
      }
      if (slot->heat_C > 0.)
         slot->heat_T = std::max(250., slot->heat_T + h / slot->heat_C * dt);
   }
   if (p->energy < 0.) {
      p->energy = 0.;
      w->timer = -1.;
      return;
   }
   vec2 off{};
   if (slot != nullptr && slot->sslot != nullptr)
      pilot_getMount(p->ship, p->tsx, p->tsy, &slot->sslot->mount, &off);
   w->solid.pos.x = p->solid.pos.x + off.x; // x and y only (Solid::polar is off)
   w->solid.pos.y = p->solid.pos.y + off.y;

   double want = p->solid.dir;
   const Asteroid* ast = nullptr;
   Pilot* t = (w->target != w->parent) ? weapon_target(w) : nullptr;
   if (t != nullptr)
      want = std::atan2(t->solid.pos.y - w->solid.pos.y, t->solid.pos.x - w->solid.pos.x);
   else if (p->nav_asteroid >= 0 && (ast = asteroid_get(p->nav_anchor, p->nav_asteroid)) != nullptr)
      want = std::atan2(ast->pos.y - w->solid.pos.y, ast->pos.x - w->solid.pos.x);
   double diff = angle_fold(angle_norm(want) - angle_norm(w->solid.dir));
   w->solid.dir_vel = std::clamp(10. * b.turn * diff, -b.turn, b.turn);
   w->solid.dir_target = angle_norm(want);
   if (!turret) {
      double L = p->solid.dir, sw = b.swivel;
      if (w->solid.dir_vel < 0.)
         w->solid.dir_target = angle_norm(L - sw);
      else if (w->solid.dir_vel > 0.)
         w->solid.dir_target = angle_norm(L + sw);
      double off2 = angle_fold(L - w->solid.dir);
      if (std::fabs(off2) > sw)
         w->solid.dir = angle_norm(off2 > 0. ? L - sw : L + sw);
   }
}

/*
 * Hits.
 */

// The player's side: the player's faction, or led by the player.
static int weapon_playerSide(int faction, const Pilot* leaderOf) {
   return faction == FACTION_PLAYER || (leaderOf != nullptr && leaderOf->parent == PLAYER_ID);
}

static void weapon_attackedHooks(Pilot* p, const Pilot* attacker, double dmg) {
   HookParam hp[4];
   hp[0].type = HOOK_PARAM_PILOT;
   hp[0].u.lp = p->id;
   if (attacker != nullptr) {
      hp[1].type = HOOK_PARAM_PILOT;
      hp[1].u.lp = attacker->id;
   } else
      hp[1].type = HOOK_PARAM_NIL;
   hp[2].type = HOOK_PARAM_NUMBER;
   hp[2].u.num = dmg;
   hp[3].type = HOOK_PARAM_SENTINEL;
   // The victim's own and the global pilot hooks (attacker, damage), then the stack.
   pilot_runHookParam(p, PILOT_HOOK_ATTACKED, &hp[1], 2);
   hooks_runParam("attacked", hp);
}

int weapon_checkPilCollide(Weapon* w, double dt, Pilot* p, int beam, int usePolygon,
                           const CollisionPolygon* polygon, const glTexture* sprite) {
   if (p->id == w->parent)
      return 0;
   Pilot* parent = weapon_parent(w);
   unsigned int leader = (parent != nullptr) ? parent->parent : 0;
   if (pilot_isFlag(p, PILOT_INVINCIBLE) || pilot_isFlag(p, PILOT_HIDE) || p->faction == w->faction ||
       pilot_isFlag(p, PILOT_LANDING) || pilot_isFlag(p, PILOT_TAKINGOFF) || pilot_isFlag(p, PILOT_DEAD))
      return 0;

   int ok;
   if (w->faction == FACTION_PLAYER || leader == PLAYER_ID) {
      if (pilot_isFlag(p, PILOT_INVINC_PLAYER))
         return 0;
      ok = (parent != nullptr && parent->target == p->id) || pilot_isHostile(p);
   } else if (parent == nullptr)
      ok = areEnemies(w->faction, p->faction);
   else if (parent->target == p->id)
      ok = 1;
   else if (p->faction == FACTION_PLAYER || p->parent == PLAYER_ID)
      ok = pilot_isHostile(parent) || areEnemies(w->faction, p->faction);
   else
      ok = areEnemies(w->faction, p->faction);
   if (!ok)
      return 0;

   const Ship* ship = p->ship;
   const CollisionPolygon* ppoly = nullptr;
   if (ship->polygons != nullptr && array_size(ship->polygons) > 0) {
      int cols = (ship->gfx_space != nullptr) ? (int)ship->gfx_space->sx : 1;
      int idx = p->tsy * cols + p->tsx;
      if (idx >= 0 && idx < array_size(ship->polygons))
         ppoly = &ship->polygons[idx];
   }

   if (!beam) {
      if (w->think != nullptr && p->id != w->target)
         return 0;
      vec2 crash;
      int hit;
      if (ppoly != nullptr && usePolygon && polygon != nullptr)
         hit = CollidePolygon(ppoly, &p->solid.pos, polygon, &w->solid.pos, &crash);
      else if (sprite != nullptr && ship->gfx_space != nullptr)
         hit = CollideSprite(sprite, w->sx, w->sy, &w->solid.pos, ship->gfx_space, p->tsx, p->tsy, &p->solid.pos,
                             &crash);
      else
         hit = 0;
      if (!hit)
         return 0;
      weapon_hit(w, p, &crash);
      return 1;
   }

   const OutfitBeamData& b = w->outfit->u.bem;
   vec2 crash[2];
   int hit;
   if (ppoly != nullptr)
      hit = CollideSegmentPolygon(&w->solid.pos, w->solid.dir, b.range, ppoly, &p->solid.pos, crash);
   else if (ship->gfx_space != nullptr)
      hit = CollideLineSprite(&w->solid.pos, w->solid.dir, b.range, ship->gfx_space, p->tsx, p->tsy,
                              &p->solid.pos, crash);
   else
      hit = 0;
   if (!hit)
      return 0;

   double base = b.dmg.damage * w->dam_mod * w->strength * dt;
   Damage d;
   d.type = b.dmg.type;
   d.penetration = b.dmg.penetration;
   d.damage = std::max(0., base * (1. - w->dam_as_dis_mod));
   d.disable = std::max(0., b.dmg.disable * w->dam_mod * w->strength * dt + base * w->dam_as_dis_mod);
   double done = 0.;
   if (!pilot_isFlag(p, PILOT_INVINCIBLE) && !pilot_isFlag(p, PILOT_HIDE))
      done = pilot_hit(p, &w->solid, w->parent, &d, 1);

   if (w->hit_timer == -1.) {
      int spfx = (p->shield > 0.) ? b.spfx_shield : b.spfx_armour;
      int lay = (p->id == PLAYER_ID) ? SPFX_LAYER_FRONT : SPFX_LAYER_MIDDLE;
      for (int k = 0; k < 2 && spfx >= 0; k++)
         spfx_add(spfx, crash[k].x, crash[k].y, p->solid.vel.x, p->solid.vel.y, lay);
      w->hit_timer = -2.;
      if (parent != nullptr && !pilot_isDisabled(p)) {
         if (weapon_playerSide(parent->faction, parent))
            weapon_hitAI(p, parent, done);
         else
            ai_attacked(p, parent->id, done);
      }
   } else
      weapon_attackedHooks(p, parent, done);
   return 0;
}

void weapon_hit(Weapon* w, Pilot* p, const vec2* pos) {
   const Outfit* o = w->outfit;
   const Damage& od = outfit_isBolt(o) ? o->u.blt.dmg : o->u.amm.dmg;
   int snd = outfit_isBolt(o) ? o->u.blt.sound_hit : o->u.amm.sound_hit;
   int sp_shield = outfit_isBolt(o) ? o->u.blt.spfx_shield : o->u.amm.spfx_shield;
   int sp_armour = outfit_isBolt(o) ? o->u.blt.spfx_armour : o->u.amm.spfx_armour;
   Pilot* parent = weapon_parent(w);
   double b = w->dam_mod * w->strength, f = w->dam_as_dis_mod;
   Damage d;
   d.type = od.type;
   d.penetration = od.penetration;
   d.damage = std::max(0., (1. - f) * od.damage * b);
   d.disable = std::max(0., od.disable * b + f * od.damage * b);
   if (snd >= 0)
      w->voice = sound_playPos(snd, w->solid.pos.x, w->solid.pos.y, w->solid.vel.x, w->solid.vel.y);
   double done = 0.;
   if (!pilot_isFlag(p, PILOT_INVINCIBLE) && !pilot_isFlag(p, PILOT_HIDE))
      done = pilot_hit(p, &w->solid, w->parent, &d, 1);
   int spfx = (p->shield > 0.) ? sp_shield : sp_armour;
   if (spfx >= 0)
      spfx_add(spfx, pos->x, pos->y, p->solid.vel.x, p->solid.vel.y,
               (p->id == PLAYER_ID) ? SPFX_LAYER_FRONT : SPFX_LAYER_MIDDLE);
   if (parent != nullptr && !pilot_isDisabled(p)) {
      if (weapon_playerSide(parent->faction, parent))
         weapon_hitAI(p, parent, done);
      else
         ai_attacked(p, parent->id, done);
   }
   weapon_markRemove(w);
}

// A pilot hears a distress call like any other detection: within its
// detection range times the system's detection modifier.
int weapon_hearsDistress(const Pilot* hearer, const Pilot* victim) {
   double mod = (cur_system != nullptr) ? cur_system->rdr_range_mod : 1.;
   return vect_dist(&hearer->solid.pos, &victim->solid.pos) <= hearer->rdr_range * mod;
}

void weapon_hitAI(Pilot* p, const Pilot* shooter, double dmg) {
   double hmax = p->armour_max + p->shield_max;
   if (hmax > 0.)
      p->player_damage += dmg / hmax;
   if (p->player_damage <= 0.09 && shooter->target != p->id)
      return;
   ai_attacked(p, shooter->id, dmg);
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* o = pilot_stack[i];
      if (o == p || o->ai == nullptr || pilot_isFlag(o, PILOT_DEAD) || pilot_isFlag(o, PILOT_DELETE))
         continue;
      if (weapon_hearsDistress(o, p))
         ai_getDistress(o, p, shooter);
   }
   pilot_rmFlag(p, PILOT_FRIENDLY);
   pilot_rmFlag(p, PILOT_BRIBED);
   if (!pilot_isFlag(p, PILOT_HOSTILE)) {
      pilot_setFlag(p, PILOT_HOSTILE);
      player.enemies++;
      if (pilot_isDisabled(p))
         player.disabled_enemies++;
      if (player.enemies > player.disabled_enemies)
         music_choose("combat");
   }
}

int weapon_hitAst(Weapon* w, Asteroid* a, int layer, const vec2* pos) {
   const Outfit* o = w->outfit;
   const Damage& od = outfit_isBolt(o) ? o->u.blt.dmg : o->u.amm.dmg;
   int snd = outfit_isBolt(o) ? o->u.blt.sound_hit : o->u.amm.sound_hit;
   int spfx = outfit_isBolt(o) ? o->u.blt.spfx_armour : o->u.amm.spfx_armour;
   Damage d = od;
   d.damage = std::max(0., w->dam_mod * w->strength * od.damage);
   if (snd >= 0)
      w->voice = sound_playPos(snd, w->solid.pos.x, w->solid.pos.y, w->solid.vel.x, w->solid.vel.y);
   if (spfx >= 0)
      spfx_add(spfx, pos->x, pos->y, a->vel.x, a->vel.y, layer);
   weapon_markRemove(w);
   asteroid_hit(a, &d, 0);
   return 1;
}

/*
 * Freeing.
 */

// What a weapon holds outside its record: its target's counts, its trail, a
// beam's closing sound.
static void weapon_release(Weapon* w) {
   Pilot* t = (w->target != 0) ? weapon_target(w) : nullptr;
   if (t != nullptr) {
      t->projectiles--;
      if (outfit_isAmmo(w->outfit) && w->outfit->u.amm.ai != AMMO_AI_UNGUIDED)
         t->lockons--;
   }
   if (outfit_isBeam(w->outfit)) {
      int snd = w->outfit->u.bem.sound_off;
      if (snd >= 0)
         sound_playPos(snd, w->solid.pos.x, w->solid.pos.y, w->solid.vel.x, w->solid.vel.y);
   }
   if (w->trail != nullptr)
      spfx_trail_remove(w->trail);
   w->trail = nullptr;
}

void weapon_free(Weapon* w) {
   weapon_release(w);
   // A layer's record goes back to its store at the next purge or clear.
   if (!w->stored)
      delete w;
}

/*
 * The weapons marked since the last purge, so that the purge finds them from
 * the layers' pointers without reading every record (in a large battle the
 * records no longer fit the cache between the update and the purge). The
 * purge looks each layer pointer up in a small open-addressing table of the
 * marked ones; a hit still checks the record's mark, so a stale entry (a
 * record of weapon_create's, freed and its memory reused) frees nothing.
 */
namespace {
std::vector<Weapon*> weapon_marked;
std::vector<Weapon*> weapon_markedTable;

size_t weapon_markedHash(const Weapon* w, size_t mask) {
   return (size_t)(((uintptr_t)w >> 6) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

void weapon_markedBuild(void) {
   size_t cap = 16;
   while (cap < 2 * weapon_marked.size())
      cap *= 2;
   weapon_markedTable.assign(cap, nullptr);
   for (Weapon* w : weapon_marked) {
      size_t h = weapon_markedHash(w, cap - 1);
      while (weapon_markedTable[h] != nullptr && weapon_markedTable[h] != w)
         h = (h + 1) & (cap - 1);
      weapon_markedTable[h] = w;
   }
}

bool weapon_markedHas(const Weapon* w) {
   size_t mask = weapon_markedTable.size() - 1;
   for (size_t h = weapon_markedHash(w, mask);; h = (h + 1) & mask) {
      if (weapon_markedTable[h] == w)
         return true;
      if (weapon_markedTable[h] == nullptr)
         return false;
   }
}
} // namespace

void weapon_markRemove(Weapon* w) {
   if (w->status & WEAPON_STATUS_REMOVE)
      return;
   w->status |= WEAPON_STATUS_REMOVE;
   weapon_marked.push_back(w);
}

void weapons_purge(void) {
   if (weapon_marked.empty())
      return;
   weapon_markedBuild();
   weapon_marked.clear();
   for (int l = 0; l < 2; l++) {
      Weapon*** layer = weapon_layerOf(l);
      if (*layer == nullptr)
         continue;
      int n = array_size(*layer), k = 0;
      for (int i = 0; i < n; i++) {
         Weapon* w = (*layer)[i];
         if (weapon_markedHas(w) && (w->status & WEAPON_STATUS_REMOVE))
            weapon_release(w);
         else
            (*layer)[k++] = w;
      }
      if (k < n)
         array_erase(layer, *layer + k, *layer + n);
      // The freed slots stay empty (the walk skips them) until they are as
      // many as the living records: then the living move down in order, so
      // each record is copied about once per turnover of the layer, not on
      // every step. The layer's slots ascend, and slot i is never that of a
      // later record that has not moved yet.
      WeaponStore& st = weapon_store[l];
      if (st.used - k < std::max(k, WeaponStore::BLOCK))
         continue;
      for (int i = 0; i < k; i++) {
         Weapon* to = st.slot(i);
         if (to != (*layer)[i]) {
            *to = *(*layer)[i];
            (*layer)[i] = to;
         }
      }
      st.used = k;
   }
}

void weapon_clear(void) {
   for (int l = 0; l < 2; l++) {
      Weapon*** layer = weapon_layerOf(l);
      if (*layer == nullptr)
         continue;
      for (int i = 0; i < array_size(*layer); i++)
         weapon_release((*layer)[i]);
      array_erase(layer, *layer, *layer + array_size(*layer));
      weapon_store[l].used = 0;
   }
   weapon_marked.clear();
   weapon_gridsStale();
}

/*
 * Drawing.
 */

void weapon_render(Weapon* w, double dt) {
   if (w->status & WEAPON_STATUS_REMOVE)
      return;
   const Outfit* o = w->outfit;
   if (outfit_isBeam(o)) {
      const OutfitBeamData& b = o->u.bem;
      w->anim += dt;
      if (shaders.beam.program == 0 || gl_squareVBO == nullptr)
         return;
      double x = (w->solid.pos.x - camera_X) * camera_Z + gl_screen.w / 2. + gui_xoff;
      double y = (w->solid.pos.y - camera_Y) * camera_Z + gl_screen.h / 2. + gui_yoff;
      gl_Matrix4 H = gl_view_matrix;
      gl_Matrix4_Translate(&H, x, y, 0.);
      gl_Matrix4_Rotate2d(&H, w->solid.dir);
      gl_Matrix4_Scale(&H, b.range * camera_Z, b.width * camera_Z, 1.);
      gl_Matrix4_Translate(&H, 0., -0.5, 0.);
      glUseProgram(shaders.beam.program);
      gl_vboActivateAttribOffset(gl_squareVBO, shaders.beam.vertex, 0, 2, GL_FLOAT, 0);
      gl_Matrix4_Uniform(shaders.beam.projection, &H);
      glUniform4f(shaders.beam.color, b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
      glUniform2f(shaders.beam.dimensions, (GLfloat)b.range, b.width);
      glUniform1f(shaders.beam.dt, (GLfloat)w->anim);
      glUniform1f(shaders.beam.r, w->r);
      if (shaders.beam.beam_func >= 0 && b.shader > 0) {
         GLuint idx = (GLuint)b.shader;
         glUniformSubroutinesuiv(GL_FRAGMENT_SHADER, 1, &idx);
      }
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glDisableVertexAttribArray(shaders.beam.vertex);
      glUseProgram(0);
      return;
   }
   const glTexture* gfx = weapon_gfx(o);
   if (gfx == nullptr)
      return;
   glColour c = {1.f, 1.f, 1.f, (float)w->strength};
   int cx = w->sx, cy = w->sy;
   double spin = outfit_isBolt(o) ? o->u.blt.spin : o->u.amm.spin;
   if (spin > 0.) {
      w->anim -= dt;
      int n = (int)(gfx->sx * gfx->sy);
      if (w->anim < 0.) {
         w->anim = spin;
         w->sprite++;
         if (w->sprite >= n)
            w->sprite = 0;
      }
      cx = w->sprite % (int)gfx->sx;
      cy = w->sprite / (int)gfx->sx;
   }
   if (outfit_isBolt(o) && o->u.blt.gfx_end != nullptr)
      gl_blitSpriteInterpolateScale(gfx, o->u.blt.gfx_end, (w->life > 0.) ? w->timer / w->life : 0.,
                                    w->solid.pos.x, w->solid.pos.y, 1., 1., cx, cy, &c);
   else
      gl_blitSprite(gfx, w->solid.pos.x, w->solid.pos.y, cx, cy, &c);
}

void weapons_render(int layer, double dt) {
   Weapon** arr = *weapon_layerOf(layer);
   for (int i = 0; i < array_size(arr); i++)
      weapon_render(arr[i], dt);
}
