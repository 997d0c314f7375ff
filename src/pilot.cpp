// Pilots: the id-ordered stack, construction and destruction, the lookup by
// id, clean-up on system entry, and the shared queries on pilots (steering,
// hostility, nearest enemy, followers, entry points, firepower, worth, mounts).
#include "pilot.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_set>
#include <vector>

#include <lua.hpp>

#include "ai.hpp"
#include "array.hpp"
#include "damagetype.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "map.hpp"
#include "music.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot_ew.hpp"
#include "pilot_hook.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "spatial_grid.hpp"
#include "spfx.hpp"
#include "velk.hpp"
#include "vlua.hpp"

// What other pilots read of a pilot shares its first three lines (struct Pilot).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Pilot, parent) == 64 && offsetof(Pilot, solid) == 128, "the record's hot head moved");
#pragma GCC diagnostic pop

Pilot** pilot_stack = nullptr;
unsigned int pilot_id = PLAYER_ID;
PilotHook* pilot_globalHooks = nullptr;

const PilotFlagName pL_flags[] = {
   {"carried", PILOT_CARRIED},
   {"hyperspace", PILOT_HYPERSPACE},
   {"hyperspace_end", PILOT_HYPERSPACE_END},
   {"localjump", PILOT_LOCALJUMP},
   {"hailing", PILOT_HAILING},
   {"boardable", PILOT_BOARDABLE},
   {"boarded", PILOT_BOARDED},
   {"noboard", PILOT_NOBOARD},
   {"boarding", PILOT_BOARDING},
   {"nodisable", PILOT_NODISABLE},
   {"disabled", PILOT_DISABLED},
   {"disabled_perm", PILOT_DISABLED_PERM},
   {"nodeath", PILOT_NODEATH},
   {"invincible", PILOT_INVINCIBLE},
   {"invinc_player", PILOT_INVINC_PLAYER},
   {"hostile", PILOT_HOSTILE},
   {"friendly", PILOT_FRIENDLY},
   {"combat", PILOT_COMBAT},
   {"bribed", PILOT_BRIBED},
   {"distressed", PILOT_DISTRESSED},
   {"landing", PILOT_LANDING},
   {"takingoff", PILOT_TAKINGOFF},
   {"norender", PILOT_NORENDER},
   {"visplayer", PILOT_VISPLAYER},
   {"visible", PILOT_VISIBLE},
   {"invisible", PILOT_INVISIBLE},
   {"hide", PILOT_HIDE},
   {"hilight", PILOT_HILIGHT},
   {"afterburner", PILOT_AFTERBURNER},
   {"refueling", PILOT_REFUELING},
   {"cooldown", PILOT_COOLDOWN},
   {"manualcontrol", PILOT_MANUAL_CONTROL},
   {"nojump", PILOT_NOJUMP},
   {"noland", PILOT_NOLAND},
   {"persist", PILOT_PERSIST},
   {"noclear", PILOT_NOCLEAR},
   {nullptr, 0},
};

/*
 * The stack.
 */

// Places of recently asked ids, direct-mapped by id: a place counts only while
// the pilot there still has that id, so a stale entry is never believed.
static int pilot_placeHint[4096];

// Index of the pilot with the id on the stack, or -1. Ids compare as unsigned
// numbers: a signed difference would misorder ids that lie more than 2^31 apart,
// as they do after the counter wraps.
static int pilot_getStackPos(unsigned int id) {
   // No pilot has id 0 (it means "none", as a pilot without a target has):
   // answered without a search through the records.
   if (id == 0)
      return -1;
   int& hint = pilot_placeHint[id & 4095u];
   int n = array_size(pilot_stack);
   if (hint < n && pilot_stack[hint]->id == id)
      return hint;
   // Pilots leaving the stack move the later ones down by a few places, and
   // new ones go to the end: look just below the old place first (the stack is
   // in id order, so the walk stops at the first smaller id).
   for (int k = std::min(hint, n) - 1, stop = std::max(0, hint - 8); k >= stop; k--) {
      unsigned int kid = pilot_stack[k]->id;
      if (kid == id)
         return hint = k;
      if (kid < id)
         break;
   }
   int lo = 0, hi = n - 1;
   while (lo <= hi) {
      int m = lo + (hi - lo) / 2;
      unsigned int mid = pilot_stack[m]->id;
      if (mid < id)
         lo = m + 1;
      else if (mid > id)
         hi = m - 1;
      else
         return hint = m;
   }
   return -1;
}

// Puts a pilot at its place in id order. New ids grow, so this is normally an
// append; after the counter wraps the new, small ids go before the old ones, and
// the binary search keeps finding every pilot.
// The largest id that joined the stack, and how many times one joined that was
// not larger (a remembered "gone" holds only while this count stays).
static unsigned int pilot_maxJoined = 0;
static unsigned int pilot_reissue = 0;

unsigned int pilot_stackGen = 0;

static void pilot_stackInsert(Pilot* p) {
   if (p->id <= pilot_maxJoined)
      pilot_reissue++;
   else
      pilot_maxJoined = p->id;
   if (pilot_stack == nullptr)
      pilot_stack = array_create<Pilot*>();
   int n = array_size(pilot_stack);
   int pos = n;
   while (pos > 0 && pilot_stack[pos - 1]->id > p->id)
      pos--;
   array_push_back(&pilot_stack, p);
   for (int i = n; i > pos; i--)
      pilot_stack[i] = pilot_stack[i - 1];
   pilot_stack[pos] = p;
   // A pilot joining at the end (the usual case: ids grow) moves nobody, so
   // every remembered place still holds; one put before others moves them.
   if (pos < n)
      pilot_stackGen++;
}

// The next id for a pilot other than the player's. After wrapping the counter
// restarts at 2; ids still held by a pilot on the stack are skipped, so two
// pilots never share an id.
static unsigned int pilot_nextId(void) {
   for (;;) {
      pilot_id++;
      if (pilot_id <= PLAYER_ID)
         pilot_id = PLAYER_ID + 1;
      if (pilot_getStackPos(pilot_id) < 0)
         return pilot_id;
   }
}

// The pilot whose AI is being set up by pilot_init, not yet on the stack.
static Pilot* pilot_creating = nullptr;

Pilot* pilot_get(unsigned int id) {
   // The player's pilot is answered without search or deletion test.
   if (id == PLAYER_ID)
      return player.p;
   int i = pilot_getStackPos(id);
   if (i < 0)
      return (pilot_creating != nullptr && pilot_creating->id == id) ? pilot_creating : nullptr;
   Pilot* p = pilot_stack[i];
   return pilot_isFlag(p, PILOT_DELETE) ? nullptr : p;
}

Pilot* pilot_getRefSearch(unsigned int id, PilotRef* ref) {
   if (id == PLAYER_ID)
      return player.p;
   if (ref->id == id && ref->pos == -2 && ref->reissue == pilot_reissue && !sgrid_fullScan)
      return (pilot_creating != nullptr && pilot_creating->id == id) ? pilot_creating : nullptr;
   if (ref->id == id && ref->p != nullptr && !sgrid_fullScan) {
      // Only the stack's array of pointers is read until the record is known
      // to be on it: a record that left may have been freed.
      int n = array_size(pilot_stack);
      int k = std::min(ref->pos, n - 1);
      for (int stop = std::max(0, k - 32); k >= stop; k--)
         if (pilot_stack[k] == ref->p)
            break;
      if (k >= 0 && pilot_stack[k] == ref->p && ref->p->id == id) {
         ref->pos = k;
         ref->gen = pilot_stackGen;
         return pilot_isFlag(ref->p, PILOT_DELETE) ? nullptr : ref->p;
      }
   }
   int i = pilot_getStackPos(id);
   if (i < 0) {
      *ref = PilotRef{};
      // Gone for good, unless it never joined yet: a later pilot may take it.
      if (id != 0 && id <= pilot_maxJoined) {
         ref->id = id;
         ref->pos = -2;
         ref->reissue = pilot_reissue;
      }
      return (pilot_creating != nullptr && pilot_creating->id == id) ? pilot_creating : nullptr;
   }
   ref->p = pilot_stack[i];
   ref->pos = i;
   ref->id = id;
   ref->gen = pilot_stackGen;
   return pilot_isFlag(ref->p, PILOT_DELETE) ? nullptr : ref->p;
}

// A pilot by id as the bookkeeping of escorts and bays sees it: the player's
// pilot for id 1, never one marked for deletion.
static Pilot* pilot_getLive(unsigned int id) {
   Pilot* p = pilot_get(id);
   if (p != nullptr && pilot_isFlag(p, PILOT_DELETE))
      return nullptr;
   return p;
}

/*
 * Construction.
 */

void pilot_setTurnFrame(Pilot* p) {
   const glTexture* gfx = (p->ship != nullptr) ? p->ship->gfx_space : nullptr;
   int sx = (gfx != nullptr) ? (int)gfx->sx : 1;
   int sy = (gfx != nullptr) ? (int)gfx->sy : 1;
   int frames = std::max(1, sx * sy);
   double step = 2. * M_PI / frames;
   int frame = (int)std::floor((p->solid.dir + step / 2.) / step);
   if (frame >= frames)
      frame %= frames;
   if (frame < 0)
      frame = 0;
   p->tsx = frame % sx;
   p->tsy = frame / sx;
}

// Allocates one kind's slots of the ship class and mounts their default outfits.
static void pilot_initSlots(Pilot* p, PilotOutfitSlot** arr, const ShipOutfitSlot* sslots, int weapons,
                            int nooutfits) {
   int n = array_size(sslots);
   // Exactly n slots: `outfits` points into this array, which must never move.
   *arr = array_create_size<PilotOutfitSlot>(std::max(1, n));
   for (int i = 0; i < n; i++) {
      PilotOutfitSlot& s = array_grow(arr);
      s.id = array_size(p->outfits) + i;
      s.sslot = &sslots[i];
      s.weapset = weapons ? 0 : -1; // weapon slots get their sets from pilot_weaponAuto
      s.level = -1;
   }
   for (int i = 0; i < n; i++) {
      PilotOutfitSlot* s = &(*arr)[i];
      array_push_back(&p->outfits, s);
      if (!nooutfits && sslots[i].data != nullptr)
         pilot_addOutfitRaw(p, sslots[i].data, s);
   }
}

void pilot_init(Pilot* p, const Ship* ship, const char* name, int faction, const char* ai, double dir,
                const vec2* pos, const vec2* vel, const PilotFlags flags, unsigned int dockpilot, int dockslot) {
   // 1. A fresh record.
   *p = Pilot{};

   // 2. Id.
   p->id = flags[PILOT_PLAYER] ? PLAYER_ID : pilot_nextId();

   // 3. Leader and bay.
   p->parent = p->dockpilot = dockpilot;
   p->dockslot = dockslot;
   p->autoweap = 1;

   // 4. Neutral script statistics.
   ss_statsReset(&p->intrinsic_stats);

   // 5. Aiming aids and fire-in-range only for the player.
   if (flags[PILOT_PLAYER])
      p->aim_lines = 1;
   for (int i = 0; i < PILOT_WEAPON_SETS; i++)
      p->weapon_sets[i].inrange = flags[PILOT_PLAYER] ? 1 : 0;

   // 6. Class, name, faction.
   p->ship = ship;
   p->name = (name != nullptr) ? name : _(ship->name.c_str());
   p->faction = faction;

   // 7. Body.
   solid_init(&p->solid, ship->mass, dir, pos, vel, SOLID_UPDATE_RK4);

   // 8. First statistics on a bare hull.
   p->armour = p->armour_max = 1.;
   p->shield = p->shield_max = 1.;
   p->energy = p->energy_max = 1.;
   p->fuel = p->fuel_max = 1.;
   pilot_calcStats(p);
   p->stress = 0.;

   // 9. Slots: structure, utility, weapon; the index in `outfits` is the slot id.
   p->outfits = array_create<PilotOutfitSlot*>();
   int nooutfits = flags[PILOT_NOOUTFITS];
   pilot_initSlots(p, &p->outfit_structure, ship->slots_structure, 0, nooutfits);
   pilot_initSlots(p, &p->outfit_utility, ship->slots_utility, 0, nooutfits);
   pilot_initSlots(p, &p->outfit_weapon, ship->slots_weapon, 1, nooutfits);
   array_shrink(&p->outfits);

   // 10. Weapon sets and heat, then the statistics with the outfits (which
   // count the hold's free space from the capacity they sum).
   if (!flags[PILOT_PLAYER])
      pilot_weaponAuto(p);
   p->heat_T = 250.;
   for (int i = 0; i < array_size(p->outfits); i++)
      p->outfits[i]->heat_T = 250.;
   pilot_calcStats(p);

   // 11. Full health.
   p->armour = p->armour_max;
   p->shield = p->shield_max;
   p->fuel = p->fuel_max;
   p->energy = p->energy_max;

   // 12. A fighter takes its place in the bay.
   PilotOutfitSlot* dslot = pilot_getDockSlot(p);
   if (dslot != nullptr)
      dslot->deployed++;

   // 13. Function slots.
   if (flags[PILOT_PLAYER]) {
      p->think = player_think;
      p->update = player_update;
      if (!flags[PILOT_EMPTY])
         player.p = p;
   } else {
      p->think = ai_think;
      p->update = pilot_update;
      p->render = pilot_render;
      p->render_overlay = pilot_renderOverlay;
   }

   // 14. Flags.
   std::memcpy(p->flags, flags, sizeof(PilotFlags));

   // 15. Timers.
   int changed = 0;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->state != PILOT_OUTFIT_OFF) {
         pilot_outfitOff(p, s);
         changed = 1;
      }
      s->stimer = 0.;
      s->timer = 0.;
      s->state = PILOT_OUTFIT_OFF;
   }
   p->ptimer = p->stimer = p->dtimer = p->tcontrol = 0.;
   p->timer[0] = p->timer[1] = 0.;
   if (changed)
      pilot_calcStats(p);

   // 16. Sprite frame.
   pilot_setTurnFrame(p);

   // 17. No targets.
   pilot_setTarget(p, p->id); // the record's 0 differs from any id, so this always applies
   p->nav_planet = p->nav_hyperspace = p->nav_anchor = p->nav_asteroid = -1;

   // 18. Take-off animation.
   if (pilot_isFlag(p, PILOT_TAKINGOFF))
      p->landing_delay = p->ptimer = 2. * ship->time_mod;

   // 19. Message table.
   lua_State* L = velkL;
   if (L != nullptr) {
      lua_newtable(L);
      p->messages = luaL_ref(L, LUA_REGISTRYINDEX);
   }

   // 20. AI. Its equip script and creation step already name the pilot by id,
   // before it joins the stack: pilot_get answers for it meanwhile.
   Pilot* outer = pilot_creating;
   pilot_creating = p;
   if (ai != nullptr)
      ai_pinit(p, ai);
   else {
      const char* fai = faction_default_ai(faction);
      if (fai != nullptr)
         ai_pinit(p, fai);
   }
   pilot_creating = outer;

   // 21.
   p->shoot_indicator = 0;
}

void pilot_init_trails(Pilot* p) {
   // Entering a system makes the kept pilots' trails anew: the old ones go first.
   for (int i = 0; i < array_size(p->trails); i++)
      spfx_trail_remove(p->trails[i]);
   array_free(p->trails);
   int n = array_size(p->ship->trails);
   p->trails = array_create_size<Trail*>(std::max(1, n));
   double nebula = (cur_system != nullptr) ? cur_system->nebula_density : 0.;
   for (int i = 0; i < n; i++) {
      const TrailSpec* spec = p->ship->trails[i].trail_spec;
      if (spec == nullptr)
         continue;
      if (!spec->nebula || nebula > 0.) {
         Trail* t = spfx_trail_create(spec);
         if (t != nullptr)
            array_push_back(&p->trails, t);
      }
   }
   array_shrink(&p->trails);
}

unsigned int pilot_create(const Ship* ship, const char* name, int faction, const char* ai, double dir,
                          const vec2* pos, const vec2* vel, const PilotFlags flags, unsigned int dockpilot,
                          int dockslot) {
   if (ship == nullptr) {
      WARN(_("Unable to allocate memory"));
      return 0;
   }
   Pilot* p = new (std::nothrow) Pilot;
   if (p == nullptr) {
      WARN(_("Unable to allocate memory"));
      return 0;
   }
   pilot_init(p, ship, name, faction, ai, dir, pos, vel, flags, dockpilot, dockslot);
   pilot_stackInsert(p);
   pilot_init_trails(p);
   return p->id;
}

Pilot* pilot_createEmpty(const Ship* ship, const char* name, int faction, const PilotFlags flags) {
   if (ship == nullptr)
      return nullptr;
   Pilot* p = new (std::nothrow) Pilot;
   if (p == nullptr) {
      WARN(_("Unable to allocate memory"));
      return nullptr;
   }
   PilotFlags f;
   std::memcpy(f, flags, sizeof(PilotFlags));
   f[PILOT_EMPTY] = 1;
   pilot_init(p, ship, name, faction, "player", 0., nullptr, nullptr, f, 0, -1);
   return p;
}

/*
 * Deletion.
 */

// Removes the first escort entry of a leader with that id; 0 when it had one.
static int escort_rmListIndex(Pilot* leader, unsigned int id, int type) {
   for (int i = 0; i < array_size(leader->escorts); i++) {
      Escort* e = &leader->escorts[i];
      if (e->id == id && (type < 0 || e->type == type)) {
         array_erase(&leader->escorts, e, e + 1);
         return 0;
      }
   }
   return -1;
}

void pilot_delete(Pilot* p) {
   if (p->parent != 0) {
      Pilot* leader = pilot_getLive(p->parent);
      if (leader != nullptr)
         escort_rmListIndex(leader, p->id, -1);
   }
   if (p->dockpilot != 0 && p->dockslot != -1) {
      Pilot* carrier = pilot_getLive(p->dockpilot);
      if (carrier != nullptr && p->dockslot < array_size(carrier->outfits))
         carrier->outfits[p->dockslot]->deployed--;
   }
   p->dockpilot = 0;
   p->dockslot = -1;
   pilot_setFlag(p, PILOT_DELETE);
}

void pilot_rmHostile(Pilot* p) {
   if (pilot_isFlag(p, PILOT_FRIENDLY) || !pilot_isHostile(p))
      return;
   if (pilot_isFlag(p, PILOT_HOSTILE)) {
      pilot_rmFlag(p, PILOT_HOSTILE);
      player.enemies--;
      if (pilot_isFlag(p, PILOT_DISABLED))
         player.disabled_enemies--;
      if (player.enemies <= player.disabled_enemies)
         music_choose("ambient");
   }
   if (faction_isPlayerEnemy(p->faction))
      pilot_setFlag(p, PILOT_BRIBED);
}

void pilot_free(Pilot* p) {
   pilot_stackGen++; // it may be on the stack still, to leave it right after
   if (p == nullptr)
      return;

   // 1. Hooks: removed from the hook layer, which leaves this list alone meanwhile.
   pilot_hookCleanup = 1;
   for (int i = 0; i < array_size(p->hooks); i++)
      hook_rm(p->hooks[i].id);
   array_free(p->hooks);
   p->hooks = nullptr;
   pilot_hookCleanup = 0;

   // 2. Combat-music bookkeeping of the player's hostile count.
   pilot_rmHostile(p);

   // 3. Weapon sets.
   pilot_weapSetFree(p);
   for (int i = 0; i < PILOT_WEAPON_SETS; i++)
      pilot_weapSetUpdateRange(p, i);

   // 4. Slots and cargo.
   array_free(p->outfits);
   array_free(p->outfit_live);
   p->outfit_live = nullptr;
   p->outfit_liveStale = 1;
   array_free(p->outfit_structure);
   array_free(p->outfit_utility);
   array_free(p->outfit_weapon);
   p->outfits = nullptr;
   p->outfit_structure = p->outfit_utility = p->outfit_weapon = nullptr;
   p->afterburner = nullptr;
   array_free(p->commodities);
   p->commodities = nullptr;
   p->cargo_carried = 0;

   // 5. AI memory and tasks.
   ai_destroy(p);
   ai_freetask(p->task);
   p->task = nullptr;

   // 6. Name, player link.
   if (player.p == p)
      player.p = nullptr;

   // 7. Escorts.
   array_free(p->escorts);
   p->escorts = nullptr;

   // 8. Messages.
   if (p->messages != LUA_NOREF && p->messages != LUA_REFNIL && velkL != nullptr)
      luaL_unref(velkL, LUA_REGISTRYINDEX, p->messages);
   p->messages = LUA_NOREF;

   // 9. Trails.
   for (int i = 0; i < array_size(p->trails); i++) {
      p->trails[i]->ontop = 0;
      spfx_trail_remove(p->trails[i]);
   }
   array_free(p->trails);
   delete p;
}

/*
 * Messages, targets and bays.
 */

void pilot_msg(const Pilot* sender, Pilot* receiver, const char* type, int idx) {
   lua_State* L = velkL;
   if (L == nullptr || receiver == nullptr)
      return;
   if (idx < 0 && idx > LUA_REGISTRYINDEX)
      idx = lua_gettop(L) + idx + 1; // a relative index stays valid below our pushes
   lua_rawgeti(L, LUA_REGISTRYINDEX, receiver->messages);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return;
   }
   lua_newtable(L);
   if (sender != nullptr) {
      // The pilot value: its id in a userdata of the "pilot" type.
      unsigned int* u = (unsigned int*)lua_newuserdata(L, sizeof(unsigned int));
      *u = sender->id;
      luaL_getmetatable(L, "pilot");
      lua_setmetatable(L, -2);
   } else
      lua_pushnil(L);
   lua_rawseti(L, -2, 1);
   lua_pushstring(L, type);
   lua_rawseti(L, -2, 2);
   if (idx == 0)
      lua_pushnil(L);
   else
      lua_pushvalue(L, idx);
   lua_rawseti(L, -2, 3);
   lua_rawseti(L, -2, (int)lua_objlen(L, -2) + 1);
   lua_pop(L, 1);
}

void pilot_setTarget(Pilot* p, unsigned int id) {
   if (p->target == id)
      return;
   p->target = id;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit == nullptr || !outfit_isLauncher(s->outfit))
         continue;
      const Outfit* ammo = s->outfit->u.lau.ammo;
      if (ammo == nullptr || !outfit_isSeeker(ammo))
         continue;
      s->lockon_timer = s->outfit->u.lau.lockon;
      s->inarc = 0;
   }
   p->nav_anchor = -1;
   p->nav_asteroid = -1;
}

PilotOutfitSlot* pilot_getDockSlot(Pilot* p) {
   if (p->dockpilot != 0 && p->dockslot != -1) {
      Pilot* carrier = pilot_getLive(p->dockpilot);
      if (carrier != nullptr && p->dockslot < array_size(carrier->outfits))
         return carrier->outfits[p->dockslot];
   }
   p->dockpilot = 0;
   p->dockslot = -1;
   return nullptr;
}

/*
 * The stack's life.
 */

void pilots_init(void) {
   if (pilot_stack == nullptr)
      pilot_stack = array_create_size<Pilot*>(128);
}

void pilots_free(void) {
   for (int i = 0; i < array_size(pilot_stack); i++)
      pilot_free(pilot_stack[i]);
   array_free(pilot_stack);
   pilot_stack = nullptr;
   array_free(pilot_globalHooks);
   pilot_globalHooks = nullptr;
}

// Puts a kept pilot back in a quiet state for the next system.
static void pilot_tidy(Pilot* p) {
   p->lockons = 0;
   p->projectiles = 0;
   int changed = 0;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit != nullptr && s->state == PILOT_OUTFIT_ON)
         pilot_outfitOff(p, s);
   }
   p->ptimer = p->stimer = p->dtimer = p->tcontrol = 0.;
   p->timer[0] = p->timer[1] = 0.;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      s->stimer = 0.;
      s->timer = 0.;
      if (s->state != PILOT_OUTFIT_OFF) {
         s->state = PILOT_OUTFIT_OFF;
         changed = 1;
      }
   }
   if (changed)
      pilot_calcStats(p);
   if (!pilot_isPlayer(p)) {
      ai_freetask(p->task);
      p->task = nullptr;
   }
   for (int i = 0; i < array_size(p->trails); i++)
      spfx_trail_remove(p->trails[i]);
   if (p->trails != nullptr) // made when the pilot first enters a system
      array_clear(p->trails);
}

// Frees every pilot but the player's (and, with persist, those flagged to
// persist), tidying the kept ones, and empties the global pilot hooks.
static void pilots_cleanKeeping(bool persist) {
   // Grids of pilots made before are made again (new pilots may take the
   // places and the records of these).
   sgrid_pilotPlaced();
   // Outfits of the pilots that go are switched off first.
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (p == player.p || (persist && pilot_isFlag(p, PILOT_PERSIST)))
         continue;
      for (int j = 0; j < array_size(p->outfits); j++) {
         PilotOutfitSlot* s = p->outfits[j];
         if (s->outfit != nullptr && s->state == PILOT_OUTFIT_ON)
            pilot_outfitOff(p, s);
      }
   }

   // Kept pilots move to the front in their order, which stays id order.
   int n = 0;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (p == player.p || (persist && pilot_isFlag(p, PILOT_PERSIST))) {
         pilot_tidy(p);
         pilot_stack[n++] = p;
      } else
         pilot_free(p);
   }
   if (pilot_stack != nullptr)
      array_erase(&pilot_stack, pilot_stack + n, array_end(pilot_stack));

   array_free(pilot_globalHooks);
   pilot_globalHooks = nullptr;
}

void pilots_clean(void) {
   pilots_cleanKeeping(false);
}

void pilots_cleanKeepPersistent(void) {
   pilots_cleanKeeping(true);
}

/*
 * Queries and steering.
 */

// Turn rate towards an angle difference: full turn beyond 0.1 rad, a gentle
// proportional one within.
static double pilot_turnRate(const Pilot* p, double d) {
   if (d < -0.1)
      return -p->turn;
   if (d > 0.1)
      return p->turn;
   return 10. * d * p->turn;
}

double pilot_face(Pilot* p, double dir) {
   double d = angle_diff(p->solid.dir, dir);
   p->solid.dir_vel = pilot_turnRate(p, d);
   p->solid.dir_target = dir;
   return d;
}

// The longest game step update_all takes (it splits longer frames).
static const double PILOT_BRAKE_STEP = 1. / 30.;

int pilot_brake(Pilot* p) {
   const vec2& v = p->solid.vel;
   double vmod = v.mod;
   double va = v.angle;
   double dir = va + M_PI;
   double thrust = 1.;
   if (p->stats.misc_reverse_thrust) {
      double s = std::min(vmod, p->speed);
      double m = p->solid.mass;
      double tface = s * m / p->thrust + std::fabs(angle_diff(p->solid.dir, va + M_PI)) / p->turn;
      double trev = 2.5 * s * m / p->thrust + std::fabs(angle_diff(p->solid.dir, va)) / p->turn;
      if (tface > trev) {
         dir = va;
         thrust = -0.4;
      }
   }
   double d = pilot_face(p, dir);
   if (std::fabs(d) < 0.008726646259971648 && vmod > 5.) {
      // A full burn over the longest game step can take off more than the speed
      // left: a nimble ship then comes out above 5 the other way, turns round and
      // overshoots again, never stopping. The last burn takes off only what is left.
      double full = std::fabs(thrust) * p->thrust / p->solid.mass * PILOT_BRAKE_STEP;
      if (full > vmod)
         thrust *= vmod / full;
      p->solid.thrust = p->thrust * thrust;
      return 0;
   }
   p->solid.thrust = 0.;
   return (vmod <= 5.) ? 1 : 0;
}

double pilot_aimAngle(const Pilot* p, const Pilot* target) {
   const PilotWeaponSet* ws = &p->weapon_sets[p->active_set];
   double S = ws->speed[0] + ws->speed[1];
   double rx = p->solid.vel.x - target->solid.vel.x;
   double ry = p->solid.vel.y - target->solid.vel.y;
   double Dx = target->solid.pos.x - p->solid.pos.x;
   double Dy = target->solid.pos.y - p->solid.pos.y;
   double d = std::hypot(Dx, Dy);
   double A = S * S - (rx * rx + ry * ry);
   double tau = 0.;
   if (A != 0. && d > 0.) {
      double c = (Dx * ry - Dy * rx) / d;
      double B = S * S - c * c;
      if (B > 0.) {
         double u = (rx * Dx + ry * Dy) / d;
         double sb = std::sqrt(B);
         tau = (sb - u) * d / A;
         if (tau < 0.)
            tau = std::max(0., -(sb + u) * d / A);
      }
   }
   return std::atan2(Dy - ry * tau, Dx - rx * tau);
}

int pilot_isHostile(const Pilot* p) {
   if (pilot_isFlag(p, PILOT_FRIENDLY))
      return 0;
   if (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction))
      return pilot_isFlag(p, PILOT_HOSTILE) && !pilot_isFlag(p, PILOT_BRIBED);
   return !pilot_isFlag(p, PILOT_BRIBED) && (pilot_isFlag(p, PILOT_HOSTILE) || faction_isPlayerEnemy(p->faction));
}

char pilot_getFactionColourChar(const Pilot* p) {
   if (pilot_isDisabled(p))
      return 'I';
   if (pilot_isFlag(p, PILOT_FRIENDLY))
      return 'F';
   if (!pilot_isFlag(p, PILOT_HOSTILE) && (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction)))
      return 'F';
   if (pilot_isHostile(p))
      return 'H';
   return faction_getColourChar(p->faction);
}

// On the player's side: the player's faction or led by the player.
static int pilot_isPlayerSide(const Pilot* p) {
   return p->faction == FACTION_PLAYER || p->parent == PLAYER_ID;
}

// Whether r is an enemy that p sees: the tests of the nearest-enemy scan after
// the distance. p_hostile caches pilot_isHostile(p) (-1: not asked yet).
static bool pilot_enemyInRange(const Pilot* p, const Pilot* r, int p_side, int* p_hostile) {
   int enemy = areEnemies(p->faction, r->faction);
   if (!enemy && pilot_isPlayerSide(r)) {
      if (*p_hostile < 0)
         *p_hostile = pilot_isHostile(p);
      enemy = *p_hostile;
   }
   if (!enemy && p_side)
      enemy = pilot_isHostile(r);
   return enemy && pilot_inRangePilot(p, r) == 1;
}

static bool pilot_enemyCandidate(const Pilot* p, const Pilot* r) {
   return r != p && !pilot_isDisabled(r) && !pilot_isFlag(r, PILOT_INVINCIBLE) && !pilot_isFlag(r, PILOT_DELETE) &&
          !pilot_isFlag(r, PILOT_DEAD) && !pilot_isFlag(r, PILOT_INVISIBLE) && !pilot_isFlag(r, PILOT_HIDE);
}

/*
 * Nearest enemies during the think pass: the pilots' positions do not change
 * between the first and the last think of a step (physics runs after it), so a
 * grid of them made on the first question answers the rest. It is made again
 * when the stack changed or a script placed a pilot (sgrid_pilotPlaced).
 */
namespace {
struct PilotNearGrid {
   SpatialGrid grid;
   std::vector<SGridBox> boxes;
   std::vector<int> found;
   bool ok = false;
   bool finite = true; // every position finite (else the scan decides)
   int n = -1;
   Pilot** stack = nullptr;
   unsigned int placed = 0;
   // What bounds the search for a pilot that finds no enemy near: the least and
   // greatest detection factor any pilot shows (pilot_ewTargetMod; widened by
   // every change, never narrowed, so they stay bounds), and the pilots seen at
   // any distance: visible to all or to the player (places on the stack), and
   // every led pilot by its leader's id.
   double modLo = 0., modHi = 0.;
   std::vector<int> seenAnywhere;
   std::vector<std::pair<unsigned int, int>> byLeader;
   std::vector<int> places; // pilot_nearPlaces' answer
};
PilotNearGrid pilot_near;
int pilot_thinking = 0;
// Cells of about this size (units); rings of them are searched outward.
constexpr double PILOT_NEAR_CELL = 512.;
} // namespace

void pilot_thinkPass(int on) {
   pilot_thinking = on;
   pilot_near.ok = false;
}

// Widens the detection factors' bounds by a pilot's own (a NaN makes them NaN:
// then nothing is bounded).
static void pilot_nearMod(const Pilot* q) {
   double m = pilot_ewTargetMod(q);
   if (std::isnan(m) || std::isnan(pilot_near.modLo)) {
      pilot_near.modLo = pilot_near.modHi = NAN;
      return;
   }
   pilot_near.modLo = std::min(pilot_near.modLo, m);
   pilot_near.modHi = std::max(pilot_near.modHi, m);
}

void pilot_ewChanged(const Pilot* p) {
   if (pilot_near.ok)
      pilot_nearMod(p);
}

void pilot_seenChanged(void) {
   pilot_near.ok = false;
}

static void pilot_nearGridMake(void) {
   int n = array_size(pilot_stack);
   if (pilot_near.ok && pilot_near.n == n && pilot_near.stack == pilot_stack && pilot_near.placed == sgrid_placed)
      return;
   pilot_near.boxes.resize((size_t)n);
   pilot_near.finite = true;
   for (int i = 0; i < n; i++) {
      if (i + 8 < n) {
         // What both walks read: the head and the two lines from heat_T on.
         const char* c = reinterpret_cast<const char*>(pilot_stack[i + 8]);
         for (int off : {0, 64, 128, PILOT_HEAT_LINE, PILOT_STATS_LINE})
            __builtin_prefetch(c + off);
      }
      const vec2& q = pilot_stack[i]->solid.pos;
      pilot_near.boxes[(size_t)i] = SGridBox{q.x, q.y, q.x, q.y};
      pilot_near.finite = pilot_near.finite && std::isfinite(q.x) && std::isfinite(q.y);
   }
   sgrid_build(&pilot_near.grid, pilot_near.boxes.data(), n, PILOT_NEAR_CELL);
   pilot_near.seenAnywhere.clear();
   pilot_near.byLeader.clear();
   pilot_near.modLo = INFINITY;
   pilot_near.modHi = -INFINITY;
   for (int i = 0; i < n; i++) {
      const Pilot* q = pilot_stack[i];
      pilot_nearMod(q);
      if (pilot_isFlag(q, PILOT_VISIBLE) || pilot_isFlag(q, PILOT_VISPLAYER))
         pilot_near.seenAnywhere.push_back(i);
      if (q->parent != 0)
         pilot_near.byLeader.emplace_back(q->parent, i);
   }
   std::sort(pilot_near.byLeader.begin(), pilot_near.byLeader.end());
   pilot_near.ok = true;
   pilot_near.n = n;
   pilot_near.stack = pilot_stack;
   pilot_near.placed = sgrid_placed;
}

// The places of the pilots led by `leader`, from the grid's list.
static auto pilot_nearFollowers(unsigned int leader) {
   return std::equal_range(pilot_near.byLeader.begin(), pilot_near.byLeader.end(),
                           std::pair<unsigned int, int>(leader, 0),
                           [](const auto& a, const auto& b) { return a.first < b.first; });
}

// How far p's detection reaches on the most visible pilot of the grid; NaN
// when nothing bounds it.
static double pilot_nearReach(const Pilot* p) {
   double a = p->rdr_range * pilot_near.modHi, b = p->rdr_range * pilot_near.modLo;
   if (std::isnan(a) || std::isnan(b))
      return NAN;
   return std::max(a, b);
}

// The scan below through the grid, ring of cells by ring outward from p: a
// pilot of a farther ring is farther than the distance its ring starts at, so
// the search stops once that exceeds the best distance found (a tie still
// looks: the earlier pilot of the stack wins it, as in the scan). False when
// the scan must answer: one cell, or a position that is not finite.
static bool pilot_nearestEnemyGrid(const Pilot* p, unsigned int* id) {
   pilot_nearGridMake();
   const SpatialGrid& g = pilot_near.grid;
   const double px = p->solid.pos.x, py = p->solid.pos.y;
   if ((g.nx <= 1 && g.ny <= 1) || !pilot_near.finite || !std::isfinite(px) || !std::isfinite(py) || !(g.inv > 0.))
      return false;
   const double cell = 1. / g.inv;
   auto clampCell = [](double v, int n) { return !(v >= 0.) ? 0 : (v >= (double)(n - 1)) ? n - 1 : (int)v; };
   int cx = clampCell((px - g.ox) * g.inv, g.nx), cy = clampCell((py - g.oy) * g.inv, g.ny);
   int p_side = pilot_isPlayerSide(p), p_hostile = -1;
   int best = -1;
   double bestD = 0.;
   // One pilot against the best so far, as the scan weighs it.
   auto consider = [&](int i) {
      const Pilot* q = pilot_stack[i];
      if (!pilot_enemyCandidate(p, q))
         return;
      double td = vect_dist2(&q->solid.pos, &p->solid.pos);
      if (best >= 0 && (td > bestD || (td == bestD && i > best)))
         return;
      if (!pilot_enemyInRange(p, q, p_side, &p_hostile))
         return;
      best = i;
      bestD = td;
   };
   // Farther than p's detection reaches on the most visible pilot, only those
   // seen at any distance can count (a NaN reach bounds nothing).
   double reach = pilot_nearReach(p);
   bool bounded = false;
   int rings = std::max(g.nx, g.ny);
   for (int r = 0; r <= rings; r++) {
      if (r > 0) {
         // Distance from p out of the block of the rings before this one (a
         // unit short, against rounding); 0 when p lies outside that block.
         double gap = std::min({px - (g.ox + (cx - r + 1) * cell), g.ox + (cx + r) * cell - px,
                                py - (g.oy + (cy - r + 1) * cell), g.oy + (cy + r) * cell - py}) - 1.;
         if (gap > 0. && best >= 0 && gap * gap > bestD)
            break;
         if (gap > 0. && gap >= reach) {
            bounded = true;
            break;
         }
      }
      for (int y = cy - r; y <= cy + r; y++) {
         if (y < 0 || y >= g.ny)
            continue;
         bool edgeRow = (y == cy - r || y == cy + r);
         for (int x = cx - r; x <= cx + r; x += (edgeRow || r == 0) ? 1 : 2 * r) {
            if (x < 0 || x >= g.nx)
               continue;
            size_t c = (size_t)y * (size_t)g.nx + (size_t)x;
            for (int k = g.start[c]; k < g.start[c + 1]; k++)
               consider(g.items[(size_t)k]);
         }
      }
   }
   if (bounded) {
      // The rest of the stack is out of p's reach but for these (those already
      // weighed weigh the same again).
      for (int i : pilot_near.seenAnywhere)
         consider(i);
      auto led = pilot_nearFollowers(p->id);
      for (auto it = led.first; it != led.second; ++it)
         consider(it->second);
   }
   *id = (best >= 0) ? pilot_stack[best]->id : 0;
   return true;
}

const std::vector<int>* pilot_nearPlaces(const Pilot* p, double dist, bool seen) {
   if (!pilot_thinking || sgrid_fullScan || array_size(pilot_stack) < 64)
      return nullptr;
   pilot_nearGridMake();
   const double px = p->solid.pos.x, py = p->solid.pos.y;
   if (!pilot_near.finite || !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(dist))
      return nullptr;
   // A unit and a little more on every side, so that the callers' own
   // distances, rounded otherwise, never miss a pilot the box left out.
   double r = std::max(0., dist) + 1. + 1e-9 * (std::fabs(px) + std::fabs(py) + std::fabs(dist));
   std::vector<int>& out = pilot_near.places;
   sgrid_query(&pilot_near.grid, SGridBox{px - r, py - r, px + r, py + r}, &out);
   if (seen) {
      size_t before = out.size();
      out.insert(out.end(), pilot_near.seenAnywhere.begin(), pilot_near.seenAnywhere.end());
      auto led = pilot_nearFollowers(p->id);
      for (auto it = led.first; it != led.second; ++it)
         out.push_back(it->second);
      if (out.size() > before) {
         std::sort(out.begin(), out.end());
         out.erase(std::unique(out.begin(), out.end()), out.end());
      }
   }
   return &out;
}

double pilot_seeingReach(const Pilot* p) {
   if (!pilot_thinking)
      return NAN;
   pilot_nearGridMake();
   return 1.1 * pilot_nearReach(p);
}

unsigned int pilot_getNearestEnemy(const Pilot* p) {
   unsigned int id;
   if (pilot_thinking && !sgrid_fullScan && array_size(pilot_stack) >= 64 && pilot_nearestEnemyGrid(p, &id))
      return id;
   unsigned int tp = 0;
   double d = 0.;
   int p_side = pilot_isPlayerSide(p);
   int p_hostile = -1; // asked once, when first needed
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* r = pilot_stack[i];
      if (!pilot_enemyCandidate(p, r))
         continue;
      // Only a nearer pilot can win (a tie keeps the earlier one), so the
      // distance is the cheapest test left.
      double td = vect_dist2(&r->solid.pos, &p->solid.pos);
      if (tp != 0 && td >= d)
         continue;
      if (!pilot_enemyInRange(p, r, p_side, &p_hostile))
         continue;
      d = td;
      tp = r->id;
   }
   return tp;
}

// Depth-first walk of the escorts; a pilot met twice is not walked again, so a
// cycle of leaders cannot make it loop.
static void pilot_followersWalk(const Pilot* p, unsigned int** out, std::unordered_set<unsigned int>* seen) {
   for (int i = 0; i < array_size(p->escorts); i++) {
      unsigned int id = p->escorts[i].id;
      if (!seen->insert(id).second)
         continue;
      array_push_back(out, id);
      const Pilot* e = pilot_get(id);
      if (e != nullptr)
         pilot_followersWalk(e, out, seen);
   }
}

unsigned int* pilot_getRecursiveFollowers(const Pilot* p) {
   unsigned int* out = array_create<unsigned int>();
   std::unordered_set<unsigned int> seen;
   seen.insert(p->id);
   pilot_followersWalk(p, &out, &seen);
   return out;
}

void pilot_choosePoint(vec2* vp, Planet** planet, JumpPoint** jump, int lf, int ignore_rules, int guerilla) {
   vect_cset(vp, 0., 0.);
   *planet = nullptr;
   *jump = nullptr;
   StarSystem* sys = cur_system;
   if (sys == nullptr)
      return;

   // 1. Inhabited planets not hostile to the faction.
   Planet** planets = array_create<Planet*>();
   for (int i = 0; i < array_size(sys->planets); i++) {
      Planet* pnt = sys->planets[i];
      if (planet_hasService(pnt, PLANET_SERVICE_INHABITED) && !areEnemies(lf, pnt->faction))
         array_push_back(&planets, pnt);
   }

   // 2. Jumps in: the way back of each of the system's jumps.
   JumpPoint** jumps = array_create<JumpPoint*>();
   for (int i = 0; i < array_size(sys->jumps); i++) {
      JumpPoint* jp = &sys->jumps[i];
      JumpPoint* back = jp->return_jump;
      if (back == nullptr || jp_isFlag(back, JP_EXITONLY))
         continue;
      if (!ignore_rules) {
         if (jp_isFlag(jp, JP_HIDDEN) && !guerilla)
            continue;
         double enemies = 0.;
         if (guerilla && jp->target != nullptr) {
            int* en = faction_getEnemies(lf);
            for (int j = 0; j < array_size(en); j++)
               enemies += system_getPresence(jp->target, en[j]);
         }
         double own = (jp->target != nullptr) ? system_getPresence(jp->target, lf) : 0.;
         if (!(enemies < own))
            continue;
      }
      array_push_back(&jumps, back);
   }

   // 3. Nowhere to come from.
   if (array_size(planets) == 0 && array_size(jumps) == 0) {
      if (guerilla) {
         double a = 2. * M_PI * randfp();
         vect_pset(vp, 1.5 * sys->radius, a);
         array_free(planets);
         array_free(jumps);
         return;
      }
      for (int i = 0; i < array_size(sys->jumps); i++)
         if (sys->jumps[i].return_jump != nullptr)
            array_push_back(&jumps, sys->jumps[i].return_jump);
      if (array_size(jumps) == 0)
         WARN(_("Creating pilot in system with no jumps nor planets to take off from!"));
   }

   // 4. A jump or a planet, in proportion to their numbers.
   int np = array_size(planets), nj = array_size(jumps);
   if (np + nj > 0) {
      double chance = (double)nj / (double)(np + nj);
      if (randfp() <= chance && nj > 0)
         *jump = jumps[rng_int(0, nj - 1)];
      else if (np > 0)
         *planet = planets[rng_int(0, np - 1)];
      else
         *jump = jumps[rng_int(0, nj - 1)];
   }
   array_free(planets);
   array_free(jumps);
}

// Forward firepower: damage per second of bolts and beams of the weapon slots.
static double pilot_dps(const Pilot* p) {
   double dps = 0.;
   for (int i = 0; i < array_size(p->outfit_weapon); i++) {
      const Outfit* o = p->outfit_weapon[i].outfit;
      if (o == nullptr)
         continue;
      double dmg = 0., delay = 0.;
      if (outfit_isBolt(o)) {
         dmg = o->u.blt.dmg.damage;
         delay = o->u.blt.delay;
      } else if (outfit_isBeam(o)) {
         dmg = o->u.bem.dmg.damage;
         delay = o->u.bem.delay;
      } else
         continue;
      if (dmg > 0. && delay > 0.)
         dps += dmg / delay;
   }
   return dps;
}

double pilot_reldps(const Pilot* p, const Pilot* target) {
   double P = pilot_dps(p);
   double T = pilot_dps(target);
   if (P > 1e-6 && T > 1e-6)
      return P / (T + P);
   return (P > 0.) ? 1. : 0.;
}

int64_t pilot_worth(const Pilot* p) {
   int64_t price = ship_basePrice(p->ship);
   for (int i = 0; i < array_size(p->outfits); i++) {
      const Outfit* o = p->outfits[i]->outfit;
      if (o != nullptr && !(o->properties & OUTFIT_PROP_UNIQUE))
         price += o->price;
   }
   return price;
}

void pilot_broadcast(Pilot* p, const char* msg, int ignore_range) {
   if (player.p == nullptr)
      return;
   if (!ignore_range && pilot_inRangePilot(player.p, p) == 0)
      return;
   player_message(_("#%cBroadcast %s>#0 \"%s\""), pilot_getFactionColourChar(p), p->name.c_str(), msg);
   p->comm_msg = msg;
   p->comm_msgTimer = 15.;
   p->comm_msgWidth = gl_printWidthRaw(nullptr, msg);
}

void pilot_getMount(const Ship* ship, int tsx, int tsy, const ShipMount* mount, vec2* v) {
   int sx = (ship->gfx_space != nullptr) ? (int)ship->gfx_space->sx : 1;
   double a = (tsy * sx + tsx) * ship->frame_angle;
   double cm = std::cos(a), sm = std::sin(a);
   double x = mount->x * cm - mount->y * sm;
   double y = (mount->x * sm + mount->y * cm) * 0.7071067811865476 + mount->h;
   vect_cset(v, x, y);
}

/*
 * Damage, disabling and death.
 */

// A shooter or killer as the kill bookkeeping sees it: the player's pilot for
// id 1, otherwise a pilot on the stack not marked for deletion; none for 0.
static Pilot* pilot_getShooter(unsigned int id) {
   if (id == 0)
      return nullptr;
   return pilot_getLive(id);
}

// Switches every slot that is on off; 1 when any was.
static int pilot_outfitOffAll(Pilot* p) {
   int changed = 0;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit != nullptr && s->state == PILOT_OUTFIT_ON)
         changed |= pilot_outfitOff(p, s);
   }
   return changed;
}

double pilot_hit(Pilot* p, const Solid* w, unsigned int shooter, const Damage* dmg, int reset) {
   // 1. Absorption: penetration beyond absorption gives everything.
   double a = p->dmg_absorb - dmg->penetration;
   double m = (a < 0.) ? 1. : (a > 1.) ? 0. : 1. - a;

   // 2. The type's split.
   double ds = 0., da = 0., knockback = 0.;
   dtype_calcDamage(&ds, &da, m, &knockback, dmg, &p->stats);

   // 3. Hits lengthen a disable.
   if (!pilot_isFlag(p, PILOT_DEAD) && p->dtimer_accum > 0.)
      p->dtimer_accum -= std::min(p->dtimer_accum, std::pow(dmg->disable, 0.8));

   // 4. Disabling damage; a pilot that cannot be disabled takes it as armour damage.
   double dd = dmg->disable * m;
   if (pilot_isFlag(p, PILOT_NODISABLE)) {
      da += dd;
      dd = 0.;
   }

   // 5. Shield first.
   double done_s = 0., done_a = 0., c = 0.;
   double old_shield = p->shield, old_armour = p->armour;
   if (p->shield - ds > 0.) {
      p->shield -= ds;
      p->stress += (1. - (p->shield + old_shield) * 0.25 / p->shield_max) * dd;
      done_s = ds;
      c = ds / p->shield_max;
   } else if (p->shield > 0.) {
      double s = p->shield / ds; // the part of the shot the shield stops
      p->shield = 0.;
      p->armour -= (1. - s) * da;
      // An armour of 0 before the hit keeps no stress to scale (no division by 0).
      double ratio = (old_armour > 0.) ? p->armour / old_armour : 0.;
      p->stress = ((1. - 0.25 * old_shield / p->shield_max) * s * dd + p->stress) * ratio + (1. - s) * dd;
      if (reset)
         p->stimer = p->sbonus = 3.;
      done_s = old_shield;
      done_a = (1. - s) * da;
      c = 2. * (da + ds) / (p->shield_max + p->armour_max);
   } else if (p->armour > 0.) {
      p->armour -= da;
      p->stress = p->stress * p->armour / old_armour + dd;
      if (reset)
         p->stimer = p->sbonus = 3.;
      done_a = da;
   }

   // 6.
   p->stress = std::min(p->stress, p->armour);

   // 7. Death, or the disable check of a living pilot.
   if (p->armour <= 0.) {
      if (pilot_isFlag(p, PILOT_NODEATH)) {
         p->armour = p->stress = 1.;
         pilot_updateDisable(p, shooter);
      } else {
         p->armour = 0.;
         if (!pilot_isFlag(p, PILOT_DEAD)) {
            pilot_dead(p, shooter);
            Pilot* killer = pilot_getShooter(shooter);
            if (killer != nullptr && killer->faction == FACTION_PLAYER) {
               // Escorts share the player's faction, so their kills count too;
               // a script may spare the victim's faction the loss.
               if (!ai_memBool(p, "nofactionhit"))
                  faction_modPlayer(p->faction, -std::trunc(2. * (std::pow(p->base_mass, 0.4) - 1.)), "kill");
               player.ships_destroyed++;
            }
         }
      }
   } else
      pilot_updateDisable(p, shooter);

   // 8. The player's statistics.
   if (pilot_isPlayer(p)) {
      player.dmg_taken_shield += done_s;
      player.dmg_taken_armour += done_a;
   } else if (shooter == PLAYER_ID) {
      player.dmg_done_shield += done_s;
      player.dmg_done_armour += done_a;
   }

   // 9. The projectile's push.
   if (w != nullptr && p->solid.mass > 0.) {
      double f = (1. / 6.) * w->mass / p->solid.mass + c / 9.;
      vect_cset(&p->solid.vel, p->solid.vel.x + knockback * f * w->vel.x, p->solid.vel.y + knockback * f * w->vel.y);
   }

   return done_s + done_a;
}

void pilot_updateDisable(Pilot* p, unsigned int shooter) {
   if (pilot_isFlag(p, PILOT_DISABLED) && p->armour > p->stress) {
      // Recovery.
      pilot_rmFlag(p, PILOT_BOARDING);
      pilot_rmFlag(p, PILOT_DISABLED);
      pilot_rmFlag(p, PILOT_DISABLED_PERM);
      if (pilot_isFlag(p, PILOT_HOSTILE)) {
         player.disabled_enemies--;
         if (player.disabled_enemies < player.enemies)
            music_choose("combat");
      }
      p->dtimer_accum = 0.;
      pilot_runHook(p, PILOT_HOOK_UNDISABLE);
      if (pilot_isPlayer(p))
         player_autonavResetSpeed();
   } else if (!pilot_isFlag(p, PILOT_DISABLED) && (!pilot_isFlag(p, PILOT_NODISABLE) || p->armour <= 0.) &&
              p->stress >= p->armour) {
      // 1. No cooldown, braking or jump survives a disable.
      if (pilot_isFlag(p, PILOT_COOLDOWN) && !pilot_isFlag(p, PILOT_COOLDOWN_BRAKE))
         pilot_cooldownEnd(p, nullptr);
      for (int f : {PILOT_COOLDOWN_BRAKE, PILOT_BRAKE, PILOT_HYP_PREP, PILOT_HYP_BRAKE, PILOT_HYP_BEGIN,
                    PILOT_HYPERSPACE})
         pilot_rmFlag(p, f);
      // 2. Combat music.
      if (pilot_isFlag(p, PILOT_HOSTILE)) {
         player.disabled_enemies++;
         if (player.disabled_enemies == player.enemies)
            music_choose("ambient");
      }
      // 3. Presence back to the system.
      if (p->presence > 0) {
         if (cur_system != nullptr)
            system_rmCurrentPresence(cur_system, p->faction, p->presence);
         p->presence = 0;
      }
      // 4. How long it lasts.
      p->dtimer = 8. * std::cbrt(p->solid.mass);
      p->dtimer_accum = 0.;
      // 5.
      if (pilot_outfitOffAll(p))
         pilot_calcStats(p);
      // 6.
      pilot_setFlag(p, PILOT_DISABLED);
      HookParam hparam;
      if (shooter != 0) {
         hparam.type = HOOK_PARAM_PILOT;
         hparam.u.lp = shooter;
      } else
         hparam.type = HOOK_PARAM_NIL;
      pilot_runHookParam(p, PILOT_HOOK_DISABLE, &hparam, 1);
   }
}

void pilot_dead(Pilot* p, unsigned int killer) {
   // 1. The player's pilot stops everything: normal speed, no overlay map.
   if (pilot_isPlayer(p)) {
      pilot_setFlag(p, PILOT_DISABLED);
      dt_mod = 1.;
      if (!sound_disabled)
         sound_setSpeed(1.);
      ovr_setOpen(0);
   }

   // 2.
   p->timer[0] = p->timer[1] = 0.;
   for (int f : {PILOT_HYP_PREP, PILOT_HYP_BRAKE, PILOT_HYP_BEGIN, PILOT_HYPERSPACE})
      pilot_rmFlag(p, f);

   // 3. Length of the death sequence.
   double am = p->armour_max * p->shield_max;
   p->ptimer = std::min(3. + 0.002 * std::pow(am, 0.4), 1. + std::sqrt(am) * 0.0015384615384615385);

   // 4.
   if (pilot_outfitOffAll(p))
      pilot_calcStats(p);

   // 5. The killer's "kill" hook.
   Pilot* k = pilot_getShooter(killer);
   if (k != nullptr) {
      HookParam hparam;
      hparam.type = HOOK_PARAM_PILOT;
      hparam.u.lp = p->id;
      pilot_runHookParam(k, PILOT_HOOK_KILL, &hparam, 1);
   }

   // 6. The victim's "death" hook, then the global "death" stack.
   HookParam hparam[3];
   if (killer != 0) {
      hparam[0].type = HOOK_PARAM_PILOT;
      hparam[0].u.lp = killer;
   } else
      hparam[0].type = HOOK_PARAM_NIL;
   pilot_runHookParam(p, PILOT_HOOK_DEATH, hparam, 1);
   hparam[0].type = HOOK_PARAM_PILOT;
   hparam[0].u.lp = p->id;
   if (killer != 0) {
      hparam[1].type = HOOK_PARAM_PILOT;
      hparam[1].u.lp = killer;
      hparam[2].type = HOOK_PARAM_SENTINEL;
   } else
      hparam[1].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("death", hparam);

   // 7. A hook may have healed it.
   if (p->armour <= 0.)
      pilot_setFlag(p, PILOT_DEAD);
}
