// Special effects and trails: timed sprite-sheet and shader animations on three
// layers (explosions, debris, hits), the ribbons engines and missiles leave
// behind, the screen shake with its "game" post-processing pass and the haptic
// rumble that goes with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glad/gl.h>

#include "vec2.hpp"

struct glTexture;

// Layers of running effects; the frame draws each at a fixed place of its order.
enum SpfxLayer {
   SPFX_LAYER_FRONT = 0,
   SPFX_LAYER_MIDDLE = 1,
   SPFX_LAYER_BACK = 2,
};

// One effect type, loaded from a file of "spfx/". Its index in spfx_effects is its id.
struct SpfxEffect {
   std::string name;
   double ttl = 0.;  // seconds; equals anim when the file gives none
   double anim = 0.; // seconds of one animation cycle
   glTexture* gfx = nullptr; // sprite sheet (one share), or none
   double size = 0.;        // side of the square a shader effect covers, game units
   GLint program = -1;      // shader program, -1 for a sprite effect
   GLint vertex = -1;
   GLint projection = -1, u_time = -1, u_r = -1, u_size = -1;
};

// One running effect.
struct Spfx {
   vec2 pos;           // game units (x and y move; the polar half is not kept)
   vec2 vel;           // game units per second
   int lastframe = 0;  // sprite cell drawn last
   int effect = 0;     // index into spfx_effects
   double timer = 0.;  // remaining life, seconds
   float time = 0.f;   // age, seconds ("u_time")
   float unique = 0.f; // random value per effect ("u_r")
};

enum TrailMode {
   MODE_IDLE = 0,
   MODE_GLOW = 1,
   MODE_AFTERBURN = 2,
   MODE_JUMPING = 3,
   MODE_NONE = 4, // breaks the trail: no segment touching such a point is drawn
   MODE_MAX = 5,
};

// Look of one trail mode. r, g, b are linear light; after loading, scale is the
// mode's width in game units (style thickness times the authored scale).
struct TrailStyle {
   float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
   float scale = 1.f;
};

// One trail style of "trails.xml".
struct TrailSpec {
   std::string name;
   double ttl = 0.;          // seconds of life of each point
   float thickness = 0.f;
   unsigned int type = 0;    // fragment subroutine of the trail program
   TrailStyle style[MODE_MAX];
   int nebula = 0;           // meant only for systems with a nebula
};

struct TrailPoint {
   float x, y; // game units
   float t;    // remaining life as a fraction of the style's ttl, 1 at birth
               // (in the ring: that life plus the trail's `aged`, see Trail)
   int mode;   // TrailMode
};

// One live trail; the module owns it, its owners hold the pointer and a count.
// The points are a ring buffer: logical index i lives in slot i & (capacity - 1),
// the live points are iread <= i < iwrite, oldest first. A point in the ring
// keeps its life plus the trail's age in lifetimes (`aged`) at the time it was
// set, so aging the trail is one sum and no point is touched until it expires;
// spfx_trail_point hands out the remaining life.
// Every field the step reads or writes (the aging and the sampling, two passes
// over thousands of trails) lies in one cache line: the record is one line,
// aligned to it.
struct alignas(64) Trail {
   const TrailSpec* spec = nullptr;
   TrailPoint* point = nullptr; // the ring, `capacity` points (owned)
   uint64_t iread = 0;
   uint64_t iwrite = 0;
   double time = 0.; // age, seconds ("dt")
   uint32_t capacity = 0; // a power of two
   float aged = 0.f; // lifetimes aged since the points' marks were last rebased
   // The mark of the point before the head (live from two points on): the
   // sampling reads it on every call, so it is kept here beside the indices
   // rather than read from the ring.
   float prevMark = 0.f;
   // The mark of the oldest point (live while there is one), for the same
   // reason: every step's aging compares it with the age.
   float oldMark = 0.f;
   float r = 0.f;    // random value per trail ("r")
   int16_t refcount = 0; // owners (a pilot's engine or a missile: one)
   uint8_t ontop = 0;    // drawn by its owner after the owner's sprite

   Trail() = default;
   Trail(const Trail&) = delete;
   Trail& operator=(const Trail&) = delete;
   ~Trail() { delete[] point; }
};
static_assert(sizeof(Trail) == 64, "a trail is one cache line");

// Stores, in load order and drawing order. Read by callers and tests; only this
// module changes them.
extern SpfxEffect* spfx_effects;
extern Spfx* spfx_stack_front;
extern Spfx* spfx_stack_middle;
extern Spfx* spfx_stack_back;
extern Trail** trail_spfx_stack;

// Screen-shake state (pixels and pixels per second); the id of the running shake
// pass, 0 when none runs.
extern double shake_force_mod;
extern double shake_force_mean;
extern vec2 shake_pos;
extern vec2 shake_vel;
extern unsigned int shake_shader_pp_id;
// Rumble: effect id on the haptic device (-1 when none was uploaded) and the
// seconds of real time before the next rumble is allowed.
extern int haptic_rumble;
extern double haptic_lastUpdate;

// Loads effect types of "spfx/", trail styles of "trails.xml", the shake pass,
// the rumble and the effect layers. Always 0.
int spfx_load(void);
// Reads the effect files of "spfx/" ahead (xml_readAheadBegin), for start-up.
void spfx_readAhead(void);
void spfx_free(void);

// Index of the first effect type of that name, -1 when none (no warning).
int spfx_get(const char* name);
// Starts an effect at (px, py) moving at (vx, vy) on a layer (SpfxLayer).
void spfx_add(int effect, double px, double py, double vx, double vy, int layer);
// Ages effects and trails by the game step dt and runs the shake; real_dt is
// the frame's real time (rumble cool-down).
void spfx_update(double dt, double real_dt);
// Draws one effects layer: 1 middle, 2 back (with the trails that are not on
// top), any other value front.
void spfx_render(int layer);
// System entry: stops the shake and frees every trail (none may still be owned).
void spfx_clear(void);
// Adds mod (0 to 1) to the shake force; starts the shake pass when none runs.
void spfx_shake(double mod);
// The two black cinematic bars over the current view.
void spfx_cinematic(void);

// The trail style of that name, or null with a warning.
const TrailSpec* trailSpec_getRaw(const char* name);
// A new trail of a style with one owner.
Trail* spfx_trail_create(const TrailSpec* spec);
// Feeds the emitter's position (game units) in a mode (TrailMode).
void spfx_trail_sample(Trail* trail, double x, double y, int mode);
// Releases one owner; the trail goes once its last point has expired.
void spfx_trail_remove(Trail* trail);
// Draws one trail now.
void spfx_trail_draw(const Trail* trail);
// Number of live points of a trail.
static inline uint64_t spfx_trail_size(const Trail* trail) {
   return trail->iwrite - trail->iread;
}
// Live point i (0 is the oldest), with its remaining life in t.
static inline TrailPoint spfx_trail_point(const Trail* trail, uint64_t i) {
   TrailPoint p = trail->point[(trail->iread + i) & (trail->capacity - 1)];
   p.t -= trail->aged;
   return p;
}
