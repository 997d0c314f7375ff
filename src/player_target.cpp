// The player's targets. Every change tells the GUI script ("update_target" or
// "update_nav") and restarts the target blink; most play an interface sound.
#include "player_target.hpp"

#include <cstring>
#include <string>

#include "array.hpp"
#include "asteroid.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "log.hpp"
#include "map.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "sound.hpp"
#include "space.hpp"

// A pilot can be targeted when it is not being deleted, dead, invisible or hidden, and
// pilot_inRangePilot reports any nonzero range for it; player_targetHostile further demands a
// range of exactly 1.
int player_targetCandidate(const Pilot* p) {
   if (pilot_isFlag(p, PILOT_DELETE) || pilot_isFlag(p, PILOT_DEAD) || pilot_isFlag(p, PILOT_INVISIBLE) ||
       pilot_isFlag(p, PILOT_HIDE))
      return 0;
   return pilot_inRangePilot(player.p, p) != 0;
}

// The friendly flag always excludes. A pilot of the player's faction or a friendly faction counts
// only when flagged hostile and not bribed; any other pilot counts when not bribed and either
// flagged hostile or of an enemy faction. For example, a neutral-faction pilot with PILOT_HOSTILE
// qualifies, and a bribed enemy does not.
int player_targetHostileCandidate(const Pilot* p) {
   if (!player_targetCandidate(p) || pilot_isFlag(p, PILOT_FRIENDLY))
      return 0;
   int bribed = pilot_isFlag(p, PILOT_BRIBED);
   if (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction))
      return pilot_isFlag(p, PILOT_HOSTILE) && !bribed;
   return !bribed && (pilot_isFlag(p, PILOT_HOSTILE) || faction_isPlayerEnemy(p->faction));
}

static void player_targetSound(int snd) {
   if (!sound_disabled)
      sound_playGroup(player_gui_group, snd, 1);
}

void player_targetSet(unsigned int id) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   // Only a real change touches the target and the nav anchor and asteroid; clearing to PLAYER_ID
   // changes them but neither blinks nor sounds.
   if (pp->target != id) {
      pilot_setTarget(pp, id); // also resets the seekers' lock-on
      // A pilot target and an asteroid target exclude each other: player_targetAsteroidSet sets
      // the target to the player's own id.
      pp->nav_anchor = -1;
      pp->nav_asteroid = -1;
      if (id != PLAYER_ID) {
         gui_forceBlink();
         player_targetSound(snd_target);
      }
   }
   // The GUI is refreshed even when the same target was chosen again.
   gui_setTarget();
   // A new target, or the same one chosen again, takes the controls back from a follow.
   if (player_isFlag(PF_AUTONAV) && player.autonav == AN_FOLLOW)
      player_autonavAbort(nullptr, 0);
}

// Nearest candidate by squared distance; ties keep the lower id. skip_live_own
// leaves out disabled pilots and the player's own faction (the second pass).
static unsigned int player_nearest(int second_pass, double* d2out) {
   // PLAYER_ID means none found; with no candidate, *d2out receives 0.
   unsigned int best = PLAYER_ID;
   double bd = 0.;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* t = pilot_stack[i];
      if (t == player.p || !player_targetCandidate(t))
         continue;
      // The second pass drops disabled pilots and the player's own faction.
      if (second_pass && (pilot_isDisabled(t) || t->faction == FACTION_PLAYER))
         continue;
      double d = vect_dist2(&t->solid.pos, &player.p->solid.pos);
      // Strict < keeps the earlier pilot of an equal distance.
      if (best == PLAYER_ID || d < bd) {
         best = t->id;
         bd = d;
      }
   }
   if (d2out != nullptr)
      *d2out = bd;
   return best;
}

void player_targetNearest(void) {
   if (player.p == nullptr)
      return;
   double d2;
   unsigned int id = player_nearest(0, &d2);
   // A wreck far off is rarely what the player wants: prefer a live ship.
   if (id != PLAYER_ID && d2 > 250000. && pilot_isDisabled(pilot_get(id))) {
      unsigned int live = player_nearest(1, nullptr);
      if (live != PLAYER_ID)
         id = live;
   }
   player_targetSet(id);
}

// Only hostile candidates that are not disabled and have range exactly 1 count; with none, the
// target is cleared through player_targetSet.
void player_targetHostile(void) {
   if (player.p == nullptr)
      return;
   unsigned int best = PLAYER_ID;
   double bd = 0.;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* t = pilot_stack[i];
      if (t == player.p || !player_targetHostileCandidate(t) || pilot_isDisabled(t) ||
          pilot_inRangePilot(player.p, t) != 1)
         continue;
      double d = vect_dist2(&t->solid.pos, &player.p->solid.pos);
      if (best == PLAYER_ID || d < bd) {
         best = t->id;
         bd = d;
      }
   }
   player_targetSet(best);
}

// Index of an id in the id-ordered stack, -1 when absent.
static int player_stackIndex(unsigned int id) {
   // Binary search relies on pilot_stack being sorted by ascending id. An empty stack gives hi =
   // -1, so the loop is skipped.
   int lo = 0, hi = array_size(pilot_stack) - 1;
   while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (pilot_stack[mid]->id == id)
         return mid;
      if (pilot_stack[mid]->id < id)
         lo = mid + 1;
      else
         hi = mid - 1;
   }
   return -1;
}

static void player_targetWalk(int mode, int step) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   // With no target, or the player's own id left by an asteroid target, cycling starts from the
   // nearest pick instead of walking the stack.
   if (pp->target == PLAYER_ID || pp->target == pp->id) {
      if (mode)
         player_targetHostile();
      else
         player_targetNearest();
      return;
   }
   int cur = player_stackIndex(pp->target);
   int n = array_size(pilot_stack);
   // A target that has left the stack, or a stack holding only the player, clears the target.
   if (cur < 0 || n <= 1) {
      player_targetSet(PLAYER_ID);
      return;
   }
   // Escorts are left out unless disabled (they may need help).
   auto acceptable = [mode](const Pilot* t) {
      return mode ? (player_targetHostileCandidate(t) && t->faction != FACTION_PLAYER)
                  : (player_targetCandidate(t) && (t->faction != FACTION_PLAYER || pilot_isDisabled(t)));
   };
   // Adding n keeps the index nonnegative when stepping back: with n = 5, cur = 0 and step = -1
   // the walk goes 4, 3, 2, 1 and stops on reaching cur, so each other pilot is tried once.
   for (int i = (cur + step + n) % n; i != cur; i = (i + step + n) % n) {
      Pilot* t = pilot_stack[i];
      if (t != pp && acceptable(t)) {
         player_targetSet(t->id);
         return;
      }
   }
   // Nobody else: a target that is still acceptable stays.
   player_targetSet(acceptable(pilot_stack[cur]) ? pilot_stack[cur]->id : PLAYER_ID);
}

void player_targetNext(int mode) {
   player_targetWalk(mode, 1);
}
void player_targetPrev(int mode) {
   player_targetWalk(mode, -1);
}

// Steps through the player's escorts in list order. When the current target is not an escort, prev
// picks the last escort and otherwise the first; with no escorts the target is cleared.
void player_targetEscort(int prev) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   int n = array_size(pp->escorts);
   unsigned int id = PLAYER_ID;
   if (n > 0) {
      int cur = -1;
      for (int i = 0; i < n; i++)
         if (pp->escorts[i].id == pp->target)
            cur = i;
      if (cur >= 0) {
         // Between the last and the first escort lies "no target".
         int next = cur + (prev ? -1 : 1);
         id = (next < 0 || next >= n) ? PLAYER_ID : pp->escorts[next].id;
      } else
         id = pp->escorts[prev ? n - 1 : 0].id;
   }
   // pilot_setTarget is called directly, so unlike player_targetSet this neither clears the nav
   // anchor and asteroid nor ends a follow autonav.
   pilot_setTarget(pp, id);
   if (id != PLAYER_ID) {
      gui_forceBlink();
      player_targetSound(snd_target);
   }
   gui_setTarget();
}

// The star map view back on the current system.
static void player_mapReset(void) {
   map_selectCur();
}

void player_targetClear(void) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   gui_forceBlink();
   // Each call clears one layer: first a pilot or asteroid target, then the planet, then the jump.
   // The jump stays set while a jump is being prepared.
   if (pp->target != PLAYER_ID || pp->nav_asteroid >= 0) {
      player_targetSet(PLAYER_ID);
      player_targetAsteroidSet(-1, -1);
   } else if (pp->nav_planet >= 0)
      player_targetPlanetSet(-1, 0);
   else if (!pilot_isFlag(pp, PILOT_HYP_PREP)) {
      pp->nav_hyperspace = -1;
      preemption = 0;
      player_mapReset();
   }
   gui_setNav();
}

void player_targetPlanetSet(int id, int silent) {
   // Only the upper bound is checked, and only when a system is loaded; any negative id means no
   // planet.
   if (cur_system != nullptr && id >= array_size(cur_system->planets)) {
      WARN(_("Trying to set player's planet target to invalid ID '%d'"), id);
      return;
   }
   Pilot* pp = player.p;
   if (pp == nullptr || pilot_isFlag(pp, PILOT_LANDING))
      return;
   int old = pp->nav_planet;
   pp->nav_planet = id;
   // preemption is 1 only when the planet target is cleared; player_targetHyperspaceSet sets it to
   // 1 when a jump is chosen.
   preemption = (id < 0) ? 1 : 0;
   if (old != id) {
      // A new planet target needs landing clearance again.
      player_rmFlag(PF_LAND_CLEARED);
      // Retargeting during auto-landing keeps the flight but stops the landing; the flag check
      // makes the message appear once.
      if (player_isFlag(PF_AUTONAV) && (player.autonav == AN_TO_PLANET || player.autonav == AN_PLANET_BRAKE) &&
          !player_isFlag(PF_AUTONAV_NO_LAND)) {
         player_setFlag(PF_AUTONAV_NO_LAND);
         player_message("%s", _("#oAutonav: auto-landing sequence aborted."));
      }
      // Clearing the target, or a silent call, makes no sound.
      if (!silent && id >= 0)
         player_targetSound(snd_nav);
   }
   gui_forceBlink();
   gui_setNav();
}

// Picks the next known planet after the current one, wrapping to the first. For example, with
// known planets 0 and 3 of four and planet 2 targeted, it picks 3 and then 0. It clears the target
// when none is known.
void player_targetPlanet(int silent) {
   Pilot* pp = player.p;
   if (pp == nullptr || cur_system == nullptr || pilot_isFlag(pp, PILOT_MANUAL_CONTROL))
      return;
   int n = array_size(cur_system->planets);
   int id = -1;
   for (int i = pp->nav_planet + 1; i < n; i++)
      if (planet_isKnown(cur_system->planets[i])) {
         id = i;
         break;
      }
   if (id < 0)
      for (int i = 0; i < n; i++)
         if (planet_isKnown(cur_system->planets[i])) {
            id = i;
            break;
         }
   player_targetPlanetSet(id, silent);
}

void player_hyperspaceCancel(void) {
   Pilot* pp = player.p;
   if (pp == nullptr)
      return;
   // The power-down sound plays only when the jump had begun; all three preparation flags are
   // cleared regardless.
   if (pilot_isFlag(pp, PILOT_HYP_BEGIN)) {
      player_soundStop();
      if (!sound_disabled)
         sound_playGroup(player_hyper_group, snd_hypPowDown, 1);
   }
   pilot_rmFlag(pp, PILOT_HYP_PREP);
   pilot_rmFlag(pp, PILOT_HYP_BRAKE);
   pilot_rmFlag(pp, PILOT_HYP_BEGIN);
}

void player_targetHyperspaceSet(int id) {
   if (cur_system != nullptr && id >= array_size(cur_system->jumps)) {
      WARN(_("Trying to set player's hyperspace target to invalid ID '%d'"), id);
      return;
   }
   Pilot* pp = player.p;
   if (pp == nullptr || pilot_isFlag(pp, PILOT_HYPERSPACE))
      return;
   int old = pp->nav_hyperspace;
   // Choosing a different jump while preparing one aborts that preparation.
   if (pilot_isFlag(pp, PILOT_HYP_PREP) && old != id)
      player_hyperspaceCancel();
   pp->nav_hyperspace = id;
   preemption = (id >= 0) ? 1 : 0;
   if (old != id && id >= 0)
      player_targetSound(snd_nav);
   gui_setNav();
}

void player_targetHyperspace(void) {
   Pilot* pp = player.p;
   if (pp == nullptr || cur_system == nullptr || pilot_isFlag(pp, PILOT_MANUAL_CONTROL))
      return;
   player_mapReset();
   int n = array_size(cur_system->jumps);
   // A jump is offered only when known and not exit-only; the map selection follows the chosen
   // jump or is cleared.
   auto usable = [](const JumpPoint* j) { return jp_isFlag(j, JP_KNOWN) && !jp_isFlag(j, JP_EXITONLY); };
   int id = -1;
   for (int i = pp->nav_hyperspace + 1; i < n; i++)
      if (usable(&cur_system->jumps[i])) {
         id = i;
         break;
      }
   if (id < 0)
      for (int i = 0; i < n; i++)
         if (usable(&cur_system->jumps[i])) {
            id = i;
            break;
         }
   player_targetHyperspaceSet(id);
   map_select(id >= 0 ? cur_system->jumps[id].target : nullptr, 0);
}

void player_targetAsteroidSet(int field, int asteroid) {
   Pilot* pp = player.p;
   if (pp == nullptr || pilot_isFlag(pp, PILOT_LANDING))
      return;
   int old = pp->nav_asteroid;
   pp->nav_asteroid = asteroid;
   // Sound and message come only for a newly chosen asteroid whose field and index are in range;
   // nav_asteroid is stored either way.
   if (asteroid >= 0 && asteroid != old && cur_system != nullptr && field >= 0 &&
       field < array_size(cur_system->asteroid_fields) && asteroid < cur_system->asteroid_fields[field].count) {
      player_targetSound(snd_nav);
      if (pp->stats.misc_asteroid_scan) {
         const Asteroid* a = &cur_system->asteroid_fields[field].asteroids[asteroid];
         const AsteroidType* at = &asteroid_types[a->type];
         int nm = array_size(at->materials);
         if (nm == 0)
            player_messageRaw(_("Asteroid targeted; composition: empty"));
         else {
            std::string msg = _("Asteroid targeted; composition:");
            for (int i = 0; i < nm; i++) {
               int q = at->quantities[i];
               char buf[512];
               snprintf(buf, sizeof(buf), n_("\n%s (%d part)", "\n%s (%d parts)", q), _(at->materials[i]->name.c_str()),
                        q);
               msg += buf;
            }
            // The composition text is capped at 4095 bytes.
            if (msg.size() > 4095)
               msg.resize(4095);
            player_messageRaw(msg.c_str());
         }
      } else
         player_messageRaw(_("Asteroid targeted"));
   }
   // The field becomes the anchor even when the asteroid is -1, so a call of (-1, -1) clears both.
   pp->nav_anchor = field;
   pp->target = pp->id; // an asteroid replaces the pilot target, quietly
}

// A planet is suitable whenever its faction is not the player's enemy.
int player_filterSuitablePlanet(const Planet* p) {
   return !faction_isPlayerEnemy(p->faction);
}
