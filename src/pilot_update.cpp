// Pilots, the game step: the delete, think and update passes over the stack, one
// pilot's frame (timers, heat, reload, stress, regeneration, engines, physics,
// gathering), the hyperspace sequence, the death sequence and active cooldown.
#include <algorithm>
#include <cmath>
#include <vector>

#include "array.hpp"
#include "board.hpp"
#include "asteroid.hpp"
#include "commodity.hpp"
#include "damagetype.hpp"
#include "explosion.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_hook.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "spatial_grid.hpp"
#include "spfx.hpp"
#include "velk.hpp"

// Debris effects "Dbr0", "Dbr1" ... looked up on first use.
static int* debris_effects = nullptr;
static int debris_loaded = 0;

// Width and height of one cell of the pilot's ship sprite (0 without one).
static double pilot_cellW(const Pilot* p) {
   return (p->ship != nullptr && p->ship->gfx_space != nullptr) ? p->ship->gfx_space->cell_w : 0.;
}
static double pilot_cellH(const Pilot* p) {
   return (p->ship != nullptr && p->ship->gfx_space != nullptr) ? p->ship->gfx_space->cell_h : 0.;
}

/*
 * The passes.
 */

static void pilot_gatherStale(void);

// The walks below fetch the records a few pilots ahead (pilot_prefetch): in a
// large battle they are no longer in the cache from the last step, and each
// pilot's record and parts lie wherever the heap put them.
constexpr int PILOT_AHEAD = 3;

// Asks the processor for the lines of a pilot's record that its own update
// and think read (13 of its first 20), so that a walk over the stack fetches
// the next pilots' while it works on this one. Only a hint: nothing is read.
// The head, the body, heat and the stats' two lines that the step reads; then,
// past the rest of the stats (read when they are computed), the
// characteristics, health and the pilot's own update and think fields.
static void pilot_prefetch(const Pilot* p) {
   const char* c = reinterpret_cast<const char*>(p);
   for (int off = 0; off < PILOT_STATS_LINE + 128; off += 64)
      __builtin_prefetch(c + off);
   for (int off = PILOT_STATS_END; off < PILOT_HOT_END; off += 64)
      __builtin_prefetch(c + off);
}

// The same for what the record points at and the update reads: the live
// slots' first lines and the trails. Reads the record (fetch it first).
static void pilot_prefetchParts(const Pilot* p) {
   if (!p->outfit_liveStale)
      for (int k = 0; k < array_size(p->outfit_live); k++)
         __builtin_prefetch(p->outfit_live[k]);
   for (int k = 0; k < array_size(p->trails); k++)
      __builtin_prefetch(p->trails[k]);
}

void pilots_update(double dt) {
   // Standing answers are fresh every step; pickups moved since the last one.
   faction_standingCacheClear();
   pilot_gatherStale();
   commodity_jettisonStep();

   // 1. Delete pass: marked pilots switch off, hand back their presence and go.
   // (pilot_delete already gave a fighter's bay place back.)
   for (int i = 0; i < array_size(pilot_stack);) {
      Pilot* p = pilot_stack[i];
      if (i + 8 < array_size(pilot_stack))
         __builtin_prefetch(pilot_stack[i + 8]);
      if (!pilot_isFlag(p, PILOT_DELETE)) {
         i++;
         continue;
      }
      for (int j = 0; j < array_size(p->outfits); j++)
         if (p->outfits[j]->state == PILOT_OUTFIT_ON)
            pilot_outfitOff(p, p->outfits[j]);
      if (p->presence > 0) {
         if (cur_system != nullptr)
            system_rmCurrentPresence(cur_system, p->faction, p->presence);
         p->presence = 0;
      }
      pilot_free(p);
      array_erase(&pilot_stack, &pilot_stack[i], &pilot_stack[i + 1]);
   }

   // 2. Think pass. The stack is read again after every call: thinking may
   // create or mark pilots.
   pilot_thinkPass(1);
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (i + PILOT_AHEAD < array_size(pilot_stack))
         pilot_prefetch(pilot_stack[i + PILOT_AHEAD]);
      if (pilot_isFlag(p, PILOT_HIDE) || p->think == nullptr || pilot_isDisabled(p) ||
          pilot_isFlag(p, PILOT_DEAD) || pilot_isFlag(p, PILOT_DELETE))
         continue;
      if (p->ai == nullptr && !pilot_isPlayer(p))
         continue;
      if (space_simulating && pilot_isFlag(p, PILOT_PERSIST))
         continue;
      if (pilot_isFlag(p, PILOT_HYP_PREP)) {
         // A jump prepared under autonav still drops compression for threats.
         if (pilot_isPlayer(p) && p == player.p)
            player_autonavShouldResetSpeed();
         pilot_hyperspace(p, dt);
      } else if (pilot_isFlag(p, PILOT_HYPERSPACE_END)) {
         if (p->solid.vel.mod < 2. * (p->speed + p->thrust / (3. * p->solid.mass)) && p->ptimer < 0.)
            pilot_rmFlag(p, PILOT_HYPERSPACE_END);
      } else if (!pilot_isFlag(p, PILOT_BOARDING) && !pilot_isFlag(p, PILOT_REFUELBOARDING) &&
                 !pilot_isFlag(p, PILOT_LANDING) && !pilot_isFlag(p, PILOT_TAKINGOFF))
         p->think(p, dt);
      // The player's engine sound and hail beeps are player_update's: counting
      // the beeps here as well would halve their spacing.
   }

   pilot_thinkPass(0);

   // 3. Update pass.
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (i + PILOT_AHEAD < array_size(pilot_stack))
         pilot_prefetch(pilot_stack[i + PILOT_AHEAD]);
      if (i + 1 < array_size(pilot_stack))
         pilot_prefetchParts(pilot_stack[i + 1]);
      if (pilot_isFlag(p, PILOT_DELETE) || pilot_isFlag(p, PILOT_HIDE) || p->update == nullptr)
         continue;
      p->update(p, dt);
   }
}

/*
 * Hyperspace.
 */

// The jump the pilot aims at, or none.
static JumpPoint* pilot_navJump(const Pilot* p) {
   if (cur_system == nullptr || p->nav_hyperspace < 0 || p->nav_hyperspace >= array_size(cur_system->jumps))
      return nullptr;
   return &cur_system->jumps[p->nav_hyperspace];
}

// 1 when the pilot may jump from where it is.
static int pilot_jumpChecks(const Pilot* p) {
   if (pilot_isFlag(p, PILOT_NOJUMP) || p->fuel_consumption > p->fuel)
      return 0;
   const JumpPoint* jp = pilot_navJump(p);
   if (jp == nullptr)
      return 0;
   double r = jp->radius * p->stats.jump_distance;
   return vect_dist2(&p->solid.pos, &jp->pos) <= r * r;
}

static void pilot_hyperspaceAbort(Pilot* p, const char* msg) {
   pilot_rmFlag(p, PILOT_HYP_PREP);
   pilot_rmFlag(p, PILOT_HYP_BRAKE);
   pilot_rmFlag(p, PILOT_HYP_BEGIN);
   if (pilot_isPlayer(p))
      player_messageRaw(msg);
}

void pilot_hyperspace(Pilot* p, double dt) {
   (void)dt;
   if (!pilot_isFlag(p, PILOT_HYP_BEGIN)) {
      // 1. Preparing: stop, face the destination.
      if (!pilot_jumpChecks(p)) {
         pilot_rmFlag(p, PILOT_HYP_PREP);
         pilot_rmFlag(p, PILOT_HYP_BRAKE);
         if (pilot_isPlayer(p))
            player_messageRaw(_("#rJump aborted: strayed too far from jump point."));
         return;
      }
      if (p->stats.misc_instant_jump || pilot_isFlag(p, PILOT_HYP_BRAKE) || p->solid.vel.mod <= 5.) {
         pilot_setFlag(p, PILOT_HYP_BRAKE);
         p->solid.thrust = 0.;
         const JumpPoint* jp = pilot_navJump(p);
         double dir = (jp->target != nullptr)
                         ? std::atan2(jp->target->pos.y - cur_system->pos.y, jp->target->pos.x - cur_system->pos.x)
                         : 0.;
         double d = pilot_face(p, dir);
         if (std::fabs(d) < 0.008726646259971648) {
            if (jp_isFlag(jp, JP_EXITONLY)) {
               WARN(_("Pilot '%s' trying to jump through exit-only jump from '%s' to '%s'"), p->name.c_str(),
                    cur_system->name.c_str(), (jp->target != nullptr) ? jp->target->name.c_str() : "");
               return;
            }
            p->solid.dir_vel = 0.;
            pilot_setFlag(p, PILOT_HYP_BEGIN);
            pilot_rmFlag(p, PILOT_LOCALJUMP);
            p->ptimer = p->stats.misc_instant_jump ? 0. : 3.;
         }
      } else
         pilot_brake(p);
   } else if (!pilot_isFlag(p, PILOT_HYPERSPACE)) {
      // 2. Charging.
      if (!pilot_jumpChecks(p)) {
         pilot_hyperspaceAbort(p, _("#rJump aborted: strayed too far from jump point."));
         return;
      }
      if (pilot_isFlag(p, PILOT_AFTERBURNER)) {
         pilot_hyperspaceAbort(p, _("#rJump aborted: afterburner active."));
         return;
      }
      if (pilot_isPlayer(p) && (player_isFlag(PF_TURN_LEFT) || player_isFlag(PF_TURN_RIGHT) ||
                                player_isFlag(PF_REVERSE) || player_isFlag(PF_ACCEL))) {
         pilot_hyperspaceAbort(p, _("#rJump aborted."));
         return;
      }
      if (p->ptimer < 0.) {
         pilot_setFlag(p, PILOT_HYPERSPACE);
         p->ptimer = 5. * p->stats.jump_delay;
         if (pilot_isPlayer(p))
            p->timer[0] = -1.;
      }
   } else {
      // 3. Flying out.
      if (p->ptimer >= 0.) {
         p->solid.thrust = 2000. * p->solid.mass;
         return;
      }
      pilot_setFlag(p, PILOT_HYPERSPACE_END);
      p->solid.thrust = 0.;
      if (pilot_isFlag(p, PILOT_LOCALJUMP)) {
         // Back in place, at a price.
         p->energy = 0.;
         p->shield = std::ceil(p->shield / 2.);
         p->armour = std::ceil(p->armour / 2.);
         p->fuel -= p->fuel_consumption;
         for (int f : {PILOT_HYP_PREP, PILOT_HYP_BRAKE, PILOT_HYP_BEGIN, PILOT_HYPERSPACE, PILOT_LOCALJUMP})
            pilot_rmFlag(p, f);
      } else if (pilot_isPlayer(p)) {
         player_setFlag(PF_JUMP_ARRIVAL_PENDING); // the hook layer performs the jump after the step
      } else {
         // Without a current system (none entered yet, or left by the caller)
         // the pilot still leaves; its jump then comes from no system.
         HookParam hparam;
         hparam.type = HOOK_PARAM_JUMP;
         hparam.u.lj.srcid = (cur_system != nullptr) ? cur_system->id : -1;
         const JumpPoint* jp = pilot_navJump(p);
         hparam.u.lj.destid = (jp != nullptr && jp->target != nullptr) ? jp->target->id : -1;
         pilot_runHookParam(p, PILOT_HOOK_JUMP, &hparam, 1);
         pilot_delete(p);
      }
   }
}

/*
 * Active cooldown.
 */

void pilot_cooldown(Pilot* p) {
   // 1.
   pilot_rmFlag(p, PILOT_COOLDOWN_BRAKE);
   pilot_rmFlag(p, PILOT_BRAKE);
   if (pilot_isPlayer(p))
      player_messageRaw(_("#oActive cooldown engaged."));

   // 2.
   int changed = 0;
   for (int i = 0; i < array_size(p->outfits); i++)
      if (p->outfits[i]->state == PILOT_OUTFIT_ON)
         changed |= pilot_outfitOff(p, p->outfits[i]);
   if (changed)
      pilot_calcStats(p);

   // 3. The mean temperature, never below the 250 K background, so that f
   // below stays at or above 0 and the delay is a real number.
   double hc = p->heat_C, ht = p->heat_C * p->heat_T;
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      hc += s->heat_C;
      ht += s->heat_C * s->heat_T;
      s->heat_start = s->heat_T;
   }
   double T = (hc > 0.) ? std::max(250., ht / hc) : 250.;

   // 4.
   double f = std::max(0., T * 0.004 - 1.);
   p->cdelay = (5. + std::sqrt(p->base_mass) / 2.) * (1. + f * std::pow(f, 0.25));
   p->ctimer = p->cdelay * p->stats.cooldown_time;
   p->heat_start = p->heat_T;
   pilot_setFlag(p, PILOT_COOLDOWN);
}

void pilot_cooldownEnd(Pilot* p, const char* reason) {
   if (pilot_isPlayer(p)) {
      if (p->ctimer < 0.)
         player_messageRaw(_("#oActive cooldown completed."));
      else if (reason != nullptr)
         player_message(_("#rActive cooldown aborted: %s!"), reason);
      else
         player_messageRaw(_("#rActive cooldown aborted!"));
   }
   pilot_rmFlag(p, PILOT_COOLDOWN);
   if (p->ctimer < 0.) {
      p->heat_T = 250.;
      for (int i = 0; i < array_size(p->outfits); i++)
         p->outfits[i]->heat_T = 250.;
      pilot_fillAmmo(p);
   }
}

/*
 * The death sequence.
 */

// A normal draw cut at two sigma either way.
static double pilot_normalCut(void) {
   return NormalInverse(0.022750132 + 0.954499736 * randfp());
}

static void debris_load(void) {
   debris_loaded = 1;
   debris_effects = array_create<int>();
   for (int i = 0;; i++) {
      char name[32];
      snprintf(name, sizeof(name), "Dbr%d", i);
      int e = spfx_get(name);
      if (e < 0)
         break;
      array_push_back(&debris_effects, e);
   }
   if (array_size(debris_effects) == 0) {
      WARN(_("No debris special effects found."));
      array_free(debris_effects);
      debris_effects = nullptr;
      debris_loaded = 0; // asked again on the next explosion
   }
}

// The final blast, its debris and the "exploded" hook.
static void pilot_explode(Pilot* p) {
   double w = pilot_cellW(p);
   double mass = p->solid.mass;
   Damage dmg;
   dmg.type = dtype_get("explosion_splash");
   dmg.penetration = 1.;
   dmg.damage = std::max(0., (std::sqrt(p->fuel + 1.) / 28. + 1.) * 2. * std::sqrt(mass));
   dmg.disable = 0.;
   expl_explode(p->solid.pos.x, p->solid.pos.y, p->solid.vel.x, p->solid.vel.y, 0.625 * w + std::sqrt(mass),
                &dmg);

   if (!debris_loaded)
      debris_load();
   int ndebris = array_size(debris_effects);
   if (ndebris > 0) {
      int n = (int)std::ceil(2. / 3. * std::sqrt(mass));
      for (int i = 0; i < n; i++) {
         double r = pilot_normalCut() * 0.25 * w;
         double a = 2. * M_PI * randfp();
         double s = pilot_normalCut() * n;
         double b = 2. * M_PI * randfp();
         spfx_add(debris_effects[rng_int(0, ndebris - 1)], p->solid.pos.x + r * std::cos(a),
                  p->solid.pos.y + r * std::sin(a), p->solid.vel.x + s * std::cos(b), p->solid.vel.y + s * std::sin(b),
                  rng_int(0, 1) ? SPFX_LAYER_FRONT : SPFX_LAYER_MIDDLE);
      }
   }

   pilot_setFlag(p, PILOT_EXPLODED);
   pilot_runHook(p, PILOT_HOOK_EXPLODED);
   // The whole hold in one spill: a jettison per entry would show thousands of
   // effects for a hold of thousands of mission cargos.
   if (pilot_isFlag(p, PILOT_EXPLODED))
      pilot_cargoJettisonAll(p);
}

// One frame of dying; 1 when the pilot is gone (the frame ends).
static int pilot_updateDeath(Pilot* p) {
   double w = pilot_cellW(p), h = pilot_cellH(p);
   if (!pilot_isFlag(p, PILOT_DEATH_SOUND) && p->ptimer < 0.05) {
      char name[32];
      snprintf(name, sizeof(name), "explosion%d", rng_int(0, 2));
      sound_playPos(sound_get(name), p->solid.pos.x, p->solid.pos.y, p->solid.vel.x, p->solid.vel.y);
      pilot_setFlag(p, PILOT_DEATH_SOUND);
   } else if (!pilot_isFlag(p, PILOT_EXPLODED) && p->ptimer < 0.2) {
      pilot_explode(p);
   } else if (p->timer[1] <= 0.) {
      // Small explosions all over the hull, closer together as the end nears.
      p->timer[1] = 0.08 * (p->ptimer - p->timer[1]) / p->ptimer;
      double a = 2. * M_PI * randfp();
      double x = p->solid.pos.x + std::cos(a) * w / 2. * randfp();
      double y = p->solid.pos.y + std::sin(a) * h / 2. * randfp();
      int e = spfx_get(randfp() < 0.2 ? "ExpM" : "ExpS");
      spfx_add(e, x, y, p->solid.vel.x, p->solid.vel.y, pilot_isPlayer(p) ? SPFX_LAYER_FRONT : SPFX_LAYER_MIDDLE);
   }

   if (p->ptimer < 0.) {
      if (pilot_isPlayer(p)) {
         if (!player_isFlag(PF_DESTROYED)) {
            player_setFlag(PF_DESTROYED);
            player_timer = 5.;
            player_soundStop();
            player_autonavEnd();
            dt_mod = 1.;
            if (!sound_disabled)
               sound_setSpeed(1.);
         }
      }
      pilot_delete(p);
      return 1;
   }
   return 0;
}

/*
 * One pilot's frame.
 */

// Fire-timer speed of a slot at temperature T: full below 800 K, none above 1100 K.
static double pilot_heatFireRateMod(double T) {
   if (T < 800.)
      return 1.;
   if (T > 1100.)
      return 0.;
   return (1100. - T) / 300.;
}

// Launcher or bay capacity and reload time for this pilot; 0 when the slot reloads nothing.
static int pilot_slotReload(const Pilot* p, const PilotOutfitSlot* s, int* cap, double* rtime,
                            const Outfit** ammo) {
   const Outfit* o = s->outfit;
   // The round reloaded is the one the outfit defines: an emptied or never
   // filled slot has no ammunition of its own to copy.
   if (outfit_isLauncher(o) && o->u.lau.ammo != nullptr) {
      *cap = (int)std::round(o->u.lau.amount * p->stats.ammo_capacity);
      *rtime = (2. - p->stats.launch_reload) * o->u.lau.reload_time;
      *ammo = o->u.lau.ammo;
      return 1;
   }
   if (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr) {
      *cap = (int)std::round(o->u.bay.amount * p->stats.fbay_capacity) - s->deployed;
      *rtime = (2. - p->stats.fbay_reload) * o->u.bay.reload_time;
      *ammo = o->u.bay.ammo;
      return 1;
   }
   return 0;
}

void pilot_update(Pilot* p, double dt) {
   double step = dt * p->stats.time_speedup;
   int changed = 0;

   // 1. A vanished target is dropped.
   if (p->target != p->id) {
      Pilot* t = pilot_getRef(p->target, &p->targetRef);
      if (t == nullptr || pilot_isFlag(t, PILOT_DELETE)) {
         pilot_setTarget(p, p->id);
         p->nav_asteroid = -1;
      }
   }

   // 2. Timers.
   p->ptimer -= step;
   p->tcontrol -= step;
   if (pilot_isFlag(p, PILOT_COOLDOWN)) {
      p->ctimer -= step;
      if (p->ctimer < 0.) {
         if (pilot_isFlag(p, PILOT_COOLDOWN_BRAKE))
            pilot_rmFlag(p, PILOT_COOLDOWN_BRAKE);
         else
            pilot_cooldownEnd(p, nullptr);
      }
   }
   p->stimer -= step;
   if (p->stimer <= 0.)
      p->sbonus -= step;
   for (int i = 0; i < 2; i++)
      if (p->timer[i] > 0.)
         p->timer[i] -= step;

   // 3. Outfit slots.
   const Pilot* target = (p->target != p->id) ? pilot_getRef(p->target, &p->targetRef) : nullptr;
   double offaxis = -1.; // computed once, when a seeker first needs it
   double Q = 0.;
   int cooling = pilot_isFlag(p, PILOT_COOLDOWN);
   // The mounted, active slots in slot order. A hook run for one of them may
   // mount or empty slots: the list is then remade and the walk goes on after
   // the slot last handled, as a walk over every slot would.
   int k = 0, after = -1;
   for (;;) {
      if (p->outfit_liveStale) {
         pilot_outfitLiveMake(p);
         k = 0;
         while (k < array_size(p->outfit_live) && p->outfit_live[k]->id <= after)
            k++;
      }
      if (k >= array_size(p->outfit_live))
         break;
      PilotOutfitSlot* s = p->outfit_live[k++];
      after = s->id;
      // 3.1 Fire timer, slowed by heat.
      if (s->timer > 0.)
         s->timer -= step * pilot_heatFireRateMod(s->heat_T);
      // 3.2 Reload.
      int cap;
      double rtime;
      const Outfit* ammo;
      if (pilot_slotReload(p, s, &cap, &rtime, &ammo)) {
         if (s->rtimer < rtime)
            s->rtimer += step;
         if (s->quantity >= cap)
            s->rtimer = 0.;
         while (s->rtimer >= rtime && s->quantity < cap && rtime > 0.) {
            s->rtimer -= rtime;
            pilot_addAmmo(p, s, ammo, 1);
         }
         s->rtimer = std::min(s->rtimer, rtime);
      }
      // 3.3 State timer.
      if (s->stimer >= 0.) {
         s->stimer -= step;
         if (s->stimer < 0.) {
            if (s->state == PILOT_OUTFIT_ON) {
               pilot_outfitOff(p, s);
               changed = 1;
            } else if (s->state == PILOT_OUTFIT_COOLDOWN) {
               s->state = PILOT_OUTFIT_OFF;
               changed = 1;
            }
         }
      }
      // 3.4 Heat exchange with the hull.
      if (!cooling && s->heat_C > 0.) {
         double q = (p->heat_T - s->heat_T) * s->heat_area * p->heat_cond * step;
         s->heat_T += q / s->heat_C;
         Q += q;
      }
      // 3.5 Lock-on of seekers.
      if (target != nullptr && outfit_isSeeker(s->outfit)) {
         double lt = s->outfit->u.lau.lockon;
         if (!p->stats.turret_conversion && s->outfit->u.lau.arc > 0. && offaxis < 0.) {
            double dir = std::atan2(target->solid.pos.y - p->solid.pos.y, target->solid.pos.x - p->solid.pos.x);
            offaxis = std::fabs(angle_diff(dir, p->solid.dir));
         }
         if (offaxis > s->outfit->u.lau.arc && !p->stats.turret_conversion && s->outfit->u.lau.arc > 0.) {
            s->inarc = 0;
            double old = s->lockon_timer;
            s->lockon_timer = std::min(lt, s->lockon_timer + step);
            if (old <= 0. && s->lockon_timer > 0.)
               s->lockon_timer += lt / 2.;
         } else {
            s->inarc = 1;
            if (s->lockon_timer > -lt / 3.) {
               double old = s->lockon_timer;
               s->lockon_timer = std::max(-lt / 3., s->lockon_timer - step);
               if (old >= 0. && s->lockon_timer < 0.)
                  pilot_runHook(p, PILOT_HOOK_LOCKON);
            }
         }
      }
   }

   // 4. Ship heat.
   if (cooling) {
      double r = (p->cdelay > 0.) ? 1. - p->ctimer / p->cdelay : 1.;
      double pr = r * r;
      p->heat_T = 250. + (p->heat_start - 250.) * (1. - pr);
      for (int i = 0; i < array_size(p->outfits); i++) {
         PilotOutfitSlot* s = p->outfits[i];
         s->heat_T = 250. + (s->heat_start - 250.) * (1. - pr);
         if (s->outfit == nullptr)
            continue;
         int cap;
         double rtime;
         const Outfit* ammo;
         if (pilot_slotReload(p, s, &cap, &rtime, &ammo)) {
            int want = (int)std::round(std::round((double)cap) * pr);
            if (want > s->quantity)
               pilot_addAmmo(p, s, ammo, want - s->quantity);
         }
      }
   } else if (p->heat_C > 0.) {
      double T4 = p->heat_T * p->heat_T * p->heat_T * p->heat_T;
      p->heat_T += (p->heat_area * p->heat_emis * 5.67e-08 * step * (3906250000. - T4) - Q) / p->heat_C;
   }

   // 5. Stress.
   if (!pilot_isDisabled(p))
      p->stress = std::max(0., p->stress - 0.3 * p->stats.stress_dissipation * std::sqrt(p->solid.mass) * step);
   else if (!pilot_isFlag(p, PILOT_DISABLED_PERM)) {
      p->dtimer_accum += step;
      if (p->dtimer_accum >= p->dtimer) {
         p->stress = 0.;
         p->dtimer_accum = 0.;
         pilot_updateDisable(p, 0);
      }
   }

   // 6.-7. Dying, landing, taking off, death.
   if (pilot_isFlag(p, PILOT_DEAD)) {
      if (pilot_updateDeath(p))
         return;
   } else if (pilot_isFlag(p, PILOT_TAKINGOFF)) {
      if (p->ptimer < 0.) {
         pilot_rmFlag(p, PILOT_TAKINGOFF);
         return;
      }
   } else if (pilot_isFlag(p, PILOT_LANDING)) {
      if (p->ptimer < 0.) {
         if (pilot_isPlayer(p)) {
            p->ptimer = 0.;
            player_setFlag(PF_LAND_PENDING);
         } else
            pilot_delete(p);
      }
      return;
   } else if (p->armour <= 0.) {
      if (pilot_isFlag(p, PILOT_NODEATH))
         p->armour = 1.;
      else
         pilot_dead(p, 0);
   }

   // 8. Braking.
   if (pilot_isFlag(p, PILOT_BRAKE)) {
      if (pilot_brake(p)) {
         if (pilot_isFlag(p, PILOT_COOLDOWN_BRAKE)) {
            if (p->solid.vel.mod <= 5.)
               pilot_cooldown(p);
            else {
               pilot_setFlag(p, PILOT_BRAKE);
               pilot_setFlag(p, PILOT_COOLDOWN_BRAKE);
            }
         } else {
            p->solid.speed_max = 0.;
            p->solid.update(&p->solid, step);
            if (p->solid.vel.mod < 0.1) {
               vect_cset(&p->solid.vel, 0., 0.);
               pilot_rmFlag(p, PILOT_BRAKE);
            }
         }
      }
   }

   // 9. Regeneration.
   if (!pilot_isDisabled(p)) {
      p->armour = std::min(p->armour_max, p->armour + p->armour_regen * step);
      if (p->stimer <= 0.) {
         double s = p->shield + p->shield_regen * step;
         if (p->sbonus > 0.)
            s += p->shield_regen * p->sbonus * (2. / 3.) * step;
         p->shield = std::clamp(s, 0., std::max(0., p->shield_max));
      }
      p->fuel = std::min(p->fuel_max, p->fuel + p->fuel_regen * step);
      p->energy = std::min(p->energy_max, p->energy + p->energy_regen * step);
      if (p->energy < 0.) {
         p->energy = 0.;
         for (int i = 0; i < array_size(p->outfits); i++)
            if (p->outfits[i]->state == PILOT_OUTFIT_ON)
               changed |= pilot_outfitOff(p, p->outfits[i]);
      }
   }
   if (changed)
      pilot_calcStats(p);

   // 10. Disabled or cooling: coast to a stop.
   if (pilot_isDisabled(p) || pilot_isFlag(p, PILOT_COOLDOWN)) {
      p->solid.speed_max = 0.;
      p->solid.thrust = 0.;
      p->solid.dir_vel = 0.;
      p->solid.update(&p->solid, step);
      pilot_setTurnFrame(p);
      p->engine_glow = std::max(0., p->engine_glow - p->speed / std::max(p->thrust, 1e-9) * step * p->solid.mass);
      pilot_sample_trails(p, 0);
      return;
   }

   // 11.
   p->player_damage = (p->player_damage > 0.) ? p->player_damage - 0.005 * step : 0.;

   // 12. Refuelling contact.
   if (pilot_isFlag(p, PILOT_REFUELBOARDING)) {
      Pilot* t = pilot_getRef(p->target, &p->targetRef);
      if (t != nullptr) {
         p->solid.vel = t->solid.vel;
         if (p->ptimer < 0.) {
            double amount = 0.;
            if (p->fuel - p->fuel_consumption >= 0.)
               amount = std::floor(std::min(p->fuel - p->fuel_consumption, t->fuel_consumption));
            p->fuel -= amount;
            t->fuel = std::min(t->fuel_max, t->fuel + amount);
            pilot_rmFlag(p, PILOT_REFUELING);
            pilot_rmFlag(p, PILOT_REFUELBOARDING);
         }
      } else {
         pilot_rmFlag(p, PILOT_REFUELING);
         pilot_rmFlag(p, PILOT_REFUELBOARDING);
      }
   }

   // 13. Boarding contact, then the plunder.
   if (pilot_isFlag(p, PILOT_BOARDING)) {
      Pilot* t = pilot_getRef(p->target, &p->targetRef);
      if (t != nullptr) {
         p->solid.vel = t->solid.vel;
         if (p->ptimer < 0.)
            pilot_boardComplete(p);
      } else
         pilot_rmFlag(p, PILOT_BOARDING);
   }

   // 14. Held instant weapon sets.
   if (!pilot_isFlag(p, PILOT_HYP_BEGIN))
      pilot_shootHeldSets(p);

   // 15. Engine.
   if (pilot_isFlag(p, PILOT_HYPERSPACE))
      p->solid.speed_max = -1.;
   else if (pilot_isFlag(p, PILOT_AFTERBURNER) && p->afterburner != nullptr &&
            p->afterburner->outfit != nullptr) {
      PilotOutfitSlot* ab = p->afterburner;
      const OutfitAfterburnerData* abd = &ab->outfit->u.afb;
      if (ab->heat_C > 0.)
         ab->heat_T = std::max(250., ab->heat_T + abd->heat / ab->heat_C * step);
      double range = abd->heat_cap - abd->heat_base;
      double e = (range > 0.) ? (abd->heat_cap - ab->heat_T) / range : 1.;
      if (e <= -1.)
         pilot_afterburnOver(p);
      else {
         double g = (e > 0.) ? 1. : e + 1.;
         if (pilot_isPlayer(p))
            spfx_shake(0.22499999999999998 * step);
         double lim = abd->mass_limit / p->solid.mass;
         if (lim < 1.)
            g *= lim * lim * lim;
         p->solid.speed_max = (1. + abd->speed * g) * p->speed;
         p->solid.thrust = (1. + abd->thrust * g) * p->thrust;
      }
   } else
      p->solid.speed_max = p->speed;

   // 16. Engine glow.
   double glow = p->speed / std::max(p->thrust, 1e-9) * step * p->solid.mass;
   if (p->solid.thrust > 0.)
      p->engine_glow = std::min(1., p->engine_glow + glow);
   else
      p->engine_glow = std::max(0., p->engine_glow - glow);

   // 17. Physics and sprite frame.
   p->solid.update(&p->solid, step);
   pilot_setTurnFrame(p);

   // 18. Gathering.
   if (!pilot_isDisabled(p))
      pilot_gather(p);

   // 19.
   pilot_sample_trails(p, 0);
}

/*
 * Gathering. Pilots find the pickups near them through a grid made once per
 * step (pickups move only in the space update); the candidates come in stack
 * order, so what a pilot gathers, and in which order, is what the full walk
 * would give. Pickups taken during the pass are noted instead of making the
 * grid again (the later ones move down a place), and pickups dropped during
 * it (a ship's cargo) are walked after the grid's: they come last on the stack.
 */
namespace {
struct GatherGrid {
   SpatialGrid grid;
   bool ok = false;
   int built = 0;          // pickups in the grid, by their places then
   std::vector<int> taken; // those places of the ones taken since, ascending
   unsigned int edits = 0; // gatherable_edits when last in step
   std::vector<SGridBox> boxes;
   std::vector<int> found; // the grid's answer, by places as built
   std::vector<int> cand;  // a pilot's candidates, by places now
};
GatherGrid gather_grid;
} // namespace

static void pilot_gatherStale(void) {
   gather_grid.ok = false;
}

static void pilot_gatherGrid(void) {
   GatherGrid& gg = gather_grid;
   int n = array_size(gatherable_stack);
   if (gg.ok && gg.edits == gatherable_edits && n >= gg.built - (int)gg.taken.size())
      return;
   gg.boxes.resize((size_t)n);
   for (int i = 0; i < n; i++)
      gg.boxes[(size_t)i] = SGridBox{gatherable_stack[i].pos.x, gatherable_stack[i].pos.y, gatherable_stack[i].pos.x,
                                     gatherable_stack[i].pos.y};
   sgrid_build(&gg.grid, gg.boxes.data(), n, 256.);
   gg.ok = true;
   gg.built = n;
   gg.taken.clear();
   gg.edits = gatherable_edits;
}

// The places of the pickups whose positions lie in reach, ascending.
static void pilot_gatherFind(const SGridBox& reach, std::vector<int>* out) {
   GatherGrid& gg = gather_grid;
   pilot_gatherGrid();
   sgrid_query(&gg.grid, reach, &gg.found);
   out->clear();
   size_t k = 0; // taken places below the item
   for (int b : gg.found) {
      while (k < gg.taken.size() && gg.taken[k] < b)
         k++;
      if (k < gg.taken.size() && gg.taken[k] == b)
         continue;
      out->push_back(b - (int)k);
   }
   for (int i = gg.built - (int)gg.taken.size(); i < array_size(gatherable_stack); i++) {
      const vec2& q = gatherable_stack[i].pos;
      if (!(q.x < reach.x0 || q.x > reach.x1 || q.y < reach.y0 || q.y > reach.y1))
         out->push_back(i);
   }
}

// The pickup at place i was taken; quiet when nothing else changed the pickups
// but pickups appended.
static void pilot_gatherTaken(int i, bool quiet) {
   GatherGrid& gg = gather_grid;
   if (!quiet || !gg.ok) {
      gg.ok = false;
      return;
   }
   gg.edits = gatherable_edits;
   if (i >= gg.built - (int)gg.taken.size())
      return; // one dropped during the pass: not in the grid
   int b = i; // the place it had in the grid
   size_t k = 0;
   for (; k < gg.taken.size() && gg.taken[k] <= b; k++)
      b++;
   gg.taken.insert(gg.taken.begin() + (long)k, b);
}

// One pickup within reach of the pilot; 1 when it was gathered (and removed).
static int pilot_gatherOne(Pilot* p, int i) {
   Gatherable* g = &gatherable_stack[i];
   int q = std::min(g->quantity, std::max(0, p->cargo_free));
   if (q > 0) {
      pilot_cargoAddRaw(p, g->commodity, q, 0);
      if (pilot_isPlayer(p))
         player_message(n_("%d kt of %s gathered", "%d kt of %s gathered", q), q, _(g->commodity->name.c_str()));
      HookParam hparam[3];
      hparam[0].type = HOOK_PARAM_STRING;
      hparam[0].u.str = g->commodity->name.c_str();
      hparam[1].type = HOOK_PARAM_NUMBER;
      hparam[1].u.num = q;
      hparam[2].type = HOOK_PARAM_SENTINEL;
      unsigned int edits = gatherable_edits;
      hooks_runParam("gather", hparam);
      bool quiet = gatherable_edits == edits;
      // The hook may have changed the stack: the pickup is found again by place.
      if (i < array_size(gatherable_stack))
         array_erase(&gatherable_stack, &gatherable_stack[i], &gatherable_stack[i + 1]);
      gatherable_edits++;
      pilot_gatherTaken(i, quiet);
      if (pilot_isPlayer(p) && p->cargo_free <= 0)
         player_messageRaw(_("No more cargo space available"));
      return 1;
   }
   if (noscoop_timer > 2.) {
      noscoop_timer = 0.;
      if (pilot_isPlayer(p))
         player_messageRaw(_("Cannot gather material: no more cargo space available"));
   }
   return 0;
}

void pilot_gather(Pilot* p) {
   double r = 0.8 * pilot_cellW(p);
   SGridBox reach{p->solid.pos.x - r, p->solid.pos.y - r, p->solid.pos.x + r, p->solid.pos.y + r};
   if (sgrid_fullScan || !std::isfinite(r) ||
       !(std::isfinite(reach.x0) && std::isfinite(reach.y0) && std::isfinite(reach.x1) && std::isfinite(reach.y1))) {
      for (int i = 0; i < array_size(gatherable_stack); i++) {
         if (vect_dist2(&gatherable_stack[i].pos, &p->solid.pos) > r * r)
            continue;
         if (pilot_gatherOne(p, i))
            i--;
      }
      return;
   }
   if (array_size(gatherable_stack) == 0)
      return;
   std::vector<int>& cand = gather_grid.cand;
   pilot_gatherFind(reach, &cand);
   for (size_t k = 0; k < cand.size();) {
      int i = cand[k];
      if (i >= array_size(gatherable_stack) || vect_dist2(&gatherable_stack[i].pos, &p->solid.pos) > r * r) {
         k++;
         continue;
      }
      if (!pilot_gatherOne(p, i)) {
         k++;
         continue;
      }
      // The pickups after it moved down one place: ask again from place i.
      pilot_gatherFind(reach, &cand);
      k = (size_t)(std::lower_bound(cand.begin(), cand.end(), i) - cand.begin());
   }
}
