// Autonav: the state machine that flies the player's ship (run once per game
// step from player_think), its starts and stops, and time compression (run
// once per frame with the real frame time), which raises the game speed while
// autonav flies and drops it for arrivals, threats and damage.
#include "player_autonav.hpp"

#include <algorithm>
#include <cmath>

#include "array.hpp"
#include "comm.hpp"
#include "conf.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "map.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "player.hpp"
#include "player_request.hpp"
#include "player_target.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

// Current time compression factor. player_updateAutonav raises it towards player.tc_max or lowers
// it towards the base speed, and player_autonavSetup keeps it when autonav restarts while already
// flying.
double tc_mod = 1.;
// Set once the slow-down towards base speed has begun. While it is set, player_updateAutonav only
// lowers tc_mod. Only player_autonavSetup clears it.
int tc_rampdown = 0;
// Rate of decrease per second of real time. It is chosen so that compression falls back to the
// base speed in about three seconds.
double tc_down = 0.;
// player_autonavShouldResetSpeed compares each check against these values, so damage is measured
// between consecutive checks.
static double lasts = 0., lasta = 0.; // shield and armour fractions at the last threat check
static int hailed = 0;                // the planet was hailed for clearance this trip
static int informed = 0;              // the planet's answer was shown this trip

// Aim tolerance used by the approach, braking and follow steering before they thrust.
static const double DEG5 = 0.08726646259971647;

// Example: conf.dt_mod 1, pilot time_mod 1.2, ship time_mod 1 and player.speed 2 give 2.4 when
// speed is nonzero, or 1.2 when it is zero. Without a pilot or ship only conf.dt_mod is used.
double player_baseSpeed(int speed) {
   double b = conf.dt_mod;
   if (player.p != nullptr && player.p->ship != nullptr)
      b *= player.p->stats.time_mod * player.p->ship->time_mod;
   if (speed)
      b *= player.speed;
   return b;
}

// The compression ceiling shrinks for ships that are fast or accelerate hard. Example:
// compression_velocity 5000, thrust/(3·mass) 50 and speed 200 give 5000/250 = 20. A
// compression_mult of 5 caps that at 5. The result never drops below the speed without the
// player.speed factor.
double player_dt_max(void) {
   Pilot* pp = player.p;
   if (pp == nullptr || pp->ship == nullptr)
      return conf.dt_mod;
   double v = conf.compression_velocity / (pp->thrust / (3. * pp->solid.mass) + pp->speed);
   if (conf.compression_mult >= 1. && conf.compression_mult < v)
      v = conf.compression_mult;
   return std::max(v, conf.dt_mod * pp->stats.time_mod * pp->ship->time_mod);
}

// Shared start for every autonav mode. It returns 0 without a pilot, under manual control or when
// disabled. On success it resets the threat snapshots, ramp-down, hail state and timer, and the
// caller then sets player.autonav.
int player_autonavSetup(void) {
   Pilot* pp = player.p;
   // 1.
   if (pp == nullptr || pilot_isFlag(pp, PILOT_MANUAL_CONTROL) || pilot_isDisabled(pp))
      return 0;
   // 2.
   pilot_rmFlag(pp, PILOT_COOLDOWN_BRAKE);
   // A ship in cooldown is handed back through player_restoreControl before autonav takes over.
   if (pilot_isFlag(pp, PILOT_COOLDOWN))
      player_restoreControl(RC_AUTONAV, nullptr);
   // 3. A restart while flying keeps the compression reached.
   if (!player_isFlag(PF_AUTONAV)) {
      // Only a fresh start begins at base speed and recomputes the ceiling.
      tc_mod = player_baseSpeed(1);
      player.tc_max = player_dt_max();
   }
   // 4.
   player.autonav_name.clear();
   player_setFlag(PF_AUTONAV);
   // A zero maximum counts as fraction 0, which avoids a division by zero.
   lasts = (pp->shield_max > 0.) ? pp->shield / pp->shield_max : 0.;
   lasta = (pp->armour_max > 0.) ? pp->armour / pp->armour_max : 0.;
   tc_rampdown = 0;
   tc_down = 0.;
   hailed = 0;
   informed = 0;
   // The start speed is applied at once instead of waiting for the next frame update.
   dt_mod = tc_mod;
   if (!sound_disabled)
      sound_setSpeed(dt_mod);
   player.autonav_timer = 0.;
   return 1;
}

// The jump-point branch of a start.
static void player_autonavStartJump(void) {
   Pilot* pp = player.p;
   // These checks run before setup, so a refusal leaves a running autonav and its speed untouched.
   if (pp->fuel < pp->fuel_consumption) {
      player_messageRaw(_("#rNot enough fuel to jump for autonav."));
      return;
   }
   if (pilot_isFlag(pp, PILOT_NOJUMP)) {
      player_messageRaw(_("#rHyperspace drive is offline."));
      return;
   }
   if (!player_autonavSetup())
      return;
   player_messageRaw(_("#oAutonav: auto-hyperspace sequence engaged."));
   player.autonav = AN_TO_JUMP;
}

void player_autonavStart(void) {
   Pilot* pp = player.p;
   if (pp == nullptr || cur_system == nullptr || pilot_isFlag(pp, PILOT_MANUAL_CONTROL) || pilot_isDisabled(pp))
      return;
   // A target counts only when its index is valid for the current system's lists.
   int planet = pp->nav_planet >= 0 && pp->nav_planet < array_size(cur_system->planets);
   int jump = pp->nav_hyperspace >= 0 && pp->nav_hyperspace < array_size(cur_system->jumps);
   // The planet wins when there is no jump target or preemption is 0. Otherwise a valid jump
   // target starts the jump branch.
   if (planet && (!jump || preemption == 0)) {
      player_setFlag(PF_AUTONAV_NO_LAND); // only the approach
      player_autonavPnt(cur_system->planets[pp->nav_planet]->name.c_str());
   } else if (jump)
      player_autonavStartJump();
}

// Dialog callback. It makes later starts prefer the jump point, starts the jump branch only when a
// jump target is set, and destroys the window in every case.
void player_autonavStartWindow(unsigned int wid) {
   Pilot* pp = player.p;
   preemption = 1;
   if (pp != nullptr && !pilot_isFlag(pp, PILOT_MANUAL_CONTROL) && !pilot_isDisabled(pp) &&
       (pp->nav_hyperspace >= 0 || pp->nav_planet >= 0) && pp->nav_hyperspace >= 0)
      player_autonavStartJump();
   window_destroy(wid);
}

// Cancels a hyperspace preparation under way, with the autonav notice.
static void player_autonavCancelJump(void) {
   // Does nothing, and prints nothing, unless a hyperspace preparation is under way.
   if (player.p != nullptr && pilot_isFlag(player.p, PILOT_HYP_PREP)) {
      player_hyperspaceCancel();
      player_messageRaw(_("#oAutonav: auto-hyperspace sequence aborted."));
   }
}

void player_autonavPnt(const char* name) {
   // An unknown planet name or a failed setup leaves everything as it was. Setup runs before the
   // jump cancel, so a refused start keeps the preparation.
   Planet* p = planet_get(name);
   if (p == nullptr || !player_autonavSetup())
      return;
   player_autonavCancelJump();
   Pilot* pp = player.p;
   int targeted = pp->nav_planet >= 0 && cur_system != nullptr && pp->nav_planet < array_size(cur_system->planets);
   // If the targeted planet is already in comm range, the hail step in AN_TO_PLANET skips its
   // extra player_land call.
   informed = (targeted && player_inCommRange(cur_system->planets[pp->nav_planet])) ? 1 : 0;
   player.autonav = AN_TO_PLANET;
   player.autonav_name = _(p->name.c_str());
   player.autonav_colour = planet_getColourChar(p);
   player.autonav_pos = p->pos;
}

void player_autonavPos(double x, double y) {
   if (!player_autonavSetup())
      return;
   player_autonavCancelJump();
   player.autonav = AN_TO_POSITION;
   // Translated with a context, used as the label in autonav messages.
   player.autonav_name = p_("autonav_target", "position");
   player.autonav_colour = '0';
   vect_cset(&player.autonav_pos, x, y);
}

// Follow and board need a pilot the player detects (fuzzily is enough).
static Pilot* player_autonavDetected(unsigned int id) {
   // PLAYER_ID resolves to the player's own pilot. Any nonzero detection result, fuzzy included,
   // is accepted.
   Pilot* t = (id == PLAYER_ID) ? player.p : pilot_get(id);
   if (t == nullptr || player.p == nullptr)
      return nullptr;
   return (pilot_inRangePilot(player.p, t) != 0) ? t : nullptr;
}

// Unlike boarding below, following cancels a hyperspace preparation.
void player_autonavPil(unsigned int id) {
   Pilot* t = player_autonavDetected(id);
   if (t == nullptr || !player_autonavSetup())
      return;
   player_autonavCancelJump();
   player.autonav = AN_FOLLOW;
   player_message(_("#oAutonav: following %s."), t->name.c_str());
   player.autonav_name = t->name;
   player.autonav_colour = '0';
}

void player_autonavBoard(unsigned int id) {
   Pilot* t = player_autonavDetected(id);
   if (t == nullptr || !player_autonavSetup())
      return;
   player_message(_("#oAutonav: boarding %s."), t->name.c_str());
   player.autonav = AN_BOARD;
   player.autonav_name = t->name;
   player.autonav_colour = '0';
}

// Leaves PF_AUTONAV and tc_rampdown alone, so player_updateAutonav climbs again from base on the
// next frame unless a ramp-down runs. Under cinematics dt_mod is player.speed without the ship's
// time mods, and the sound always takes player.speed.
void player_autonavResetSpeed(void) {
   tc_mod = player_baseSpeed(1);
   dt_mod = player_isFlag(PF_CINEMATICS) ? player.speed : tc_mod;
   if (!sound_disabled)
      sound_setSpeed(player.speed);
}

// Normal end of autonav. Navigation targets are kept.
void player_autonavEnd(void) {
   player_rmFlag(PF_AUTONAV);
   player_autonavResetSpeed();
   player.autonav_name.clear();
   player_acc = 0.;
}

// Ignored without a pilot, during hyperspace, when autonav is not running, or under manual control
// unless forced.
void player_autonavAbort(const char* reason, int force) {
   Pilot* pp = player.p;
   if (pp == nullptr || pilot_isFlag(pp, PILOT_HYPERSPACE) || (pilot_isFlag(pp, PILOT_MANUAL_CONTROL) && !force) ||
       !player_isFlag(PF_AUTONAV))
      return;
   if (reason != nullptr)
      player_message(_("#rAutonav aborted: %s"), reason);
   else
      player_messageRaw(_("#rAutonav aborted"));
   player_rmFlag(PF_AUTONAV);
   player_acc = 0.;
   if (pilot_isFlag(pp, PILOT_HYP_PREP))
      player_hyperspaceCancel();
   player_autonavEnd();
}

// Maps an angle into (-π, π]. Example: 3π/2 becomes -π/2, and so does -π/2 after a detour through
// 3π/2.
static double wrap_pi(double a) {
   a = std::fmod(a, 2. * M_PI);
   if (a < 0.)
      a += 2. * M_PI;
   if (a > M_PI)
      a -= 2. * M_PI;
   return a;
}

// Steers towards dest; 1 when it is time to brake. out: the braking margin
// (brakedist) or the distance.
static int player_autonavApproach(const vec2* dest, double* out, int brakedist) {
   Pilot* pp = player.p;
   double a = std::atan2(dest->y - pp->solid.pos.y, dest->x - pp->solid.pos.x);
   double d = wrap_pi(wrap_pi(a) - wrap_pi(pp->solid.dir));
   // Full turn rate outside ±0.1 rad, proportional (10·d) inside it, so the heading settles.
   // Example: d = 0.05 turns at half of pp->turn.
   double turn = (d < -0.1) ? -1. : (d > 0.1) ? 1. : 10. * d;
   pp->solid.dir_vel = pp->turn * turn;
   pp->solid.dir_target = a;
   // Thrusts only while aimed within DEG5 of the destination. Otherwise the thrust is cut.
   if (std::fabs(d) < DEG5) {
      if (player_acc < 1.)
         player_accel(1.);
   } else if (player_acc > 0.)
      player_acc = 0.;
   double v = pp->solid.vel.mod;
   double vmax = pp->speed;
   double A = pp->thrust / pp->solid.mass;
   // t is the time to shed speed at full thrust, with speed capped at 1.5·vmax. u is the speed
   // capped at top speed.
   double t = std::min(v, 1.5 * vmax) / A;
   double u = std::min(v, vmax);
   double D = vect_dist(&pp->solid.pos, dest);
   // Distance left, minus the distance covered while turning and braking. Example: D 1000, A 100,
   // v 200 (t 2) and pp->turn equal to the constant give 1000 + 200 - (1 + 2)·200 = 600, so the
   // ship keeps flying.
   double margin = D + 0.5 * A * t * t - (3.455751918948773 / pp->turn + t) * u;
   *out = brakedist ? margin : D;
   if (margin < 0.) {
      player_acc = 0.;
      return 1;
   }
   return 0;
}

// Plain pilot_brake, except in AN_JUMP_BRAKE with a jump target. There it predicts the stopping
// point and, when that lies outside the jump radius, bends the motion into it. It returns 1 when
// done.
static int player_autonavBrake(void) {
   Pilot* pp = player.p;
   const JumpPoint* jp = nullptr;
   if (player.autonav == AN_JUMP_BRAKE && pp->nav_hyperspace >= 0)
      jp = &cur_system->jumps[pp->nav_hyperspace];
   if (jp == nullptr) {
      int ret = pilot_brake(pp);
      // player_acc mirrors the thrust pilot_brake applied, as a fraction of full thrust.
      player_acc = (pp->thrust != 0.) ? pp->solid.thrust / pp->thrust : 0.;
      return ret;
   }
   // Where would the ship stop?
   double v = pp->solid.vel.mod;
   vec2 stop = pp->solid.pos;
   // Below speed 5 the ship is taken to stop where it is.
   if (v > 5.) {
      double A = pp->thrust / pp->solid.mass;
      double u = std::min(v, pp->speed);
      // T1 is the time to turn against the motion. The stop distance is the travel during that
      // turn plus half of t·u for the deceleration.
      double T1 = std::fabs(angle_diff(pp->solid.dir, pp->solid.vel.angle + M_PI)) / pp->turn;
      double t = u / A;
      double dist = (0.5 * t + T1) * u;
      // With reverse thrust the ship may brake facing forward, with 2.5 times the braking time.
      // That distance is used when it finishes sooner overall.
      if (pp->stats.misc_reverse_thrust) {
         double T2 = std::fabs(angle_diff(pp->solid.dir, pp->solid.vel.angle)) / pp->turn;
         double t2 = 2.5 * u / A;
         if (T1 + t > T2 + t2)
            dist = (0.5 * t2 + T2) * u;
      }
      vect_cset(&stop, pp->solid.pos.x + dist * std::cos(pp->solid.vel.angle),
                pp->solid.pos.y + dist * std::sin(pp->solid.vel.angle));
   }
   // The predicted stop is inside the jump radius, so ordinary braking is enough.
   if (vect_dist(&stop, &jp->pos) <= jp->radius) {
      int ret = pilot_brake(pp);
      player_acc = (pp->thrust != 0.) ? pp->solid.thrust / pp->thrust : 0.;
      return ret;
   }
   // Steer so that the motion carries the ship into the jump radius.
   double g = std::atan2(jp->pos.y - pp->solid.pos.y, jp->pos.x - pp->solid.pos.x);
   double e = wrap_pi(g - pp->solid.vel.angle);
   double thrust;
   // The motion already points at the jump within DEG5. The ship coasts and reports done so the
   // caller tries the jump.
   if (std::fabs(e) < DEG5) {
      pp->solid.thrust = 0.;
      player_acc = 0.;
      return 1;
   } else if (std::fabs(e) > 2.0943951023931953) {
      pilot_face(pp, g);
      thrust = 1.;
   } else {
      // Otherwise the ship aims past the goal by up to the fixed angle, to bend its velocity. It
      // thrusts only when facing within that same angle.
      double want = g + std::clamp(e, -0.7853981633974483, 0.7853981633974483);
      double left = pilot_face(pp, want);
      thrust = (std::fabs(left) < 0.7853981633974483) ? 1. : 0.;
   }
   player_acc = thrust;
   pp->solid.thrust = thrust * pp->thrust;
   return 0;
}

static void player_autonavStartRampdown(void) {
   double base = player_baseSpeed(1);
   tc_rampdown = 1;
   // Example: tc_mod 10 and base 1 give a fall of 3 per second.
   tc_down = (tc_mod - base) / 3.;
}

static double player_autonavRampdown(double D) {
   Pilot* pp = player.p;
   double base = player_baseSpeed(1);
   double vel = std::min(pp->solid.vel.mod, 1.5 * pp->speed);
   // Time to cover D at the capped speed, shortened as the base speed grows. Example: D 6000,
   // speed 200 and base 1 give 27.75. With tc_mod 10 the threshold is 16.5, so no ramp-down yet.
   // Callers ignore the return value.
   double t = D / vel * (1. - 0.075 * base);
   if (1.5 * (tc_mod - base) + 3. > t)
      player_autonavStartRampdown();
   return t;
}

static int player_routeLeft(void) {
   // Jump ramp-downs start only when this is at most 1.
   return array_size(map_path);
}

// Jumps once in reach with a working drive and fuel.
static void player_autonavTryJump(void) {
   Pilot* pp = player.p;
   if (pp->nav_hyperspace < 0)
      return;
   const JumpPoint* jp = &cur_system->jumps[pp->nav_hyperspace];
   // The reach is the jump radius scaled by jump_distance. Out of reach, without a drive or
   // without fuel, nothing happens.
   if (vect_dist(&pp->solid.pos, &jp->pos) <= jp->radius * pp->stats.jump_distance &&
       !pilot_isFlag(pp, PILOT_NOJUMP) && pp->fuel >= pp->fuel_consumption)
      player_jump(0);
}

static Pilot* player_autonavTarget(void) {
   Pilot* t = pilot_get(player.p->target);
   // Falls back to the player's own pilot, which callers treat as "no target".
   return (t != nullptr) ? t : player.p;
}

// Follow steering: towards a point h behind the target, matching its motion.
static void player_autonavFollow(Pilot* t, double h) {
   Pilot* pp = player.p;
   double A = pp->thrust / pp->solid.mass;
   // T is the time to reach top speed plus a half turn. The velocity gain g is 5 below the
   // threshold and grows linearly above it. Both formulas give about 5 at the threshold. Example:
   // T 2 gives g 10.86.
   double T = pp->speed / A + M_PI / pp->turn;
   double g = (T < 1.459409594095941) ? 5. : 10.84 * T - 10.82;
   vec2 aim = t->solid.pos;
   // A moving target is approached at a point h behind it along its motion. A still target is
   // approached at its centre.
   if (h > 0. && t->solid.vel.mod > 0.) {
      aim.x -= h * std::cos(t->solid.vel.angle);
      aim.y -= h * std::sin(t->solid.vel.angle);
   }
   double sx = 10. * (aim.x - pp->solid.pos.x) + g * (t->solid.vel.x - pp->solid.vel.x);
   double sy = 10. * (aim.y - pp->solid.pos.y) + g * (t->solid.vel.y - pp->solid.vel.y);
   double left = pilot_face(pp, std::atan2(sy, sx));
   // Thrust needs the heading within DEG5 and a steering vector longer than 300.
   if (std::fabs(left) < DEG5 && sx * sx + sy * sy > 90000.)
      player_accel(1.);
   else
      player_accel(0.);
}

// One game step of the state machine chosen by player.autonav.
void player_autonav(void) {
   Pilot* pp = player.p;
   if (pp == nullptr || cur_system == nullptr)
      return;
   double base = player_baseSpeed(1);
   switch (player.autonav) {
   case AN_TO_JUMP: {
      if (pp->nav_hyperspace < 0)
         return;
      const JumpPoint* jp = &cur_system->jumps[pp->nav_hyperspace];
      double D;
      if (player_autonavApproach(&jp->pos, &D, 0))
         player.autonav = AN_JUMP_BRAKE;
      else if (!tc_rampdown && player_routeLeft() <= 1) {
         double vel = std::min(pp->solid.vel.mod, 1.5 * pp->speed);
         double t = D / vel * (1.2 - 0.1 * base);
         if (1.5 * (tc_mod - base) + 3. > t)
            player_autonavStartRampdown();
      }
      break;
   }
   case AN_JUMP_BRAKE: {
      if (pp->nav_hyperspace < 0)
         return;
      const JumpPoint* jp = &cur_system->jumps[pp->nav_hyperspace];
      double dist = vect_dist(&pp->solid.pos, &jp->pos);
      double to = std::atan2(jp->pos.y - pp->solid.pos.y, jp->pos.x - pp->solid.pos.x);
      // With instant jump, motion aimed inside the jump point's angular size needs no braking. The
      // ship faces the target system's map direction and jumps once in reach.
      if (pp->stats.misc_instant_jump && pp->solid.vel.mod > 0. &&
          std::atan(jp->radius / dist) > std::fabs(angle_diff(pp->solid.vel.angle, to))) {
         double dir = (jp->target != nullptr)
                         ? std::atan2(jp->target->pos.y - cur_system->pos.y, jp->target->pos.x - cur_system->pos.x)
                         : 0.;
         double left = pilot_face(pp, dir);
         // Rotation stops within a tenth of DEG5 of the exit heading.
         if (std::fabs(left) < 0.008726646259971648)
            pp->solid.dir_vel = 0.;
         if (dist <= jp->radius * pp->stats.jump_distance && !pilot_isFlag(pp, PILOT_NOJUMP) &&
             pp->fuel >= pp->fuel_consumption) {
            player_jump(0);
            // Back to the approach state, so the next system starts over. The result of
            // player_jump is not checked.
            player.autonav = AN_TO_JUMP;
         }
      } else if (player_autonavBrake()) {
         // After braking, a jump is tried. If it cannot happen, the approach state takes over
         // again.
         player_autonavTryJump();
         player.autonav = AN_TO_JUMP;
      }
      if (!tc_rampdown && player_routeLeft() <= 1)
         player_autonavStartRampdown();
      break;
   }
   case AN_TO_POSITION: {
      double m;
      // Arrival is the moment braking would have to start. The ship is not braked here;
      // player_autonavEnd only cuts thrust.
      if (player_autonavApproach(&player.autonav_pos, &m, 1)) {
         player_messageRaw(_("#oAutonav: arrived at position."));
         player_autonavEnd();
      } else if (!tc_rampdown)
         player_autonavRampdown(m);
      break;
   }
   case AN_TO_PLANET: {
      // 1. Landing clearance on the way in.
      if (!hailed && !player_isFlag(PF_AUTONAV_NO_LAND) && !player_isFlag(PF_LAND_CLEARED) && pp->nav_planet >= 0 &&
          pp->nav_planet < array_size(cur_system->planets)) {
         Planet* p = cur_system->planets[pp->nav_planet];
         if (p->can_land || p->bribed || p->land_override > 0) {
            // A result of 0 ends this step before any steering.
            if (player_land(0, 0) == 0)
               return;
         } else if (!pilot_isFlag(pp, PILOT_MANUAL_CONTROL) && player_inCommRange(p)) {
            // A planet that cannot be landed on, once in comm range, gets the comm window opened.
            // A faction of 0 or less aborts autonav.
            comm_openPlanet(p, 1);
            if (p->faction <= 0) {
               player_autonavAbort(nullptr, 0);
               return;
            }
            if (!informed) {
               player_land(0, 0);
               informed = 1;
            }
            player_messageRaw(_("#oAutonav: hailing planet; please negotiate land clearance."));
            hailed = 1;
         }
      }
      // 2.-3.
      double m;
      // Before the braking point only the ramp-down is checked. At it, an approach-only trip ends,
      // and otherwise braking for the landing begins.
      if (!player_autonavApproach(&player.autonav_pos, &m, 1)) {
         if (!tc_rampdown)
            player_autonavRampdown(m);
      } else if (player_isFlag(PF_AUTONAV_NO_LAND)) {
         player_rmFlag(PF_AUTONAV_NO_LAND);
         player_message(_("#oAutonav: arrived at #%c%s#0."), player.autonav_colour, player.autonav_name.c_str());
         player_autonavEnd();
      } else
         player.autonav = AN_PLANET_BRAKE;
      break;
   }
   case AN_PLANET_BRAKE: {
      if (player_autonavBrake()) {
         // 0 ends the step, 1 returns to the approach, and any other result aborts.
         int ret = player_land(0, 0);
         if (ret == 0)
            return;
         if (ret == 1)
            player.autonav = AN_TO_PLANET;
         else
            player_autonavAbort(nullptr, 0);
      }
      // The ramp-down starts in this state whatever the braking result.
      if (!tc_rampdown)
         player_autonavStartRampdown();
      break;
   }
   case AN_FOLLOW: {
      Pilot* t = player_autonavTarget();
      if (t == pp) {
         player_autonavAbort(nullptr, 0);
         return;
      }
      if (pilot_inRangePilot(pp, t) == 0) {
         player_autonavAbort(_("Follow target has been lost"), 0);
         return;
      }
      // Disabled, boardable or motionless targets are followed to their centre, the others 100
      // units behind.
      int still = pilot_isDisabled(t) || pilot_isFlag(t, PILOT_BOARDABLE) || (t->solid.vel.x == 0. && t->solid.vel.y == 0.);
      player_autonavFollow(t, still ? 0. : 100.);
      // Only targets that stay put get the slow-down for arrival.
      if ((pilot_isDisabled(t) || pilot_isFlag(t, PILOT_BOARDABLE)) && !tc_rampdown)
         player_autonavRampdown(vect_dist(&pp->solid.pos, &t->solid.pos));
      break;
   }
   case AN_BOARD: {
      Pilot* t = player_autonavTarget();
      if (t == pp) {
         player_autonavAbort(nullptr, 0);
         return;
      }
      if (pilot_isFlag(t, PILOT_NOBOARD)) {
         player_autonavAbort(_("Target ship cannot be boarded."), 0);
         return;
      }
      if (!pilot_isDisabled(t) && !pilot_isFlag(t, PILOT_BOARDABLE)) {
         player_autonavAbort(_("Target ship cannot currently be boarded."), 0);
         return;
      }
      player_autonavFollow(t, 0.);
      double d = vect_dist(&pp->solid.pos, &t->solid.pos);
      // Boarding reach is 0.8 of the sprite cell width. A ship without graphics gives 0.
      double reach = (t->ship != nullptr && t->ship->gfx_space != nullptr) ? 0.8 * t->ship->gfx_space->cell_w : 0.;
      double dvx = pp->solid.vel.x - t->solid.vel.x, dvy = pp->solid.vel.y - t->solid.vel.y;
      if (!tc_rampdown)
         player_autonavRampdown(d);
      // Boarding also needs a relative speed of at most 25.
      if (d > reach || dvx * dvx + dvy * dvy > 625.)
         break;
      // 0 ends autonav, 1 keeps trying on later steps, and any other result aborts.
      int ret = player_board();
      if (ret == 0)
         player_autonavEnd();
      else if (ret != 1)
         player_autonavAbort(nullptr, 0);
      break;
   }
   default:
      break;
   }
}

// A pilot whose weapons reach the player or that the player's weapons reach.
static int player_autonavThreat(const Pilot* pp, const Pilot* t) {
   // With the passive option set, non-hostile pilots never count.
   if (conf.autonav_ignore_passive && !pilot_isFlag(t, PILOT_HOSTILE))
      return 0;
   // Only full detection (1) counts here, not fuzzy detection.
   if (!player_targetHostileCandidate(t) || pilot_isDisabled(t) || pilot_inRangePilot(pp, t) != 1)
      return 0;
   double d = vect_dist(&pp->solid.pos, &t->solid.pos);
   // Their weapons count only if they are hostile and detect the player. The player's own reach
   // always counts.
   int they_see = pilot_inRangePilot(t, pp) != 0 && pilot_isFlag(t, PILOT_HOSTILE);
   for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
      // A weapon set's reach is the sum of its two range entries. Infinite or non-positive sums
      // are ignored.
      double theirs = t->weapon_sets[i].range[0] + t->weapon_sets[i].range[1];
      if (they_see && std::isfinite(theirs) && theirs > 0. && theirs >= d)
         return 1;
      double ours = pp->weapon_sets[i].range[0] + pp->weapon_sets[i].range[1];
      if (std::isfinite(ours) && ours > 0. && ours >= d)
         return 1;
   }
   return 0;
}

// Drops compression back to base for cinematics, nearby threats with damage, or a pending timer.
void player_autonavShouldResetSpeed(void) {
   Pilot* pp = player.p;
   if (pp == nullptr || !player_isFlag(PF_AUTONAV))
      return;
   if (player_isFlag(PF_CINEMATICS)) {
      player_autonavResetSpeed();
      return;
   }
   double s = (pp->shield_max > 0.) ? pp->shield / pp->shield_max : 0.;
   double a = (pp->armour_max > 0.) ? pp->armour / pp->armour_max : 0.;
   int threat = 0;
   for (int i = 0; i < array_size(pilot_stack) && !threat; i++)
      if (pilot_stack[i] != pp && player_autonavThreat(pp, pilot_stack[i]))
         threat = 1;
   // With the abort setting above 0.995, any threat resets the speed. A pending timer is never
   // lowered.
   if (threat && conf.autonav_abort > 0.995) {
      player.autonav_timer = std::max(player.autonav_timer, 0.);
      player_autonavResetSpeed();
   } else if (threat && ((s < lasts && s < conf.autonav_abort) || a < lasta)) {
      player.autonav_timer = std::max(player.autonav_timer, 2.);
      player_autonavResetSpeed();
   } else if (player.autonav_timer > 0.)
      player_autonavResetSpeed();
   // Stored on every call, so each drop is measured from the previous check.
   lasts = s;
   lasta = a;
}

// Runs once per frame with the real frame time, so ramp rates are per real second.
void player_updateAutonav(double dt) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   double base = player_baseSpeed(1);
   if (pilot_isDisabled(pp)) {
      // A wreck waits for its crew at a faster clock.
      if (pp->dtimer_accum < 1.) {
         tc_mod = dt_mod = base;
      } else {
         double R = pp->dtimer - pp->dtimer_accum;
         if (R < base + 11.)
            tc_mod = std::max(base, tc_mod - 5. * dt);
         else
            tc_mod = std::min(tc_mod + 5. * dt, 10.);
         dt_mod = tc_mod;
      }
      if (!sound_disabled)
         sound_setSpeed(dt_mod);
      return;
   }
   if (!player_isFlag(PF_AUTONAV))
      return;
   if (tc_rampdown) {
      // Exact comparison is enough, because std::max and the clamp below land exactly on base and
      // tc_max.
      if (tc_mod == base)
         return;
      tc_mod = std::max(base, tc_mod - dt * tc_down);
   } else {
      if (tc_mod == player.tc_max)
         return;
      // Climbs a fifth of the span per second, so it reaches the ceiling in about five seconds.
      // Example: base 1 and tc_max 11 climb by 2 per second.
      tc_mod += 0.2 * dt * (player.tc_max - base);
      if (tc_mod > player.tc_max)
         tc_mod = player.tc_max;
   }
   dt_mod = tc_mod;
   if (!sound_disabled)
      sound_setSpeed(dt_mod);
}
