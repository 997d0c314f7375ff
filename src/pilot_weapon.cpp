// Pilot weapon sets and firing. Only the active switched set's levels are
// mirrored in the slots' `level`; instant sets fire while held, toggle sets
// switch activatable outfits.
#include "pilot_weapon.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "array.hpp"
#include "asteroid.hpp"
#include "escort.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "weapon.hpp"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
}

// Fire-rate factor of an outfit type for the firing pilot.
static double weap_rate(const Pilot* p, const Outfit* o) {
   // The fire-rate stats are divisors. For example, a `fwd_firerate` of 1.25 gives a factor of
   // 0.8, so a 1 s bolt delay becomes 0.8 s between shots. Other outfit types keep the factor 1.
   switch (o->type) {
   case OUTFIT_TYPE_BOLT:
   case OUTFIT_TYPE_BEAM: return 1. / p->stats.fwd_firerate;
   case OUTFIT_TYPE_TURRET_BOLT:
   case OUTFIT_TYPE_TURRET_BEAM: return 1. / p->stats.tur_firerate;
   case OUTFIT_TYPE_LAUNCHER:
   case OUTFIT_TYPE_TURRET_LAUNCHER: return 1. / p->stats.launch_rate;
   case OUTFIT_TYPE_FIGHTER_BAY: return 1. / p->stats.fbay_rate;
   default: return 1.;
   }
}
// Multiplier on the energy cost, applied only to forward and turret bolts and beams. Launchers pay
// their ammo's energy unscaled in pilot_shootWeapon.
static double weap_energyMod(const Pilot* p, const Outfit* o) {
   switch (o->type) {
   case OUTFIT_TYPE_BOLT:
   case OUTFIT_TYPE_BEAM: return p->stats.fwd_energy;
   case OUTFIT_TYPE_TURRET_BOLT:
   case OUTFIT_TYPE_TURRET_BEAM: return p->stats.tur_energy;
   default: return 1.;
   }
}

// Publishes the active set's levels into the slots. Every outfit is first reset to -1, then the
// active set's row levels are copied in. Call it after any change to `active_set` or to the active
// set's rows, or slots keep levels from a set that is no longer active.
static void weapSet_applyLevels(Pilot* p) {
   for (int i = 0; i < array_size(p->outfits); i++)
      p->outfits[i]->level = -1;
   PilotWeaponSet* ws = &p->weapon_sets[p->active_set];
   for (int i = 0; i < array_size(ws->slots); i++)
      ws->slots[i].slot->level = ws->slots[i].level;
}

// Empty slots, inactive slots and mods without an active part are never added. A slot already in
// the set only has its level updated, so a set never holds two rows for one slot.
void pilot_weapSetAdd(Pilot* p, int id, PilotOutfitSlot* o, int level) {
   if (o->outfit == nullptr || !o->active || (outfit_isMod(o->outfit) && !o->outfit->u.mod.active))
      return;
   PilotWeaponSet* ws = &p->weapon_sets[id];
   for (int i = 0; i < array_size(ws->slots); i++) {
      if (ws->slots[i].slot == o) {
         ws->slots[i].level = level;
         if (id == p->active_set)
            weapSet_applyLevels(p);
         return;
      }
   }
   // The row array is created lazily on the first add, which is why pilot_weapSetFree leaves
   // `slots` null.
   if (ws->slots == nullptr)
      ws->slots = array_create<PilotWeaponSetOutfit>();
   PilotWeaponSetOutfit& row = array_grow(&ws->slots);
   row.level = level;
   double r = outfit_range(o->outfit);
   // Range is kept squared for comparison with squared distances. For example, a range of 300 is
   // stored as 90000; a range of 0 or less is stored as 0.
   row.range2 = (r > 0.) ? r * r : 0.;
   row.slot = o;
   o->weapset = -1;
   // Recomputes the slot's `weapset` as the lowest-numbered set where it has a row with a level
   // other than -1, or -1 if there is none. The `break` leaves only the inner loop; the outer
   // condition stops the scan once a set is found.
   for (int s = 0; s < PILOT_WEAPON_SETS && o->weapset < 0; s++) {
      PilotWeaponSet* w = &p->weapon_sets[s];
      for (int i = 0; i < array_size(w->slots); i++) {
         if (w->slots[i].slot == o) {
            if (w->slots[i].level != -1)
               o->weapset = s;
            break;
         }
      }
   }
   pilot_weapSetUpdateRange(p, id);
   if (id == p->active_set)
      weapSet_applyLevels(p);
}

// Drops rows whose ship slot has the given type, compacting in place and keeping order. Rows with
// no `sslot` are kept. Levels and range averages are not refreshed here.
void pilot_weapSetRmSlot(Pilot* p, int id, int type) {
   PilotWeaponSet* ws = &p->weapon_sets[id];
   int n = array_size(ws->slots), k = 0;
   for (int i = 0; i < n; i++) {
      const PilotOutfitSlot* s = ws->slots[i].slot;
      if (s->sslot != nullptr && (int)s->sslot->slot.type == type)
         continue;
      ws->slots[k++] = ws->slots[i];
   }
   if (k < n)
      array_erase(&ws->slots, ws->slots + k, ws->slots + n);
}

// Averages range and projectile speed separately over level-0 and level-1 rows; rows at other
// levels are skipped. Unlike `range2`, these ranges are not squared. For example, level-0 bolts
// with ranges 300 and 500 give a `range[0]` of 400.
void pilot_weapSetUpdateRange(Pilot* p, int id) {
   PilotWeaponSet* ws = &p->weapon_sets[id];
   double range[2] = {0., 0.}, speed[2] = {0., 0.};
   int nr[2] = {0, 0}, ns[2] = {0, 0};
   for (int i = 0; i < array_size(ws->slots); i++) {
      const PilotWeaponSetOutfit& row = ws->slots[i];
      const Outfit* o = row.slot->outfit;
      int lev = row.level;
      if (o == nullptr || (lev != 0 && lev != 1))
         continue;
      double r = -1.;
      if (outfit_isLauncher(o)) {
         // A launcher counts only while loaded, so an emptied launcher drops out of the average.
         // Its range is scaled by the pilot's `launch_range` stat.
         if (row.slot->u.ammo != nullptr && row.slot->quantity > 0)
            r = outfit_range(o) * p->stats.launch_range;
      } else
         r = outfit_range(o);
      if (r >= 0.) {
         range[lev] += r;
         nr[lev]++;
      }
      double s = -1.;
      if (outfit_isBolt(o))
         s = o->u.blt.speed;
      else if (outfit_isLauncher(o))
         s = (o->u.lau.ammo != nullptr) ? o->u.lau.ammo->u.amm.speed : -1.;
      else if (outfit_isAmmo(o))
         s = o->u.amm.speed;
      if (s >= 0.) {
         speed[lev] += s;
         ns[lev]++;
      }
   }
   for (int l = 0; l < 2; l++) {
      // A level with no qualifying rows averages to 0 rather than dividing by zero.
      ws->range[l] = (nr[l] > 0) ? range[l] / nr[l] : 0.;
      ws->speed[l] = (ns[l] > 0) ? speed[l] / ns[l] : 0.;
   }
}

// Maps a name to one of the fixed set ids that pilot_weaponAuto fills. A null or unknown name
// gives -1.
int pilot_weapSetFromString(const char* name) {
   static const struct {
      const char* name;
      int id;
   } names[] = {{"all", 0},           {"fighter_bay", 1},  {"forward_nonseek", 10}, {"turret_nonseek", 11},
                {"all_nonseek", 12},  {"all_seek", 13},    {"turret_seek", 14}};
   if (name == nullptr)
      return -1;
   for (const auto& n : names)
      if (strcmp(n.name, name) == 0)
         return n.id;
   return -1;
}

const char* pilot_weapSetName(Pilot* p, int id) {
   const PilotWeaponSet* ws = &p->weapon_sets[id];
   // A set with no rows reads as unused whatever its type.
   if (array_size(ws->slots) == 0)
      return _("Unused");
   switch (ws->type) {
   case WEAPSET_TYPE_CHANGE: return _("Weapons – Switched");
   case WEAPSET_TYPE_WEAPON: return _("Weapons – Instant Firing");
   case WEAPSET_TYPE_ACTIVE: return _("Abilities – Toggled");
   default: return _("Unused");
   }
}

// A non-seeking weapon: forward or turret sets, the all set and set 12.
static void weapAuto_nonseek(Pilot* p, PilotOutfitSlot* s, int l, int turret) {
   // In set 12, forward weapons always go in at level 0 and turrets at level 1, whatever the
   // outfit's own secondary flag says. Sets 10, 11 and 0 use that flag's level.
   pilot_weapSetAdd(p, turret ? 11 : 10, s, l);
   pilot_weapSetAdd(p, 0, s, l);
   pilot_weapSetAdd(p, 12, s, turret ? 1 : 0);
}

// Rebuilds every set from scratch. Each id gets a fixed type: 0 and 10–12 are switched, 1, 13 and
// 14 are instant, and all others are toggled. Outfits are then distributed by kind unless their
// group names a set.
void pilot_weaponAuto(Pilot* p) {
   for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
      PilotWeaponSet* ws = &p->weapon_sets[i];
      if (ws->slots != nullptr)
         array_erase(&ws->slots, ws->slots, ws->slots + array_size(ws->slots));
      ws->type = (i == 0 || i == 10 || i == 11 || i == 12) ? WEAPSET_TYPE_CHANGE
                 : (i == 1 || i == 13 || i == 14)          ? WEAPSET_TYPE_WEAPON
                                                           : WEAPSET_TYPE_ACTIVE;
   }
   if (!pilot_isPlayer(p)) {
      for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
         // Only non-player pilots get `inrange`, so their sets fire only when weapSetFire finds
         // the target reachable within the weapon's duration.
         p->weapon_sets[i].inrange = 1;
         pilot_weapSetUpdateRange(p, i);
      }
   }
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      const Outfit* o = s->outfit;
      // Empty slots, and passive mods with no Lua environment, are left out of every set.
      if (o == nullptr || (outfit_isMod(o) && !o->u.mod.active && o->u.mod.lua_env == VLUA_NOENV)) {
         s->level = -1;
         s->weapset = -1;
         continue;
      }
      int l = (o->properties & OUTFIT_PROP_WEAP_SECONDARY) ? 1 : 0;
      // A positive group places the outfit in that set alone, bypassing the automatic sorting
      // below.
      if (o->group > 0) {
         pilot_weapSetAdd(p, o->group, s, l);
         continue;
      }
      if (outfit_isBolt(o) || outfit_isBeam(o))
         weapAuto_nonseek(p, s, l, outfit_isTurret(o));
      else if (outfit_isLauncher(o)) {
         const Outfit* ammo = o->u.lau.ammo;
         int seek = (ammo != nullptr) && outfit_isSeeker(ammo);
         if (ammo != nullptr && outfit_isLauncher(ammo))
            seek = outfit_isSeeker(ammo);
         // Seeking launchers go to instant set 13 and to set 0; turret seekers also go to set 14.
         // Non-seeking launchers are sorted like bolts.
         if (seek) {
            pilot_weapSetAdd(p, 13, s, l);
            pilot_weapSetAdd(p, 0, s, l);
            if (o->type == OUTFIT_TYPE_TURRET_LAUNCHER)
               pilot_weapSetAdd(p, 14, s, l);
         } else
            weapAuto_nonseek(p, s, l, outfit_isTurret(o));
      } else if (outfit_isFighterBay(o))
         pilot_weapSetAdd(p, 1, s, l);
   }
   // Needed because pilot_weapSetAdd publishes levels only when it adds to the active set.
   weapSet_applyLevels(p);
}

// Removes rows whose slot has since been emptied. In instant and toggled sets the surviving rows
// are reset to level 0, since only switched sets distinguish levels. Slot levels are not
// republished here.
void pilot_weaponSafe(Pilot* p) {
   for (int id = 0; id < PILOT_WEAPON_SETS; id++) {
      PilotWeaponSet* ws = &p->weapon_sets[id];
      int n = array_size(ws->slots), k = 0;
      for (int i = 0; i < n; i++) {
         if (ws->slots[i].slot->outfit == nullptr)
            continue;
         ws->slots[k] = ws->slots[i];
         if (ws->type != WEAPSET_TYPE_CHANGE)
            ws->slots[k].level = 0;
         k++;
      }
      if (k < n)
         array_erase(&ws->slots, ws->slots + k, ws->slots + n);
      pilot_weapSetUpdateRange(p, id);
   }
}

void pilot_weapSetPress(Pilot* p, int id, int type) {
   PilotWeaponSet* ws = &p->weapon_sets[id];
   if (ws->slots == nullptr)
      return;
   // A positive type is a press; anything else counts as a release. A switched set acts on press
   // only, selecting itself as the active set.
   switch (ws->type) {
   case WEAPSET_TYPE_CHANGE:
      if (type > 0 && p->active_set != id) {
         p->active_set = id;
         weapSet_applyLevels(p);
      }
      break;
   case WEAPSET_TYPE_WEAPON:
      // An instant set fires while held, through pilot_shootHeldSets. On release, its beams and
      // mods are stopped, and stats are recalculated only if a mod actually turned off.
      if (type > 0)
         pilot_weapSetHold(p, id, 1);
      else {
         pilot_weapSetHold(p, id, 0);
         if (pilot_weaponSetShootStop(p, ws, -1))
            pilot_calcStats(p);
      }
      break;
   case WEAPSET_TYPE_ACTIVE: {
      // A toggled set ignores negative types and does nothing while the pilot is disabled or
      // cooling down.
      if (type < 0 || pilot_isDisabled(p) || pilot_isFlag(p, PILOT_COOLDOWN))
         return;
      int anyoff = 0;
      for (int i = 0; i < array_size(ws->slots); i++)
         if (ws->slots[i].slot->state == PILOT_OUTFIT_OFF)
            anyoff = 1;
      int changed = 0;
      // If any outfit is off, the press turns on every off outfit; otherwise it turns off every
      // one that is on. For example, with A on and B off, a press turns B on, and the next press
      // turns both off.
      if (anyoff) {
         for (int i = 0; i < array_size(ws->slots); i++) {
            PilotOutfitSlot* s = ws->slots[i].slot;
            if (s->state != PILOT_OUTFIT_OFF || s->outfit == nullptr)
               continue;
            if (outfit_isAfterburner(s->outfit)) {
               // An afterburner goes through pilot_afterburn, which may refuse, so it only counts
               // as a change if it actually came on.
               pilot_afterburn(p);
               changed |= (s->state == PILOT_OUTFIT_ON);
            } else {
               s->state = PILOT_OUTFIT_ON;
               s->stimer = outfit_duration(s->outfit);
               changed = 1;
            }
         }
      } else {
         for (int i = 0; i < array_size(ws->slots); i++) {
            PilotOutfitSlot* s = ws->slots[i].slot;
            if (s->state == PILOT_OUTFIT_ON)
               changed |= pilot_outfitOff(p, s);
         }
      }
      if (changed)
         pilot_calcStats(p);
      break;
   }
   default:
      break;
   }
}

// Flight time of the target of a pilot (its own id: none).
static double weap_targetTime(Pilot* p, const Outfit* o) {
   // A target equal to the pilot's own id means no pilot is targeted. The selected asteroid, if
   // any, is used instead, and INF means there is nothing to hit.
   if (p->target == p->id) {
      const Asteroid* a = (p->nav_asteroid >= 0) ? asteroid_get(p->nav_anchor, p->nav_asteroid) : nullptr;
      return (a == nullptr) ? INF : pilot_weapFlyTime(o, p, &a->pos, &a->vel);
   }
   Pilot* t = pilot_getRef(p->target, &p->targetRef);
   if (t == nullptr || pilot_isFlag(t, PILOT_DELETE))
      return INF;
   return pilot_weapFlyTime(o, p, &t->solid.pos, &t->solid.vel);
}

// Fires each distinct outfit of a set's rows once (the first row of each), those
// of one level, or all of them for level -1; the number of shots. Seekers wait
// for their lock-on, and a set that fires only in range waits for its target.
static int weapSetFire(Pilot* p, PilotWeaponSet* ws, int level) {
   int shot = 0;
   for (int i = 0; i < array_size(ws->slots); i++) {
      const PilotWeaponSetOutfit& row = ws->slots[i];
      const Outfit* o = row.slot->outfit;
      if (o == nullptr || (level >= 0 && row.level != level))
         continue;
      int seen = 0;
      for (int j = 0; j < i && !seen; j++)
         seen = ((level < 0 || ws->slots[j].level == level) && ws->slots[j].slot->outfit == o);
      if (seen)
         continue;
      if (outfit_isSeeker(o) && row.slot->lockon_timer > 0.)
         continue;
      // In range of nothing: the player's own trigger still fires at no
      // target, so the player can always shoot; AI pilots wait for one.
      double t = weap_targetTime(p, o);
      int aimless = pilot_isPlayer(p) && p->target == p->id && p->nav_asteroid < 0;
      // INF from weap_targetTime always exceeds the duration. For example, a 2.5 s flight time
      // against a 2 s bolt duration skips the outfit in an in-range set.
      if (ws->inrange && t > outfit_duration(o) && !aimless)
         continue;
      shot += pilot_shootWeaponSetOutfit(p, ws, o, level, t);
   }
   return shot;
}

int pilot_shootHeldSets(Pilot* p) {
   int shot = 0;
   // In set order; a set let go of while an earlier one fires is not fired.
   for (int i = 0; i < PILOT_WEAPON_SETS && (p->weapset_held >> i) != 0; i++) {
      PilotWeaponSet* ws = &p->weapon_sets[i];
      if (pilot_weapSetHeld(p, i) && ws->type == WEAPSET_TYPE_WEAPON)
         shot += weapSetFire(p, ws, -1);
   }
   return shot;
}

int pilot_shoot(Pilot* p, int level) {
   PilotWeaponSet* ws = &p->weapon_sets[p->active_set];
   // Only the active set fires here, and only if it is switched and non-empty. A level of -1 fires
   // all of its levels.
   if (ws->type != WEAPSET_TYPE_CHANGE || array_size(ws->slots) == 0)
      return 0;
   int shot = weapSetFire(p, ws, level);
   // During cooldown, a shot that actually fired interrupts it. A pilot still in the braking phase
   // only loses the brake flag; otherwise the cooldown ends.
   if (pilot_isFlag(p, PILOT_COOLDOWN)) {
      if (shot == 0)
         return 0;
      if (pilot_isFlag(p, PILOT_COOLDOWN_BRAKE))
         pilot_rmFlag(p, PILOT_COOLDOWN_BRAKE);
      else
         pilot_cooldownEnd(p, nullptr);
   }
   return shot;
}

int pilot_shootWeaponSetOutfit(Pilot* p, PilotWeaponSet* ws, const Outfit* o, int level, double time) {
   // Every beam row of this outfit fires at once, each slot keeping its own beam.
   if (outfit_isBeam(o)) {
      int n = 0;
      for (int i = 0; i < array_size(ws->slots); i++) {
         const PilotWeaponSetOutfit& row = ws->slots[i];
         if (row.slot->outfit == o && (level == -1 || row.level == level))
            n += pilot_shootWeapon(p, row.slot, 0.);
      }
      return n;
   }
   int n = 0;
   double maxt = -INF;
   PilotOutfitSlot* cand = nullptr;
   int ammo = outfit_isLauncher(o) || outfit_isFighterBay(o);
   // Non-beam rows are staggered: `n` counts eligible rows (launchers and bays only if loaded),
   // and `maxt` tracks the longest remaining reload. Of the ready slots, the one with the most
   // ammo is picked, or the coolest one for other weapons.
   for (int i = 0; i < array_size(ws->slots); i++) {
      const PilotWeaponSetOutfit& row = ws->slots[i];
      PilotOutfitSlot* s = row.slot;
      if (s->outfit != o || (level != -1 && row.level != level))
         continue;
      if (ammo && (s->u.ammo == nullptr || s->quantity <= 0))
         continue;
      n++;
      maxt = std::max(maxt, s->timer);
      if (s->timer > 0.)
         continue;
      if (cand == nullptr)
         cand = s;
      else if (ammo ? (s->quantity > cand->quantity) : (s->heat_T < cand->heat_T))
         cand = s;
   }
   if (cand == nullptr)
      return 0;
   double d = outfit_isBolt(o) ? o->u.blt.delay : outfit_isLauncher(o) ? o->u.lau.delay : o->u.bay.delay;
   // Fires only once every other gun is far enough into its reload. For example, with 3 bolts, a
   // 1.5 s delay and a rate factor of 1, the threshold is 2/3 × 1.5 = 1.0 s, spacing shots about
   // 0.5 s apart. With n = 1 the threshold is 0, and the lone ready slot passes.
   if (maxt > (double)(n - 1) / n * weap_rate(p, o) * d)
      return 0;
   return pilot_shootWeapon(p, cand, time);
}

// Fires one slot and returns 1 on a shot, 0 when refused. A beam with a minimum duration gets an
// infinite `stimer` before the reload check, so that happens even when it cannot fire.
int pilot_shootWeapon(Pilot* p, PilotOutfitSlot* w, double time) {
   const Outfit* o = w->outfit;
   if (o == nullptr)
      return 0;
   if (outfit_isBeam(o) && o->u.bem.min_duration != 0.)
      w->stimer = INF;
   if (w->timer > 0.)
      return 0;
   vec2 off{};
   // Without a ship slot the offset stays zero and shots start at the ship's centre.
   if (w->sslot != nullptr)
      pilot_getMount(p->ship, p->tsx, p->tsy, &w->sslot->mount, &off);
   vec2 pos, vel;
   vect_cset(&pos, p->solid.pos.x + off.x, p->solid.pos.y + off.y);
   // Adds the mount's rotational velocity, ω × offset. For example, `dir_vel` 2 with offset (10,
   // 0) adds (0, 20).
   vect_cset(&vel, p->solid.vel.x - p->solid.dir_vel * off.y, p->solid.vel.y + p->solid.dir_vel * off.x);
   double r = weap_rate(p, o), m = weap_energyMod(p, o);

   switch (o->type) {
   case OUTFIT_TYPE_BOLT:
   case OUTFIT_TYPE_TURRET_BOLT: {
      double e = m * o->u.blt.energy;
      // Not enough energy refuses the shot without spending anything.
      if (e > p->energy)
         return 0;
      p->energy -= e;
      double h = (o->type == OUTFIT_TYPE_TURRET_BOLT) ? p->stats.tur_heat : p->stats.fwd_heat;
      // Temperature rises by the heat divided by the heat capacity, scaled by the heat stat, with
      // a floor of 250. The guard avoids dividing by zero.
      if (w->heat_C > 0.)
         w->heat_T = std::max(250., w->heat_T + h * o->u.blt.heat / w->heat_C);
      weapon_add(o, w->heat_T, p->solid.dir, &pos, &vel, p, p->target, time);
      // The delay is added rather than assigned; the timer is at or below zero here, so overshoot
      // from the last frame carries over.
      w->timer += r * o->u.blt.delay;
      break;
   }
   case OUTFIT_TYPE_BEAM:
   case OUTFIT_TYPE_TURRET_BEAM:
      // A beam already running or lacking energy does not fire, and no energy is deducted here.
      // The timer is set to the beam's duration.
      if (w->u.beamid > 0 || m * o->u.bem.energy > p->energy)
         return 0;
      w->state = PILOT_OUTFIT_ON;
      w->u.beamid = beam_start(o, p, w, p->solid.dir, &pos, &p->solid.vel);
      w->timer = o->u.bem.duration;
      break;
   case OUTFIT_TYPE_LAUNCHER:
   case OUTFIT_TYPE_TURRET_LAUNCHER: {
      const Outfit* ammo = w->u.ammo;
      // Seeking launchers need a pilot target; without ammo nothing fires.
      if ((outfit_isSeeker(o) && p->target == p->id) || ammo == nullptr || w->quantity <= 0)
         return 0;
      double e = outfit_energy(ammo);
      if (e > p->energy)
         return 0;
      if (e > 0.)
         p->energy -= e;
      // A launcher's temperature drops by 1/`heat_C` per shot, with a floor of 250.
      if (w->heat_C > 0.)
         w->heat_T = std::max(250., w->heat_T - 1. / w->heat_C);
      weapon_add(o, w->heat_T, p->solid.dir, &pos, &vel, p, p->target, time);
      pilot_rmAmmo(p, w, 1);
      if (outfit_isSeeker(o))
         p->shoot_indicator = 1;
      // Emptying the last round changes every set's averages, because unloaded launchers no longer
      // count.
      if (w->quantity <= 0)
         for (int i = 0; i < PILOT_WEAPON_SETS; i++)
            pilot_weapSetUpdateRange(p, i);
      w->timer += r * o->u.lau.delay;
      break;
   }
   case OUTFIT_TYPE_FIGHTER_BAY: {
      const Outfit* fig = w->u.ammo;
      if (fig == nullptr || w->quantity < 1)
         return 0;
      int idx = -1;
      // The bay's index in `outfits`, or -1 if not found, is passed to escort_create.
      for (int i = 0; i < array_size(p->outfits); i++)
         if (p->outfits[i] == w)
            idx = i;
      escort_create(p, fig->u.fig.ship.c_str(), &pos, &p->solid.vel, p->solid.dir, ESCORT_TYPE_BAY, 1, idx);
      pilot_rmAmmo(p, w, 1);
      w->timer += r * o->u.bay.delay;
      break;
   }
   default:
      WARN(_("Shooting unknown weapon type: %s"), o->name.c_str());
      break;
   }
   return 1;
}

// Sets the reload after a beam stops, from its remaining time L and temperature T. The factor e is
// -1 below 500, rises linearly to 0 at 1100, and stays 0 above. For example, T = 800 gives e =
// -0.5; with half the duration left the timer is 0.75 × delay. A cool beam with its full duration
// left reloads at once.
void pilot_stopBeam(Pilot* p, PilotOutfitSlot* w) {
   if (w->u.beamid == 0)
      return;
   if (w->outfit != nullptr && outfit_isBeam(w->outfit)) {
      const Outfit* o = w->outfit;
      double L = w->timer, D = o->u.bem.duration, T = w->heat_T;
      double x = (T - 500.) / 600.;
      double e = (x < 0.) ? -1. : (T > 1100.) ? 0. : x - 1.;
      w->timer = weap_rate(p, o) * o->u.bem.delay * (1. + ((D > 0.) ? e * L / D : e));
   }
   // A `beamid` of 0 marks the slot as having no beam.
   w->u.beamid = 0;
}

// Stops running beams and turns mods off. It returns 1 if any mod was not already off, telling the
// caller to recalculate stats.
int pilot_weaponSetShootStop(Pilot* p, PilotWeaponSet* ws, int level) {
   int ret = 0;
   for (int i = 0; i < array_size(ws->slots); i++) {
      const PilotWeaponSetOutfit& row = ws->slots[i];
      PilotOutfitSlot* s = row.slot;
      const Outfit* o = s->outfit;
      if (o == nullptr || (level != -1 && row.level != level))
         continue;
      if (outfit_isBeam(o) && s->u.beamid > 0) {
         if (o->u.bem.min_duration > 0.) {
            // Time still owed to the minimum duration. For example, min 1, duration 3 and timer
            // 2.5 give 0.5 > 0, so the beam keeps running.
            s->stimer = o->u.bem.min_duration + s->timer - o->u.bem.duration;
            if (s->stimer > 0.)
               continue;
         }
         Weapon* b = beam_get(p, s->u.beamid);
         if (b != nullptr)
            weapon_markRemove(b);
         pilot_stopBeam(p, s);
      } else if (outfit_isMod(o)) {
         if (s->state != PILOT_OUTFIT_OFF)
            ret = 1;
         s->state = PILOT_OUTFIT_OFF;
      }
   }
   return ret;
}

// Time for a shot to reach a point moving at `vel`. A beam gives 0 within range, otherwise INF,
// and a fighter bay always gives 0.
double pilot_weapFlyTime(const Outfit* o, const Pilot* parent, const vec2* pos, const vec2* vel) {
   double dx = pos->x - parent->solid.pos.x, dy = pos->y - parent->solid.pos.y;
   double d = std::hypot(dx, dy);
   if (outfit_isBeam(o))
      return (d <= o->u.bem.range) ? 0. : INF;
   if (outfit_isFighterBay(o))
      return 0.;
   // The target on the shooter itself: reached at once (the formula below
   // would divide by the zero distance).
   if (d == 0.)
      return 0.;
   double vx, vy;
   // Seeking launchers use only the target's velocity; other weapons inherit the shooter's
   // velocity, so the relative velocity is used.
   if (outfit_isLauncher(o) && outfit_isSeeker(o)) {
      vx = -vel->x;
      vy = -vel->y;
   } else {
      vx = parent->solid.vel.x - vel->x;
      vy = parent->solid.vel.y - vel->y;
   }
   double s = 1.;
   if (outfit_isBolt(o))
      s = o->u.blt.speed;
   else if (outfit_isAmmo(o))
      s = o->u.amm.speed;
   else if (outfit_isLauncher(o))
      s = (o->u.lau.ammo != nullptr) ? o->u.lau.ammo->u.amm.speed : 1.;
   double v2 = vx * vx + vy * vy;
   // With `a` at zero the shot never closes the distance. A negative `a` means the relative speed
   // exceeds the shot's speed, and the root signs decide below.
   double a = s * s - v2;
   if (a == 0.)
      return INF;
   double cperp = (dx * vy - dy * vx) / d;
   double cpar = (dx * vx + dy * vy) / d;
   // `cperp` and `cpar` are the relative velocity across and along the line of sight. A `q` of 0
   // or less means the shot cannot match the sideways motion. For example, a still target 1000
   // away with speed 500 gives q = a = 250000 and t1 = 2 s.
   double q = s * s - cperp * cperp;
   if (q <= 0.)
      return INF;
   double t1 = (std::sqrt(q) - cpar) * d / a;
   if (t1 >= 0.)
      return t1;
   double t2 = -(std::sqrt(q) + cpar) * d / a;
   if (t2 >= 0.)
      return t2;
   return INF;
}

// Returns 0 when the pilot is disabled or cooling down, the slot is empty, or a non-beam,
// non-afterburner slot is inactive. Afterburner and beam slots return 1 whether or not they were
// running.
int pilot_outfitOff(Pilot* p, PilotOutfitSlot* o) {
   if (pilot_isDisabled(p) || pilot_isFlag(p, PILOT_COOLDOWN))
      return 0;
   if (o->outfit == nullptr)
      return 0;
   if (outfit_isAfterburner(o->outfit)) {
      if (p->afterburner == o && o->state == PILOT_OUTFIT_ON)
         pilot_afterburnOver(p);
   } else if (outfit_isBeam(o->outfit)) {
      if (o->u.beamid > 0) {
         Weapon* b = beam_get(p, o->u.beamid);
         if (b != nullptr)
            weapon_markRemove(b);
         pilot_stopBeam(p, o);
      }
   } else {
      if (!o->active)
         return 0;
      o->state = PILOT_OUTFIT_COOLDOWN;
      // Mods with an active part cool down for their `cooldown`; others get -1.
      o->stimer = (outfit_isMod(o->outfit) && o->outfit->u.mod.active) ? o->outfit->u.mod.cooldown : -1.;
   }
   return 1;
}

void pilot_afterburn(Pilot* p) {
   if (p == nullptr || p->afterburner == nullptr || p->afterburner->outfit == nullptr)
      return;
   // Refused during hyperspace preparation, jumping, landing, taking off, being disabled or
   // cooling down, and for the player under manual control.
   if (pilot_isFlag(p, PILOT_HYP_PREP) || pilot_isFlag(p, PILOT_HYPERSPACE) || pilot_isFlag(p, PILOT_LANDING) ||
       pilot_isFlag(p, PILOT_TAKINGOFF) || pilot_isDisabled(p) || pilot_isFlag(p, PILOT_COOLDOWN))
      return;
   if (pilot_isPlayer(p) && pilot_isFlag(p, PILOT_MANUAL_CONTROL))
      return;
   PilotOutfitSlot* s = p->afterburner;
   const OutfitAfterburnerData& a = s->outfit->u.afb;
   // Too hot when the temperature exceeds the base by more than 0.7 of the heat capacity. For
   // example, base 300, capacity 100 and temperature 380 give -0.8, so it is refused.
   if (a.heat_cap != 0. && (a.heat_base - s->heat_T) / a.heat_cap < -0.7)
      return;
   if (s->state != PILOT_OUTFIT_OFF)
      return;
   s->state = PILOT_OUTFIT_ON;
   s->stimer = outfit_duration(s->outfit);
   pilot_setFlag(p, PILOT_AFTERBURNER);
   // Stats are recalculated so the afterburner's bonuses apply at once.
   pilot_calcStats(p);
   sound_playPos(a.sound_on, p->solid.pos.x, p->solid.pos.y, p->solid.vel.x, p->solid.vel.y);
}

void pilot_afterburnOver(Pilot* p) {
   // Only an afterburner that is on is switched off, going straight to off with no cooldown state.
   if (p == nullptr || p->afterburner == nullptr || p->afterburner->state != PILOT_OUTFIT_ON)
      return;
   p->afterburner->state = PILOT_OUTFIT_OFF;
   pilot_rmFlag(p, PILOT_AFTERBURNER);
   pilot_calcStats(p);
   sound_playPos(p->afterburner->outfit->u.afb.sound_off, p->solid.pos.x, p->solid.pos.y, p->solid.vel.x,
                 p->solid.vel.y);
}

void pilot_weapSetFree(Pilot* p) {
   for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
      array_free(p->weapon_sets[i].slots);
      // Resetting to null lets a later pilot_weapSetAdd create the array again.
      p->weapon_sets[i].slots = nullptr;
   }
}

