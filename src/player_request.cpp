// The player's requests: landing (with clearance from the planet), jumping,
// hailing and boarding; and the end-of-step arrival in a new system and the
// pending landing. Refusals go to the message log; results tell callers
// (keys, autonav, the comm window) whether to try again.
#include "player_request.hpp"

#include <cmath>

#include "array.hpp"
#include "ai.hpp"
#include "board.hpp"
#include "camera.hpp"
#include "comm.hpp"
#include "conf.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_target.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "vtime.hpp"

// Nonzero when the planet grants landing on its own (can_land) or a positive land_override forces
// it; an override of zero leaves the decision to can_land.
static int planet_permits(const Planet* p) {
   return p->can_land || p->land_override > 0;
}

// Range is the player's radar range scaled by both the system's and the planet's modifiers, e.g.
// 1000 × 1.0 × 0.5 gives 500 units. No player, no system or a planet that isn't real counts as out
// of range.
int player_inCommRange(const Planet* p) {
   const Pilot* pp = player.p;
   if (pp == nullptr || cur_system == nullptr || !p->real)
      return 0;
   return vect_dist(&pp->solid.pos, &p->pos) < pp->rdr_range * cur_system->rdr_range_mod * p->rdr_range_mod;
}

// Results: 0 ready to land now; 1 not yet (disabled, taking off, out of comm range, too far or too
// fast), so a caller can retry; 2 the planet refused; 3 landing is impossible here. The loop runs
// at most twice: once clearance is granted, the second pass skips the hail and goes straight to
// the distance and speed checks.
int player_checkLand(int loud, int silent) {
   Pilot* pp = player.p;
   for (;;) {
      // 1.
      if (landed || pp == nullptr)
         return 3;
      if (pilot_isFlag(pp, PILOT_MANUAL_CONTROL) || pilot_isFlag(pp, PILOT_LANDING))
         return 3;
      // 2.-4.
      if (cur_system == nullptr || array_size(cur_system->planets) == 0) {
         if (loud)
            player_messageRaw(_("#rThere are no planets to land on."));
         return 3;
      }
      if (player_isFlag(PF_NO_LAND)) {
         if (loud)
            player_message("#r%s", player_message_noland.c_str());
         return 3;
      }
      if (pilot_isFlag(pp, PILOT_NOLAND)) {
         if (loud)
            player_messageRaw(_("#rDocking stabilizers malfunctioning: cannot land."));
         return 3;
      }
      // 5.
      if (pilot_isDisabled(pp) || pilot_isFlag(pp, PILOT_TAKINGOFF))
         return 1;
      // 6. Choose a planet: one that lets us land before one that does not, then the nearest.
      if (pp->nav_planet < 0) {
         // Ties on permission fall back to the nearer planet; squared distances are compared,
         // which keeps the same order without a square root.
         int best = -1, best_ok = 0;
         double bd = 0.;
         for (int i = 0; i < array_size(cur_system->planets); i++) {
            const Planet* p = cur_system->planets[i];
            if (!planet_isKnown(p) || !planet_hasService(p, PLANET_SERVICE_LAND) || p->land_override < 0)
               continue;
            int ok = planet_permits(p);
            double d = vect_dist2(&pp->solid.pos, &p->pos);
            // A planet that permits landing beats any that doesn't, whatever the distance: one
            // permitting at 5000 units wins over one refusing at 1000.
            if (best < 0 || ok > best_ok || (ok == best_ok && d < bd)) {
               best = i;
               best_ok = ok;
               bd = d;
            }
         }
         if (best < 0) {
            if (loud)
               player_messageRaw(_("#rNo suitable planet to land on found."));
            return 3;
         }
         player_targetPlanetSet(best, silent);
         preemption = 0;
         // The targeting call already used the caller's silent setting, so the clearance beep
         // further down is suppressed on this call.
         silent = 1;
      }
      const Planet* p = cur_system->planets[pp->nav_planet];
      // 7.
      if (!planet_hasService(p, PLANET_SERVICE_LAND)) {
         if (loud)
            player_messageRaw(_("#rYou can't land here."));
         return 3;
      }
      // 8.
      if (!player_inCommRange(p)) {
         if (loud)
            player_message(_("#r%s is out of comm range, unable to contact."), _(p->name.c_str()));
         // Leaving comm range only delays the request, so this returns 1 rather than 3.
         return 1;
      }
      // 9. Clearance.
      if (!player_isFlag(PF_LAND_CLEARED)) {
         if (planet_hasService(p, PLANET_SERVICE_INHABITED)) {
            char c = planet_getColourChar(p);
            // Clearance comes from permission, or from a bribe while no override is set; a refusal
            // returns 2 without setting the flag, so the next attempt hails again.
            if (planet_permits(p))
               player_message("#%c%s>#0 %s", c, _(p->name.c_str()), p->land_message.c_str());
            else if (p->bribed && p->land_override == 0)
               player_message("#%c%s>#0 %s", c, _(p->name.c_str()), p->bribe_ack_message.c_str());
            else {
               // The refusal is shown every time, asked loudly or not.
               player_message("#%c%s>#0 %s", c, _(p->name.c_str()), p->land_message.c_str());
               return 2;
            }
         } else
            player_message(_("#oReady to land on %s."), _(p->name.c_str()));
         // The flag makes later calls skip this step until it is removed, for instance when
         // player_checkLandAck revokes it.
         player_setFlag(PF_LAND_CLEARED);
         if (!silent && !sound_disabled)
            sound_playGroup(player_gui_group, snd_nav, 1);
         silent = 1;
         continue; // the distance checks follow at once
      }
      // 10.
      if (vect_dist(&pp->solid.pos, &p->pos) > p->radius) {
         if (loud)
            player_message(_("#rYou are too far away to land on %s."), _(p->name.c_str()));
         return 1;
      }
      // The squared speed is compared with 625, so the limit is 25 units per second.
      if (pp->solid.vel.x * pp->solid.vel.x + pp->solid.vel.y * pp->solid.vel.y > 625.) {
         if (loud)
            player_message(_("#rYou are going too fast to land on %s."), _(p->name.c_str()));
         return 1;
      }
      return 0;
   }
}

// Withdraws clearance once the targeted planet neither permits landing nor has been bribed. An
// out-of-range target index returns without a message.
void player_checkLandAck(void) {
   Pilot* pp = player.p;
   if (pp == nullptr || !player_isFlag(PF_LAND_CLEARED) || cur_system == nullptr)
      return;
   if (pp->nav_planet < 0) {
      WARN(_("Player has landing permission, but no valid planet targeted."));
      return;
   }
   if (pp->nav_planet >= array_size(cur_system->planets))
      return;
   const Planet* p = cur_system->planets[pp->nav_planet];
   if (!p->can_land && p->land_override <= 0 && !p->bribed) {
      player_rmFlag(PF_LAND_CLEARED);
      player_message(_("#%c%s>#0 Landing permission revoked."), planet_getColourChar(p), _(p->name.c_str()));
   }
}

int player_land(int loud, int silent) {
   // Any result other than 0 is passed back unchanged, so the caller gets the same codes as
   // player_checkLand.
   int ret = player_checkLand(loud, silent);
   if (ret != 0)
      return ret;
   Pilot* pp = player.p;
   // 1. Autonav hands over.
   player_autonavEnd();
   // 2. Outfits off.
   pilot_afterburnOver(pp);
   // Stats are recalculated once, and only if at least one outfit reported a change when switched
   // off.
   int any = 0;
   for (int i = 0; i < array_size(pp->outfits); i++) {
      PilotOutfitSlot* s = pp->outfits[i];
      if (s->outfit != nullptr && s->state == PILOT_OUTFIT_ON)
         any |= pilot_outfitOff(pp, s);
   }
   if (any)
      pilot_calcStats(pp);
   // 3.
   if (!sound_disabled) {
      sound_pauseGroup(player_engine_group);
      sound_pauseGroup(player_hyper_group);
   }
   // 4. The landing timer runs in game time at the base speed.
   pilot_setFlag(pp, PILOT_LANDING);
   // With speed 0 the base speed leaves out the player's speed factor: at a base speed of 1.0 the
   // timer starts at 2.0.
   pp->ptimer = pp->landing_delay = 2. * player_baseSpeed(0);
   pp->solid.thrust = 0.;
   pp->solid.dir_vel = 0.;
   return 0;
}

// Returns 1 only when the hyperspace sequence has begun; every refusal, the cancel and a bare
// auto-target return 0.
int player_jump(int loud) {
   Pilot* pp = player.p;
   // 1.
   if (pp == nullptr || cur_system == nullptr || pilot_isFlag(pp, PILOT_HYPERSPACE) ||
       pilot_isFlag(pp, PILOT_MANUAL_CONTROL) || pilot_isDisabled(pp))
      return 0;
   // 2. Without a target the nearest usable jump point becomes it.
   if (pp->nav_hyperspace < 0) {
      // Only known jump points that aren't exit-only qualify; the nearest by squared distance
      // wins.
      int best = -1;
      double bd = 0.;
      for (int i = 0; i < array_size(cur_system->jumps); i++) {
         const JumpPoint* j = &cur_system->jumps[i];
         if (!jp_isFlag(j, JP_KNOWN) || jp_isFlag(j, JP_EXITONLY))
            continue;
         double d = vect_dist2(&pp->solid.pos, &j->pos);
         if (best < 0 || d < bd) {
            best = i;
            bd = d;
         }
      }
      if (best < 0) {
         if (loud)
            player_messageRaw(_("#rNo known jump point found."));
         return 0;
      }
      pp->nav_hyperspace = best;
      preemption = 1;
      if (!sound_disabled)
         sound_playGroup(player_gui_group, snd_nav, 1);
      map_select(cur_system->jumps[best].target, 0);
      gui_setNav();
      // Outside the chosen point's radius the press only selects the target; inside it, control
      // falls through and the jump may start on the same press.
      if (vect_dist2(&pp->solid.pos, &cur_system->jumps[best].pos) >
          cur_system->jumps[best].radius * cur_system->jumps[best].radius)
         return 0;
   }
   // 3. A second press cancels.
   if (pilot_isFlag(pp, PILOT_HYP_PREP)) {
      player_hyperspaceCancel();
      player_messageRaw(_("#rAborting hyperspace sequence."));
      return 0;
   }
   // 4.-6.
   if (pilot_isFlag(pp, PILOT_NOJUMP)) {
      if (loud)
         player_messageRaw(_("#rHyperspace drive is offline."));
      return 0;
   }
   // Fuel is only checked here; it is deducted on arrival in player_checkJumpArrival.
   if (pp->fuel < pp->fuel_consumption) {
      if (loud)
         player_messageRaw(_("#rYou do not have enough fuel to hyperspace jump."));
      return 0;
   }
   const JumpPoint* j = &cur_system->jumps[pp->nav_hyperspace];
   // The range is widened by the ship's jump_distance stat: radius 200 and a stat of 1.5 allow 300
   // units.
   if (vect_dist(&pp->solid.pos, &j->pos) > j->radius * pp->stats.jump_distance) {
      if (loud)
         player_messageRaw(_("#rYou are too far from a jump point to initiate hyperspace."));
      return 0;
   }
   // 7. The pilot code brakes, charges and flies the jump from here.
   pilot_setFlag(pp, PILOT_HYP_PREP);
   pilot_rmFlag(pp, PILOT_LOCALJUMP);
   player_messageRaw(_("#oPreparing for hyperspace."));
   player_acc = 0.;
   // Both fire levels of the active weapon set stop shooting, with a stats recalculation after
   // each stop that reports a change.
   for (int level = 0; level < 2; level++)
      if (pilot_weaponSetShootStop(pp, &pp->weapon_sets[pp->active_set], level))
         pilot_calcStats(pp);
   return 1;
}

void player_hail(void) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   // A target equal to the player's own id means no pilot is targeted, so a targeted pilot takes
   // precedence over the planet target.
   if (pp->target != pp->id)
      comm_openPilot(pp->target);
   else if (pp->nav_planet >= 0 && cur_system != nullptr && pp->nav_planet < array_size(cur_system->planets)) {
      Planet* p = cur_system->planets[pp->nav_planet];
      if (player_inCommRange(p))
         comm_openPlanet(p, 0);
      else
         player_message(_("#r%s is out of comm range, unable to contact."), _(p->name.c_str()));
   } else
      player_messageRaw(_("#rNo target selected to hail."));
   // The hail beeps stop once nobody hails the player any more.
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_isFlag(pilot_stack[i], PILOT_HAILING))
         return;
   // The hail counter and timer are reset whichever branch ran above, but only when no pilot in
   // the stack is still hailing.
   player_hailCounter = 0;
   player_hailTimer = 0.;
}

// Returns 0 when boarded or a fighter was recovered, 1 when the target qualifies but the ship
// isn't yet close or slow enough, 2 when boarding can't happen.
int player_board(void) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return 2;
   // 1.
   if (pilot_isDisabled(pp))
      return 2;
   // 2. Without a target the nearest boardable ship becomes it.
   if (pp->target == pp->id) {
      // An id of 0 serves as "none found"; a candidate must be targetable, not flagged no-board,
      // and disabled or marked boardable.
      unsigned int best = 0;
      double bd = 0.;
      for (int i = 0; i < array_size(pilot_stack); i++) {
         Pilot* t = pilot_stack[i];
         if (t == pp || !player_targetCandidate(t) || pilot_isFlag(t, PILOT_NOBOARD))
            continue;
         if (!pilot_isDisabled(t) && !pilot_isFlag(t, PILOT_BOARDABLE))
            continue;
         double d = vect_dist2(&pp->solid.pos, &t->solid.pos);
         if (best == 0 || d < bd) {
            best = t->id;
            bd = d;
         }
      }
      if (best == 0) {
         player_messageRaw(_("#rYou need a target to board first."));
         return 2;
      }
      player_targetSet(best);
   }
   Pilot* t = pilot_get(pp->target);
   if (t == nullptr)
      return 2;
   // 3.
   if (pilot_isFlag(t, PILOT_NOBOARD)) {
      player_messageRaw(_("#rTarget ship cannot be boarded."));
      return 2;
   }
   if (!pilot_isDisabled(t) && !pilot_isFlag(t, PILOT_BOARDABLE)) {
      player_messageRaw(_("#rTarget ship cannot currently be boarded."));
      return 2;
   }
   // 4.
   double reach = (t->ship != nullptr && t->ship->gfx_space != nullptr) ? 0.8 * t->ship->gfx_space->cell_w : 0.;
   double dvx = pp->solid.vel.x - t->solid.vel.x, dvy = pp->solid.vel.y - t->solid.vel.y;
   // The relative speed must be at most 25 units per second (625 squared).
   if (vect_dist(&pp->solid.pos, &t->solid.pos) > reach || dvx * dvx + dvy * dvy > 625.)
      return 1;
   // 5. One of our own fighters comes home.
   if (pilot_isFlag(t, PILOT_CARRIED) && t->dockpilot == pp->id) {
      if (pilot_dock(t, pp) == 0) {
         player_message(_("#oYou recover your %s fighter."), t->name.c_str());
         return 0;
      }
      WARN(_("Unable to recover fighter."));
      return 2;
   }
   // 6.
   pp->solid.vel = t->solid.vel;
   board_boarded = 1;
   pilot_setFlag(t, PILOT_BOARDED);
   player_message(_("#oBoarding ship #%c%s#0."), pilot_getFactionColourChar(t), t->name.c_str());
   board_stopboard = 0;
   board_pilot_id = t->id;
   // The hook is created only while board_hook_id is 0, so repeated boardings reuse one hook.
   if (board_hook_id == 0) {
      Hook* h = hook_new(HOOK_TYPE_FUNC, "safe");
      h->native = board_hook;
      board_hook_id = h->id;
   }
   return 0;
}

// Does nothing unless an arrival is pending; an invalid player, system or jump index just drops
// the flag.
void player_checkJumpArrival(void) {
   Pilot* pp = player.p;
   if (!player_isFlag(PF_JUMP_ARRIVAL_PENDING))
      return;
   if (pp == nullptr || cur_system == nullptr || pp->nav_hyperspace < 0 ||
       pp->nav_hyperspace >= array_size(cur_system->jumps)) {
      player_rmFlag(PF_JUMP_ARRIVAL_PENDING);
      return;
   }
   // 1.-2.
   if (!player_isFlag(PF_DESTROYED))
      hooks_run("jumpout");
   gui_setNav();
   gui_setTarget();
   // 3.
   player_targetPlanetSet(-1, 1);
   player_targetAsteroidSet(-1, -1);
   // 4. The jump takes calendar time: jump_delay × 100,000 seconds (a period at
   // 100 %), whole seconds, in the calendar's units (a thousand to the second)
   // like the take-off's delay and the "Jump Time" the ship's panels show.
   vtime_inc((vtime_t)(int64_t)(pp->stats.jump_delay * 100000.) * 1000);
   // 5.-6. The new system.
   StarSystem* from = cur_system;
   StarSystem* dest = cur_system->jumps[pp->nav_hyperspace].target;
   // The old system's planet images are freed and nulled before the destination is loaded.
   for (int i = 0; i < array_size(from->planets); i++) {
      gl_freeTexture(from->planets[i]->space_image);
      from->planets[i]->space_image = nullptr;
   }
   space_init(dest->name.c_str());
   // player.p is read again after space_init instead of reusing the earlier pointer.
   pp = player.p;
   // The direction goes through a local double because space_calcJumpInPos writes it through a
   // pointer.
   double dir = pp->solid.dir;
   space_calcJumpInPos(cur_system, from, &pp->solid.pos, &pp->solid.vel, &dir);
   pp->solid.dir = dir;
   cam_setTargetPilot(pp->id, 0);
   for (int f : {PILOT_HYP_PREP, PILOT_HYP_BRAKE, PILOT_HYP_BEGIN, PILOT_HYPERSPACE, PILOT_HYPERSPACE_END})
      pilot_rmFlag(pp, f);
   pp->ptimer = 1.;
   // Fuel checked in player_jump is deducted here, once the ship has arrived.
   pp->fuel -= pp->fuel_consumption;
   // 7. The planned route moves on.
   map_jump();
   gui_setNav();
   // Read after map_jump, so the count is the jumps still left on the route.
   int left = array_size(map_path);
   // 8. Escorts and persistent pilots come along.
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* o = pilot_stack[i];
      if (o == pp || !(pilot_isFlag(o, PILOT_PERSIST) || pilot_isFlag(o, PILOT_PLAYER)))
         continue;
      double d = o->solid.dir;
      space_calcJumpInPos(cur_system, from, &o->solid.pos, &o->solid.vel, &d);
      o->solid.dir = d;
      ai_freetask(o->task);
      o->task = nullptr;
   }
   // 9.
   if (player_isFlag(PF_AUTONAV)) {
      // When no jump is targeted after the route moves on, the route is treated as finished and
      // autonav stops.
      if (pp->nav_hyperspace < 0) {
         player_message(_("#oAutonav arrived at the %s system."), _(cur_system->name.c_str()));
         player_autonavEnd();
      } else
         player_message(n_("#oAutonav continuing until destination (%d jump left).",
                           "#oAutonav continuing until destination (%d jumps left).", left),
                        left);
   }
   // 10.-11.
   if (!player_isFlag(PF_DESTROYED)) {
      hooks_run("jumpin");
      hooks_run("enter");
   }
   // Events and missions are triggered even for a destroyed player, unlike the hooks above.
   events_trigger(EVENT_TRIGGER_ENTER);
   missions_run(MIS_AVAIL_SPACE, -1, nullptr, nullptr);
   // 12.
   if (!sound_disabled)
      sound_playGroup(player_hyper_group, snd_hypJump, 1);
   // The flag is cleared last, after every step of the arrival has run.
   player_rmFlag(PF_JUMP_ARRIVAL_PENDING);
}

// Lands on the targeted planet if the target is valid and the player isn't already landed; the
// flag is cleared either way, so a pending landing is tried only once.
void player_checkLandPending(void) {
   if (!player_isFlag(PF_LAND_PENDING))
      return;
   Pilot* pp = player.p;
   if (pp != nullptr && cur_system != nullptr && pp->nav_planet >= 0 &&
       pp->nav_planet < array_size(cur_system->planets) && !landed)
      land(cur_system->planets[pp->nav_planet], 0);
   player_rmFlag(PF_LAND_PENDING);
}
