// Pilots: every ship in space, the player's included. This module owns the
// pilot record, the id-ordered `pilot_stack`, construction and destruction, the
// lookup by id, system-entry clean-up, and the small shared queries (steering,
// hostility, nearest enemy, followers, entry points, firepower, worth, mounts).
// Outfits and statistics live in pilot_outfit, detection and tracking in pilot_ew.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "physics.hpp"
#include "shipstats.hpp"
#include "spatial_grid.hpp"
#include "vec2.hpp"

struct Damage;

struct Ship;
struct ShipOutfitSlot;
struct ShipMount;
struct Outfit;
struct Trail;
struct Commodity;
struct Planet;
struct JumpPoint;
struct AI_Profile;
struct Task;
struct lua_State;

#define PLAYER_ID 1 // id of the player's pilot

// Pilot flags: indices into Pilot::flags, one byte each. The names in quotes in
// pL_flags are what scripts use.
enum PilotFlag {
   PILOT_PLAYER = 0,          // the player's pilot
   PILOT_CARRIED = 1,         // a fighter that lives in a bay
   PILOT_CREATED_AI = 2,      // the AI's creation step has run
   PILOT_EMPTY = 3,           // built outside the stack (a stored ship)
   PILOT_NOOUTFITS = 4,       // no default outfits, no equipment script
   PILOT_NOEQUIP = 5,         // no equipment script
   PILOT_HYP_PREP = 6,        // preparing to jump
   PILOT_HYP_BRAKE = 7,       // stopped, turning to the jump direction
   PILOT_HYP_BEGIN = 8,       // engines charging
   PILOT_HYPERSPACE = 9,      // flying out through hyperspace
   PILOT_HYPERSPACE_END = 10, // just arrived by jump
   PILOT_LOCALJUMP = 11,
   PILOT_HAILING = 12,
   PILOT_BOARDABLE = 13,
   PILOT_BOARDED = 14,
   PILOT_NOBOARD = 15,
   PILOT_BOARDING = 16,
   PILOT_NODISABLE = 17,
   PILOT_DISABLED = 18,
   PILOT_DISABLED_PERM = 19,
   PILOT_NODEATH = 20,
   PILOT_DEAD = 21,           // death sequence running
   PILOT_DEATH_SOUND = 22,
   PILOT_EXPLODED = 23,
   PILOT_DELETE = 24,         // marked for deletion: absent for pilot_get
   PILOT_INVINCIBLE = 25,
   PILOT_INVINC_PLAYER = 26,
   PILOT_HOSTILE = 27,
   PILOT_FRIENDLY = 28,
   PILOT_COMBAT = 29,
   PILOT_BRIBED = 30,
   PILOT_DISTRESSED = 31,
   PILOT_LANDING = 32,
   PILOT_TAKINGOFF = 33,
   PILOT_NORENDER = 34,
   PILOT_VISPLAYER = 35,
   PILOT_VISIBLE = 36,
   PILOT_INVISIBLE = 37,
   PILOT_HIDE = 38,           // neither thinks, moves nor draws
   PILOT_HILIGHT = 39,
   PILOT_AFTERBURNER = 40,
   PILOT_REFUELING = 41,
   PILOT_REFUELBOARDING = 42,
   PILOT_COOLDOWN = 43,
   PILOT_COOLDOWN_BRAKE = 44,
   PILOT_MANUAL_CONTROL = 45,
   PILOT_NOJUMP = 46,
   PILOT_NOLAND = 47,
   PILOT_SPEED_LIMIT = 48,    // top speed limited by Pilot::speed_limit
   PILOT_BRAKE = 49,
   PILOT_PERSIST = 50,        // kept when the system is entered again
   PILOT_NOCLEAR = 51,
   PILOT_FLAGS_MAX = 52,
};
typedef unsigned char PilotFlags[PILOT_FLAGS_MAX];
#define pilot_isFlag(p, f) ((p)->flags[(f)] != 0)
#define pilot_setFlag(p, f) ((p)->flags[(f)] = 1)
#define pilot_rmFlag(p, f) ((p)->flags[(f)] = 0)
#define pilot_isPlayer(p) pilot_isFlag(p, PILOT_PLAYER)
#define pilot_isDisabled(p) pilot_isFlag(p, PILOT_DISABLED)
// Creation flags: a zeroed PilotFlags with these set.
#define pilot_clearFlagsRaw(f) memset((f), 0, sizeof(PilotFlags))

// The flags scripts may read, by name; ended by a null name.
struct PilotFlagName {
   const char* name;
   int id;
};
extern const PilotFlagName pL_flags[];

// State of an outfit slot.
enum PilotOutfitState {
   PILOT_OUTFIT_OFF = 0,
   PILOT_OUTFIT_ON = 1,
   PILOT_OUTFIT_COOLDOWN = 2,
};

// One outfit slot of a pilot, made from one slot of its ship class.
// What the update pass reads of every live slot each step fills the first 64
// bytes; the rest is read when reloading, locking on, firing or fitting.
struct PilotOutfitSlot {
   int id = 0;                          // index in Pilot::outfits
   int state = PILOT_OUTFIT_OFF;        // PilotOutfitState
   int quantity = 0;                    // ammunition or fighters aboard
   int inarc = 0;
   const Outfit* outfit = nullptr;      // mounted outfit, or none
   double heat_T = 0.;                  // K
   double heat_C = 0.;                  // heat capacity
   double heat_area = 0.;
   double timer = 0.;                   // time until it may fire again
   double stimer = 0.;                  // time left in the on or cooldown state (negative: none)
   double rtimer = 0.;                  // reload progress
   double lockon_timer = 0.;            // until a seeker locks on (<= 0 locked)
   union {
      const Outfit* ammo;               // launchers and bays: ammunition or fighter
      unsigned int beamid;              // beams: the live beam
   } u{};
   const ShipOutfitSlot* sslot = nullptr;
   double heat_start = 0.;
   int active = 0;                      // needs per-frame handling
   int level = -1;                      // firing level: 0 primary, 1 secondary, -1 none
   int weapset = -1;                    // first weapon set holding it, -1 none
   int deployed = 0;                    // fighters of this bay in space
};

// Weapon sets.
#define PILOT_WEAPON_SETS 15
enum WeaponSetType {
   WEAPSET_TYPE_CHANGE = 0, // switched
   WEAPSET_TYPE_WEAPON = 1, // instant
   WEAPSET_TYPE_ACTIVE = 2, // toggle
};
struct PilotWeaponSetOutfit {
   int level = -1;
   double range2 = 0.;
   PilotOutfitSlot* slot = nullptr;
};
// Whether an instant set is held down lives in the pilot (Pilot::weapset_held),
// not here: the think pass lets go of every set each step and the update pass
// fires the held ones, and a mask in the record's first line spares both a walk
// over the fifteen sets.
struct PilotWeaponSet {
   int type = WEAPSET_TYPE_CHANGE;
   PilotWeaponSetOutfit* slots = nullptr; // Array, or none before the first row
   int inrange = 0;
   double range[2] = {0., 0.};
   double speed[2] = {0., 0.};
};

// Escorts: one entry of a leader's escort list.
enum EscortType {
   ESCORT_TYPE_NULL = 0,
   ESCORT_TYPE_BAY = 1, // a fighter launched from a bay
   ESCORT_TYPE_MERCENARY = 2, // set by a script (pilot.setLeader)
};
struct Escort {
   std::string ship; // ship class name
   int type = ESCORT_TYPE_NULL;
   unsigned int id = 0;
   int persist = 0;
};

// One entry of a pilot's cargo hold.
struct PilotCommodity {
   const Commodity* commodity = nullptr;
   int quantity = 0;
   unsigned int id = 0; // mission cargo id, 0 ordinary cargo
};

// A hook bound to a pilot (or to every pilot: pilot_globalHooks).
enum PilotHookType {
   PILOT_HOOK_NONE = 0,
   PILOT_HOOK_DEATH = 1,
   PILOT_HOOK_KILL = 2,
   PILOT_HOOK_BOARDING = 3,
   PILOT_HOOK_BOARD = 4,
   PILOT_HOOK_DISABLE = 5,
   PILOT_HOOK_UNDISABLE = 6,
   PILOT_HOOK_JUMP = 7,
   PILOT_HOOK_HAIL = 8,
   PILOT_HOOK_LAND = 9,
   PILOT_HOOK_ATTACKED = 10,
   PILOT_HOOK_IDLE = 11,
   PILOT_HOOK_EXPLODED = 12,
   PILOT_HOOK_LOCKON = 13,
};
struct PilotHook {
   int type = PILOT_HOOK_NONE;
   unsigned int id = 0; // hook id
};

// A lookup remembered by whoever asks for the same id again and again (a
// weapon for its parent and target, a pilot for its target): the pilot found
// and its place on the stack.
struct Pilot;
struct PilotRef {
   Pilot* p = nullptr;
   int pos = -1;        // -2: the id was found gone (see pilot_getRef)
   unsigned int id = 0;
   unsigned int reissue = 0;
   unsigned int gen = 0; // pilot_stackGen when p was last found at pos
};

// A ship in space. Made by pilot_create (on the stack) or pilot_createEmpty
// (outside it) and released only by pilot_free; Arrays noted below are owned.
//
// The first three cache lines hold what other pilots' weapons and AI read of a
// pilot every step (identity, flags, side, leader and target, class, sprite
// cell, position and velocity), so that a look at another pilot touches three
// adjacent lines instead of five spread over the record.
struct alignas(64) Pilot {
   unsigned int id = 0;
   PilotFlags flags{};
   int faction = 0;
   int presence = 0; // presence taken from its faction in the current system
   // (second line)
   unsigned int parent = 0;     // leader id, 0 none
   unsigned int target = 0;     // its own id means none
   mutable PilotRef targetRef;  // the target's remembered lookup (pilot_getRef)
   const Ship* ship = nullptr;
   int tsx = 0, tsy = 0;    // sprite column and row for the heading
   unsigned int weapset_held = 0; // bit i: weapon set i held down (pilot_weapSetHeld)
   int nav_anchor = -1;   // the asteroid targeted: its field (read by every rock that breaks)
   int nav_asteroid = -1; // and its index there
   // (third line: the body's position and velocity)
   alignas(64) Solid solid{}; // physics body, held by value
   // (with the body's last line: heat, read by the step and by others' sensors)
   double heat_T = 0.;
   double heat_C = 0.;
   double heat_emis = 0.;
   double heat_cond = 0.;
   double heat_area = 0.;
   alignas(64) ShipStats stats{}; // its first line is what every step reads

   // Characteristics.
   int cpu = 0;             // free CPU (negative: overloaded)
   int cpu_max = 0;
   double cap_cargo = 0.;
   double thrust = 0.;
   double thrust_base = 0.;
   double speed = 0.;
   double speed_base = 0.;
   double speed_limit = 0.;
   double turn = 0.;        // rad/s
   double turn_base = 0.;

   // Health.
   double armour = 0.;
   double stress = 0.;
   double shield = 0.;
   double fuel = 0.;
   double armour_max = 0., shield_max = 0., fuel_max = 0.;
   double armour_regen = 0., shield_regen = 0., fuel_regen = 0.;
   double fuel_consumption = 0.;
   double dmg_absorb = 0.;
   double energy = 0., energy_max = 0., energy_regen = 0.;
   double rdr_range = 0., rdr_jump_range = 0.;

   // What the pilot's own update and think read every step, next to its health.
   void (*think)(Pilot* p, double dt) = nullptr;
   void (*update)(Pilot* p, double dt) = nullptr;
   // The slots the update pass handles every step (mounted and active), in slot
   // order: an Array remade from `outfits` after a slot is mounted or emptied
   // (outfit_liveStale), so the pass does not walk the passive ones.
   PilotOutfitSlot** outfit_live = nullptr;
   int outfit_liveStale = 1;
   int memory = -2;     // registry reference of its AI memory, __mem[id] (LUA_NOREF: none)
   PilotOutfitSlot* afterburner = nullptr;
   Trail** trails = nullptr; // Array; one owner count on each
   AI_Profile* ai = nullptr;
   Task* task = nullptr;
   double tcontrol = 0.;
   double timer[2] = {0., 0.};
   double ptimer = 0.;
   double stimer = 0.;
   double sbonus = 0.;
   double player_damage = 0.;
   double engine_glow = 0.;

   std::string name;
   double base_mass = 0.;   // ship plus core outfits
   double mass_cargo = 0.;
   double mass_outfit = 0.;

   // Heat.
   double cdelay = 0.;
   double ctimer = 0.;
   double heat_start = 0.;

   ShipStats intrinsic_stats{};

   // Drawing.
   void (*render)(Pilot* p, double dt) = nullptr;
   void (*render_overlay)(Pilot* p, double dt) = nullptr;

   // Outfits.
   PilotOutfitSlot** outfits = nullptr;         // Array: structure, utility, weapon
   PilotOutfitSlot* outfit_structure = nullptr; // Arrays, one slot per ship slot
   PilotOutfitSlot* outfit_utility = nullptr;
   PilotOutfitSlot* outfit_weapon = nullptr;
   int ncannons = 0, nturrets = 0, nbeams = 0, nafterburners = 0;
   PilotWeaponSet weapon_sets[PILOT_WEAPON_SETS];
   int active_set = 0;
   int autoweap = 0;
   int aim_lines = 0;

   // Cargo and money.
   int64_t credits = 0;
   PilotCommodity* commodities = nullptr; // Array, or none while empty
   int cargo_free = 0;
   // Every tonne of commodities, mission cargo included: kept by each change of
   // the hold (pilot_cargo), so its totals cost nothing however long the list.
   long long cargo_carried = 0;
   // The highest mission cargo id the hold has carried; not lowered when that
   // cargo leaves, so an id above it is above every one the hold carries.
   unsigned int cargo_idMax = 0;

   PilotHook* hooks = nullptr; // Array, or none

   // Escorts.
   Escort* escorts = nullptr;   // Array, or none
   unsigned int dockpilot = 0;  // carrier of a deployed fighter
   int dockslot = -1;           // index into the carrier's outfits

   // Targets.
   int nav_planet = -1;
   int nav_hyperspace = -1;

   // AI.
   int shoot_indicator = 0;

   // Overhead message.
   double comm_msgTimer = 0.;
   double comm_msgWidth = 0.;
   std::string comm_msg;

   // Timers.
   double landing_delay = 0.;
   double htimer = 0.;  // hail-icon animation
   double dtimer = 0.;
   double dtimer_accum = 0.;
   int hail_pos = 0;
   int lockons = 0;
   int projectiles = 0;
   int messages = -2;   // registry reference of the Lua message table (LUA_NOREF: none)
};

// Whether instant weapon set id (0 .. PILOT_WEAPON_SETS - 1) is held down, and
// holding or letting it go.
inline int pilot_weapSetHeld(const Pilot* p, int id) {
   return (int)((p->weapset_held >> id) & 1u);
}
inline void pilot_weapSetHold(Pilot* p, int id, int on) {
   if (on)
      p->weapset_held |= 1u << id;
   else
      p->weapset_held &= ~(1u << id);
}

// Every pilot in the current system, the player's included, in ascending id order.
extern Pilot** pilot_stack;
// Counts records freed and pilots joining anywhere but at the end: a pilot
// found at a place of the stack is still there, and still that pilot, while it
// stays the same.
extern unsigned int pilot_stackGen;
// The counter new ids come from (the last id given).
extern unsigned int pilot_id;
// Hooks that every pilot runs (an Array, or none).
extern PilotHook* pilot_globalHooks;

/*
 * The stack and the lifecycle.
 */
void pilots_init(void);
// Frees every pilot and the stack (end of the program).
void pilots_free(void);
// Empties the stack but for the player's pilot, which stays first with its
// outfits off, its timers, lock-ons and trails cleared; the global pilot hooks
// go too. A new game, a take-off, the main menu.
void pilots_clean(void);
// The same on entering a system, but pilots flagged to persist stay as well,
// after the player's in their order, tidied the same way and their AI tasks
// dropped.
void pilots_cleanKeepPersistent(void);
// The game step: the delete pass frees marked pilots, then think and update.
void pilots_update(double dt);
// A new pilot on the stack; its id, 0 on failure. name, ai, pos and vel may be none.
unsigned int pilot_create(const Ship* ship, const char* name, int faction, const char* ai, double dir,
                          const vec2* pos, const vec2* vel, const PilotFlags flags, unsigned int dockpilot,
                          int dockslot);
// A pilot outside the stack (a stored ship of the player).
Pilot* pilot_createEmpty(const Ship* ship, const char* name, int faction, const PilotFlags flags);
// The constructor behind both.
void pilot_init(Pilot* p, const Ship* ship, const char* name, int faction, const char* ai, double dir,
                const vec2* pos, const vec2* vel, const PilotFlags flags, unsigned int dockpilot, int dockslot);
void pilot_init_trails(Pilot* p);
// The pilot of an id, or none; a pilot marked for deletion counts as absent.
Pilot* pilot_get(unsigned int id);
// pilot_get(id), answered from the reference while its pilot is still on the
// stack at or a little below its remembered place (pilots leaving move the later
// ones down); otherwise searched and remembered again. The reference is only
// believed once the stack still holds that very record with that id, so a pilot
// that left (and a record reused for another pilot) is never returned. An id
// found gone stays gone without a search until a pilot joins the stack with an
// id no greater than one that had joined before (ids wrapped, or were reset).
Pilot* pilot_getRefSearch(unsigned int id, PilotRef* ref);
inline Pilot* pilot_getRef(unsigned int id, PilotRef* ref) {
   // Nobody joined or left since the record was found: it is where it was
   // (answered here, where it is asked: weapons ask several times a step).
   if (id != PLAYER_ID && ref->id == id && ref->p != nullptr && ref->gen == pilot_stackGen && !sgrid_fullScan)
      return pilot_isFlag(ref->p, PILOT_DELETE) ? nullptr : ref->p;
   return pilot_getRefSearch(id, ref);
}
// For the walks that fetch pilots' records ahead (pilot_update.cpp, pilot.cpp).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Where the record's lines that every step reads end (see struct Pilot); the
// lines of heat and of the stats' start, which other pilots' range checks
// read too; where the stats end.
inline constexpr int PILOT_HOT_END = (int)offsetof(Pilot, name);
inline constexpr int PILOT_HEAT_LINE = (int)offsetof(Pilot, heat_T) / 64 * 64;
inline constexpr int PILOT_STATS_LINE = (int)offsetof(Pilot, stats);
inline constexpr int PILOT_STATS_END = (int)(offsetof(Pilot, stats) + sizeof(ShipStats)) / 64 * 64;
#pragma GCC diagnostic pop

// Marks for deletion; the next delete pass frees it.
void pilot_delete(Pilot* p);
// Takes the player's hostility off a pilot with the combat counters (the
// music back to "ambient" once no enemy fights); an enemy faction's pilot
// counts as bribed afterwards.
void pilot_rmHostile(Pilot* p);
// Releases a pilot (not on the stack any more or about to be cut from it).
void pilot_free(Pilot* p);
// Appends {sender, type, data} to the receiver's message table; data is a Lua
// stack index, 0 for nil.
void pilot_msg(const Pilot* sender, Pilot* receiver, const char* type, int idx);
void pilot_setTarget(Pilot* p, unsigned int id);
// The carrier's bay slot of a deployed fighter, or none (dock fields then reset).
PilotOutfitSlot* pilot_getDockSlot(Pilot* p);
// The frame update of one pilot (pilot_update.cpp): timers, heat, reload,
// stress, the death sequence, regeneration, engines, physics, gathering.
void pilot_update(Pilot* p, double dt);
// The hyperspace sequence of a pilot with PILOT_HYP_PREP (think pass).
void pilot_hyperspace(Pilot* p, double dt);
// Scoops the current system's pickups within reach into the hold.
void pilot_gather(Pilot* p);
// Sprite column and row for a heading.
void pilot_setTurnFrame(Pilot* p);

/*
 * Drawing (pilot_render.cpp).
 */
// The ship, faded while landing or taking off, and its trails that lie on top.
void pilot_render(Pilot* p, double dt);
// The hail icon and the overhead message.
void pilot_renderOverlay(Pilot* p, double dt);
// Every pilot of the stack that is not hidden, through its render slots.
void pilots_render(double dt);
void pilots_renderOverlay(double dt);
// Feeds the engine trails (end of every pilot update); none inserts a break,
// for a pilot moved by a script.
void pilot_sample_trails(Pilot* p, int none);
// Switches the pilot's running afterburner off (nothing when none is on).
void pilot_afterburnOver(Pilot* p);

/*
 * Damage, disabling and death.
 */
// Applies a hit from no or some shooter (0 none) with an optional projectile body
// for the push; reset pauses shield regeneration when the armour is reached.
// Returns the damage actually done (shield part plus armour part).
double pilot_hit(Pilot* p, const Solid* w, unsigned int shooter, const Damage* dmg, int reset);
// Disables a pilot whose stress reached its armour, or lets one recover.
void pilot_updateDisable(Pilot* p, unsigned int shooter);
// Starts the death sequence (callers skip a pilot already dead); killer 0 none.
void pilot_dead(Pilot* p, unsigned int killer);

/*
 * Active cooldown: a stopped ship dumps its heat and reloads.
 */
void pilot_cooldown(Pilot* p);
// Ends it, completed when its time ran out, else aborted (reason or none).
void pilot_cooldownEnd(Pilot* p, const char* reason);

/*
 * Queries and steering.
 */
// Turns towards dir; returns the angle left to turn.
double pilot_face(Pilot* p, double dir);
// Steers to a stop; 1 once at most 5 units/s.
int pilot_brake(Pilot* p);
double pilot_aimAngle(const Pilot* p, const Pilot* target);
int pilot_isHostile(const Pilot* p);
char pilot_getFactionColourChar(const Pilot* p);
unsigned int pilot_getNearestEnemy(const Pilot* p);
// During the think pass, the places on the stack (ascending, each once) of
// every pilot within dist of p, and with seen set also of every pilot p might
// see (pilot_inRangePilot not 0) however far: those seen at any distance and
// p's followers. Valid until the next call; none when the caller must walk the
// whole stack (outside the think pass, the plain scans, few pilots, a position
// or distance that is not finite).
const std::vector<int>* pilot_nearPlaces(const Pilot* p, double dist, bool seen);
// The distance within which p might see another pilot at all (1.1 times its
// detection range on the most visible pilot of the think pass's grid); NaN when
// nothing bounds it. Only for use with pilot_nearPlaces.
double pilot_seeingReach(const Pilot* p);
// Set by pilots_update around its think pass, where no pilot moves but by a
// script's placing: nearest-enemy questions then go through a grid.
void pilot_thinkPass(int on);
// Tell the think pass's nearest-enemy search that what makes a pilot seen changed
// outside physics: its detection modifiers or heat (pilot_ewChanged, any time),
// or which pilots count as seen at any distance, its visibility flags and its
// leader (pilot_seenChanged).
void pilot_ewChanged(const Pilot* p);
void pilot_seenChanged(void);
// Ids of the escorts, each followed by its own followers (an Array; caller frees).
unsigned int* pilot_getRecursiveFollowers(const Pilot* p);
void pilot_choosePoint(vec2* vp, Planet** planet, JumpPoint** jump, int lf, int ignore_rules, int guerilla);
double pilot_reldps(const Pilot* p, const Pilot* target);
int64_t pilot_worth(const Pilot* p);
void pilot_broadcast(Pilot* p, const char* msg, int ignore_range);
// A weapon mount's offset from the ship's centre for a sprite frame.
void pilot_getMount(const Ship* ship, int tsx, int tsy, const ShipMount* mount, vec2* v);
