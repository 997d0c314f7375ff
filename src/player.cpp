// The player: the record of the human side of a game, new game and cleanup,
// the interface sounds and screenshots, flight control, and the bookkeeping of
// owned ships and outfits.
#include "player.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <physfs.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "camera.hpp"
#include "claim.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "equipment.hpp"
#include "event.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "input.hpp"
#include "land.hpp"
#include "load.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "mission.hpp"
#include "music.hpp"
#include "physics.hpp"
#include "opengl_render.hpp"
#include "news.hpp"
#include "save.hpp"
#include "shiplog.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pause.hpp"
#include "physfsrwops.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player_autonav.hpp"
#include "player_save.hpp"
#include "render.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "slots.hpp"
#include "vxml.hpp"
#include "space.hpp"
#include "start.hpp"
#include "toolkit.hpp"
#include "unidiff.hpp"
#include "velk.hpp"
#include "vlua_var.hpp"
#include "vtime.hpp"
#include "buildinfo.hpp"

Player player;
double player_timer = 0.;
double player_acc = 0., player_left = 0., player_right = 0.;
int preemption = 0;
int player_hailCounter = 0;
double player_hailTimer = 0.;
std::string player_message_noland;
int64_t player_creds = 0, player_payback = 0;

int player_engine_group = 0, player_gui_group = 0, player_hyper_group = 0;
int player_soundReserved = 0;
int player_lastEngineSound = -1;
int snd_target = -1, snd_jump = -1, snd_nav = -1, snd_hail = -1, snd_hypPowUp = -1, snd_hypEng = -1,
    snd_hypPowDown = -1, snd_hypPowUpJump = -1, snd_hypJump = -1;
int screenshot_cur = 0;

PlayerShip* player_stack = nullptr;
PlayerOutfit* player_outfits = nullptr;
char** player_licenses = nullptr;
char** gui_list = nullptr;

static const char GUI_PATH[] = "gui";

// Loading: the owned-ship and owned-outfit stores and the interface sounds,
// made once; no game runs yet.
int player_init(void) {
   if (player_stack == nullptr)
      player_stack = array_create<PlayerShip>();
   if (player_outfits == nullptr)
      player_outfits = array_create<PlayerOutfit>();
   if (!player_soundReserved)
      player_initSound();
   player_setFlag(PF_CREATING);
   return 0;
}

// Loading: every script right in "gui/" is a GUI the player may choose, under
// its file name without ".lua". This is the one list of GUIs: gui_load runs
// only names found here.
int player_guiInit(void) {
   char** files = PHYSFS_enumerateFiles(GUI_PATH);
   if (files == nullptr)
      ERR(_("Failed to enumerate files in '%s'."), GUI_PATH);
   for (char** f = files; *f != nullptr; f++) {
      load_pollEvents();
      if (quit)
         break;
      size_t n = std::strlen(*f);
      if (n <= 4 || std::strcmp(*f + n - 4, ".lua") != 0)
         continue;
      std::string name(*f, n - 4);
      player_guiAdd(name.c_str());
   }
   PHYSFS_freeList(files);
   return 0;
}
// Time compression runs only while the player flies: a live pilot and no window.
int player_isFlying(void) {
   return player.p != nullptr && !pilot_isFlag(player.p, PILOT_DEAD) && !toolkit_isOpen();
}
// The aiming aid under the player's ship while it has a pilot targeted: a
// line toward the lead angle (where the active set's shots meet the target), a
// line toward each swivel limit of the weapons that reach the target, a circle
// at the end of each, and the crosshairs where the fixed guns point. Only the
// weapons whose shots live long enough to reach the target count; with none,
// nothing is drawn.
static void player_renderAimHelper(Pilot* p) {
   if (p->target == p->id)
      return;
   Pilot* t = pilot_get(p->target);
   if (t == nullptr || t == p || pilot_isFlag(t, PILOT_DELETE))
      return;

   int reach = 0;
   double swivel = 0.;
   for (int i = 0; i < array_size(p->outfit_weapon); i++) {
      const Outfit* o = p->outfit_weapon[i].outfit;
      if (o == nullptr)
         continue;
      double w;
      if (outfit_isBolt(o))
         w = o->u.blt.swivel;
      else if (outfit_isBeam(o))
         w = outfit_isTurret(o) ? M_PI : o->u.bem.swivel;
      else if (outfit_isLauncher(o))
         w = outfit_isTurret(o) ? M_PI : o->u.lau.swivel;
      else
         continue;
      // A shot that dies before it arrives does not help aim (nor does a
      // weapon whose flight time is undefined).
      double ft = pilot_weapFlyTime(o, p, &t->solid.pos, &t->solid.vel);
      if (!(ft <= outfit_duration(o)))
         continue;
      reach = 1;
      swivel = std::max(swivel, w);
   }
   if (!reach)
      return;

   const double len = 200.;
   double x, y;
   gl_gameToScreenCoords(&x, &y, p->solid.pos.x, p->solid.pos.y);
   double r = len * camera_Z;
   double dir = p->solid.dir;
   double lead = pilot_aimAngle(p, t);
   if (!std::isfinite(lead))
      return;

   // The lead line is green when the weapons can turn onto it, orange when the
   // ship must turn first.
   double off = std::fabs(angle_diff(dir, lead));
   glColour cl = (off <= swivel + 1e-9) ? cPrimeGreen : cOrange;
   cl.a = 0.7f;
   glColour cs = cGrey70;
   cs.a = 0.5f;
   glColour cc = cWhite;
   cc.a = 0.7f;

   double lx = x + r * std::cos(lead), ly = y + r * std::sin(lead);
   gl_drawLine(x, y, lx, ly, &cl);
   gl_drawCircle(lx, ly, 6., &cl, 0);
   // A swivel of half a turn or more reaches all around: no limits to show.
   if (swivel > 0. && swivel < M_PI) {
      for (double a : {dir - swivel, dir + swivel}) {
         double sx = x + r * std::cos(a), sy = y + r * std::sin(a);
         gl_drawLine(x, y, sx, sy, &cs);
         gl_drawCircle(sx, sy, 4., &cs, 0);
      }
   }
   double hx = x + r * std::cos(dir), hy = y + r * std::sin(dir);
   glUseProgram(shaders.crosshairs.program);
   glUniform1f(shaders.crosshairs.paramf, 1.f);
   gl_renderShader(hx, hy, 7., 7., 0., &shaders.crosshairs, &cc, 1);
}

// The player's ship, drawn in line in the frame (the pilot stack's pass skips
// it), over its aiming aid.
void player_render(double dt) {
   Pilot* p = player.p;
   if (p == nullptr || p->ship == nullptr)
      return;
   if (p->aim_lines && !pilot_isFlag(p, PILOT_HYPERSPACE) && !pilot_isFlag(p, PILOT_DISABLED) &&
       !pilot_isFlag(p, PILOT_LANDING) && !pilot_isFlag(p, PILOT_TAKINGOFF) &&
       !player_isFlag(PF_CINEMATICS_NO_GUI))
      player_renderAimHelper(p);
   pilot_render(p, dt);
}


/*
 * Interface sounds.
 */
void player_initSound(void) {
   if (sound_disabled) {
      player_engine_group = player_gui_group = player_hyper_group = 0;
   } else {
      player_engine_group = sound_createGroup(1);
      player_gui_group = sound_createGroup(4);
      player_hyper_group = sound_createGroup(4);
      sound_speedGroup(player_gui_group, 0); // interface sounds keep their pitch under time compression
   }
   player_soundReserved = 1;
   snd_target = sound_get("target");
   snd_jump = sound_get("jump");
   snd_nav = sound_get("nav");
   snd_hail = sound_get("hail");
   snd_hypPowUp = sound_get("hyperspace_powerup");
   snd_hypEng = sound_get("hyperspace_engine");
   snd_hypPowDown = sound_get("hyperspace_powerdown");
   snd_hypPowUpJump = sound_get("hyperspace_powerupjump");
   snd_hypJump = sound_get("hyperspace_jump");
}

void player_soundStop(void) {
   if (!sound_disabled) {
      if (player_gui_group >= 0)
         sound_stopGroup(player_gui_group);
      if (player_engine_group >= 0)
         sound_stopGroup(player_engine_group);
      if (player_hyper_group >= 0)
         sound_stopGroup(player_hyper_group);
   }
   player_lastEngineSound = -1;
}

/*
 * Saved-game path.
 */

std::string player_savePath(const char* name, size_t max) {
   (void)max; // the file-name form is capped so that every suffix fits
   return save_path(name);
}

/*
 * New game.
 */
const char* player_guiChoice(void) {
   if (player.p == nullptr || pilot_isFlag(player.p, PILOT_DEAD))
      return nullptr;
   const std::string& ship_gui = player.p->ship->gui;
   if (player.gui.empty())
      return ship_gui.c_str();
   if (player.guiOverride == 1)
      return player.gui.c_str();
   if (ship_gui == "default")
      return player.gui.c_str();
   return ship_gui.c_str();
}

// The star map of a game, dropped: window, route, selection and view.
static void player_mapReset(void) {
   map_cleanup();
}

// Ends a new game that could not start: clean state, back to the main menu.
static void player_newAbort(void) {
   player_cleanup();
   menu_main();
}

void player_new(void) {
   for (;;) {
      // 1.-2. Sounds once per run; a clean slate.
      if (!player_soundReserved)
         player_initSound();
      player_cleanup();

      // 3. Radar, log and clocks.
      player.radar_res = 100.;
      gui_clearMessages();
      player.last_played = player.date_created = player.time_since_save = (int64_t)std::time(nullptr);

      // 4. No pilots left.
      pilots_clean();

      // 5. The start system as the backdrop of the questions that follow.
      double x, y;
      start_position(&x, &y);
      space_init(start_system());
      cam_setTargetPos(x, y, 0);
      // The target too, so the system entry's pre-simulation keeps this zoom.
      cam_setZoom(std::min(conf.zoom_far, conf.zoom_near));
      cam_setZoomTarget(std::min(conf.zoom_far, conf.zoom_near));
      gui_clearMessages();
      player.date_created = (int64_t)std::time(nullptr);

      // 6. The pilot's name. A name the saved game cannot hold (a control
      // character, as a paste brings in, or broken UTF-8) is refused at once:
      // accepted, it would make every later save fail.
      char* name;
      while ((name = dialogue_input(_("Player Name"), 1, 60, "%s", _("Please write your name:"))) != nullptr &&
             !vxml_canWriteName(name)) {
         free(name);
         dialogue_alert("%s", _(PLAYER_UNSAVABLE_NAME));
      }
      if (name == nullptr) {
         player_newAbort();
         return;
      }
      player.name = name;
      free(name);

      // 7.-8. The saved game of that name: overwrite or ask again.
      std::string path = player_savePath(player.name.c_str());
      if (PHYSFS_exists(path.c_str()) &&
          !dialogue_YesNo(_("Overwrite"), _("You already have a pilot named %s. Overwrite?"), player.name.c_str()))
         continue;

      // 9. Stores and the start date.
      if (player_stack == nullptr)
         player_stack = array_create<PlayerShip>();
      if (player_outfits == nullptr)
         player_outfits = array_create<PlayerOutfit>();
      vtime_set(start_date());
      velk_remainder = 0.;

      // 10. Welcome.
      player_message(_("Welcome to %s!"), VELK_NAME);
      player_message("v%s", VELK_VERSION);

      // 11.-12. The start ship. A data pack without one gets the same clean
      // way back to the main menu as a cancelled name.
      const Ship* ship = (start_ship() != nullptr) ? ship_get(start_ship()) : nullptr;
      if (ship == nullptr) {
         WARN(_("Ship not properly set by module."));
         player_newAbort();
         return;
      }
      if (player_newShip(ship, start_shipname(), 0, start_shipname() != nullptr) == nullptr) {
         player_newAbort();
         return;
      }

      // 13. At the start position with a random heading.
      vect_cset(&player.p->solid.pos, x, y);
      vect_cset(&player.p->solid.vel, 0., 0.);
      player.p->solid.dir = 2. * M_PI * randfp();

      // 14. Enter the start system again, now with the player in it.
      space_init(start_system());

      // 15. Speed, credits, weapon sets.
      player.speed = 1.;
      player_autonavResetSpeed();
      player.p->credits = start_credits();
      pilot_weaponAuto(player.p);

      // 16. The star map: no route, the start system selected.
      // 17. Prices were set up while loading.
      // 18.-19. Ship log and news start empty.
      shiplog_clear();
      news_init();
      player_mapReset();
      map_selectCur();
      // 20. Music.
      music_choose("ambient");

      // 21.-23. Start mission and event.
      if (start_mission() != nullptr && mission_start(start_mission(), nullptr) < 0)
         WARN(_("Failed to run start mission '%s'."), start_mission());
      if (start_event() != nullptr) {
         int id = event_dataID(start_event());
         if (id < 0 || event_create(id, nullptr) != 0)
            WARN(_("Failed to run start event '%s'."), start_event());
      }
      events_trigger(EVENT_TRIGGER_LOAD);

      // 24. The GUI.
      gui_load(player_guiChoice());
      // 25. Flight's first frame drawn once unseen, so that its first draws
      // cost the loading and not the flight.
      render_warmup();
      return;
   }
}

/*
 * Cleanup.
 */
int player_cleanup(void) {
   // 1. Every key binding answers again.
   input_enableAll();
   // 2.-3. The universe of the data pack; no script variables.
   diff_removeAll();
   var_cleanup();
   // 5.-6. Nothing known, no landing, no route or selection on the star map
   // (autonav would follow an old game's route), no dynamic factions.
   space_clearKnown();
   claim_clear(); // no system or name stays claimed by an ended game
   land_cleanup();
   player_mapReset();
   factions_clearDynamic();
   // 7. Steering inputs.
   player_acc = player_left = player_right = 0.;
   // 8. No target.
   if (player.p != nullptr) {
      pilot_setTarget(player.p, player.p->id);
      gui_setTarget();
   }
   // 9.-10. Landing ban, hails, the log.
   player_hailCounter = 0;
   player_hailTimer = 0.;
   gui_clearMessages();
   // 11.-12. Standings; texts.
   factions_reset();
   player_message_noland.clear();
   // 13. The GUI and the overlay map.
   gui_cleanup();
   ovr_setOpen(0);
   // 14. Owned ships, outfits, licences.
   if (player_stack != nullptr) {
      for (PlayerShip* ps = player_stack; ps != array_end(player_stack); ps++)
         pilot_free(ps->p);
      array_free(player_stack);
      player_stack = nullptr;
   }
   array_free(player_outfits);
   player_outfits = nullptr;
   // The accepted missions go with their hooks, cargo and objective lists.
   for (Mission* m : player_missions)
      mission_cleanup(m);
   array_free(missions_done);
   missions_done = nullptr;
   array_free(events_done);
   events_done = nullptr;
   // The running events go with their hooks, bar characters and claims.
   events_cleanup();
   if (player_licenses != nullptr) {
      for (char** l = player_licenses; l != array_end(player_licenses); l++)
         free(*l);
      array_free(player_licenses);
      player_licenses = nullptr;
   }
   // 16. Pilots, the player's among them.
   pilots_clean();
   if (player.p != nullptr) {
      Pilot* p = player.p;
      player.p = nullptr;
      for (int i = 0; i < array_size(pilot_stack); i++)
         if (pilot_stack[i] == p) {
            array_erase(&pilot_stack, &pilot_stack[i], &pilot_stack[i + 1]);
            pilot_free(p);
            break;
         }
   }
   // 17.-18. Scratch credits; overlay messages.
   player_creds = player_payback = 0;
   omsg_cleanup();
   // 19. Sound and game speed.
   if (!sound_disabled)
      sound_stopAll();
   dt_mod = 1.;
   if (!sound_disabled)
      sound_setSpeed(1.);
   // 20. A zeroed record, ready for the next game.
   player = Player{};
   player_setFlag(PF_CREATING);
   return 0;
}

/*
 * Flight control.
 */

// The angle from the pilot to a point.
static double player_angleTo(const Pilot* p, const vec2* to) {
   return std::atan2(to->y - p->solid.pos.y, to->x - p->solid.pos.x);
}

// Thrust backwards on ships built for it.
static void player_reverseRule(Pilot* p) {
   if (player_isFlag(PF_REVERSE) && p->stats.misc_reverse_thrust)
      player_accel(-0.4);
}

// Faces what the face input points at; 1 when something was faced.
static int player_faceTarget(Pilot* p) {
   if (p->target != p->id) {
      Pilot* t = pilot_get(p->target);
      if (t != nullptr) {
         pilot_face(p, player_angleTo(p, &t->solid.pos));
         return 1;
      }
      return 0; // the target left: steer as if face were not held
   }
   if (cur_system == nullptr)
      return 0;
   if (p->nav_asteroid >= 0 && p->nav_anchor >= 0 && p->nav_anchor < array_size(cur_system->asteroid_fields) &&
       p->nav_asteroid < cur_system->asteroid_fields[p->nav_anchor].count) {
      pilot_face(p, player_angleTo(p, &cur_system->asteroid_fields[p->nav_anchor].asteroids[p->nav_asteroid].pos));
      return 1;
   }
   int njumps = array_size(cur_system->jumps);
   int jump = (p->nav_hyperspace >= 0 && p->nav_hyperspace < njumps) ? p->nav_hyperspace : -1;
   if (p->nav_planet >= 0 && p->nav_planet < array_size(cur_system->planets)) {
      if (preemption && jump >= 0)
         pilot_face(p, player_angleTo(p, &cur_system->jumps[jump].pos));
      else
         pilot_face(p, player_angleTo(p, &cur_system->planets[p->nav_planet]->pos));
      return 1;
   }
   if (jump >= 0) {
      pilot_face(p, player_angleTo(p, &cur_system->jumps[jump].pos));
      return 1;
   }
   return 0;
}

void player_think(Pilot* p, double dt) {
   // 1. A dead ship keeps no residual steering.
   if (pilot_isFlag(p, PILOT_DEAD)) {
      p->solid.thrust = 0.;
      p->solid.dir_vel = 0.;
      return;
   }
   // 2. The "player" profile's own step; scripts that took the controls steer.
   if (p->ai != nullptr)
      ai_think(p, dt);
   if (pilot_isFlag(p, PILOT_MANUAL_CONTROL))
      return;

   // 3. Steering.
   int faced = 0;
   if (player_isFlag(PF_AUTONAV)) {
      if (player.autonav_timer > 0.)
         player.autonav_timer -= dt;
      player_autonavShouldResetSpeed();
      int njumps = (cur_system != nullptr) ? array_size(cur_system->jumps) : 0;
      if ((player.autonav == AN_TO_JUMP || player.autonav == AN_JUMP_BRAKE) &&
          (p->nav_hyperspace < 0 || p->nav_hyperspace >= njumps))
         player_autonavAbort(_("Hyperspace target changed to current system"), 0);
      else if ((player.autonav == AN_TO_JUMP || player.autonav == AN_JUMP_BRAKE) && p->fuel_consumption > p->fuel)
         player_autonavAbort(_("Not enough fuel for autonav to continue"), 0);
      else
         player_autonav();
      player_reverseRule(p);
      faced = 1;
   }
   if (!faced && player_isFlag(PF_MOUSE_FLIGHT)) {
      vec2 aim;
      double cx, cy;
      cam_getPos(&cx, &cy);
      double z = cam_getZoom();
      vect_cset(&aim, ((int)player.mouse_x - gl_screen.w / 2. - gui_xoff) / z + cx,
                ((int)player.mouse_y - gl_screen.h / 2. - gui_yoff) / z + cy);
      if (vect_dist2(&aim, &p->solid.pos) > 2500.) {
         pilot_face(p, player_angleTo(p, &aim));
         player_reverseRule(p);
         faced = 1;
      }
   }
   if (!faced && player_isFlag(PF_FACE) && player_faceTarget(p)) {
      player_reverseRule(p);
      faced = 1;
   }
   if (!faced) {
      int turn_keys = 1;
      if (player_isFlag(PF_REVERSE)) {
         if (p->stats.misc_reverse_thrust)
            player_accel(-0.4);
         else {
            // Tail first against the motion.
            pilot_face(p, std::atan2(p->solid.vel.y, p->solid.vel.x) + M_PI);
            turn_keys = 0;
         }
      }
      if (turn_keys) {
         double turn = 0.;
         if (player_isFlag(PF_TURN_LEFT))
            turn -= player_left;
         if (player_isFlag(PF_TURN_RIGHT))
            turn += player_right;
         turn = std::clamp(turn, -1., 1.);
         p->solid.dir_vel = -turn * p->turn;
      }
   }

   // 4. Firing; a released trigger stops its group once.
   int fired = 0;
   if (player_isFlag(PF_FIRE_PRIMARY)) {
      fired |= pilot_shoot(p, 0);
      player_setFlag(PF_PRIMARY_FIRING);
   } else if (player_isFlag(PF_PRIMARY_FIRING)) {
      if (pilot_weaponSetShootStop(p, &p->weapon_sets[p->active_set], 0))
         pilot_calcStats(p);
      player_rmFlag(PF_PRIMARY_FIRING);
   }
   if (player_isFlag(PF_FIRE_SECONDARY)) {
      fired |= pilot_shoot(p, 1);
      player_setFlag(PF_SECONDARY_FIRING);
   } else if (player_isFlag(PF_SECONDARY_FIRING)) {
      if (pilot_weaponSetShootStop(p, &p->weapon_sets[p->active_set], 1))
         pilot_calcStats(p);
      player_rmFlag(PF_SECONDARY_FIRING);
   }
   if (fired) {
      player.autonav_timer = std::max(player.autonav_timer, 1.);
      player_autonavResetSpeed();
   }

   // 5. Thrust, every step.
   p->solid.thrust = player_acc * p->thrust;
}

void player_update(Pilot* p, double dt) {
   // 1. The ordinary pilot update.
   pilot_update(p, dt);
   if (player_isFlag(PF_DESTROYED))
      return;

   // 2.-3. The looping engine sound follows the engines.
   int snd = -1;
   if (pilot_isFlag(p, PILOT_AFTERBURNER) && p->afterburner != nullptr && p->afterburner->outfit != nullptr)
      snd = p->afterburner->outfit->u.afb.sound;
   else if (std::fabs(p->solid.thrust) > 0.001)
      snd = pilot_isFlag(p, PILOT_HYPERSPACE) ? snd_hypEng : p->ship->sound;
   if (snd != player_lastEngineSound && !sound_disabled) {
      sound_stopGroup(player_engine_group);
      if (snd >= 0)
         sound_playGroup(player_engine_group, snd, 0);
   }
   player_lastEngineSound = snd;

   // 4. Hail beeps, one every 3 s while any are pending.
   if (player_hailCounter > 0) {
      player_hailTimer -= dt;
      if (player_hailTimer < 0.) {
         sound_playGroup(player_gui_group, snd_hail, 1);
         player_hailCounter--;
         player_hailTimer = 3.;
      }
   }
}

void player_accel(double acc) {
   if (player.p == nullptr || pilot_isFlag(player.p, PILOT_HYP_PREP) || pilot_isFlag(player.p, PILOT_HYPERSPACE))
      return;
   player_acc = acc;
   // A key pressed under a window must not restart the engine sound.
   if (paused || toolkit_isOpen()) {
      sound_pauseGroup(player_engine_group);
      sound_pauseGroup(player_hyper_group);
   }
}

void player_weapSetPress(int id, double value, int repeat) {
   if (repeat || player.p == nullptr)
      return;
   if (value >= 0.) {
      Pilot* p = player.p;
      if (pilot_isFlag(p, PILOT_HYP_PREP) || pilot_isFlag(p, PILOT_HYPERSPACE) || pilot_isFlag(p, PILOT_LANDING) ||
          pilot_isFlag(p, PILOT_TAKINGOFF) || pilot_isFlag(p, PILOT_MANUAL_CONTROL) || toolkit_isOpen())
         return;
      pilot_weapSetPress(p, id, 1);
   } else
      pilot_weapSetPress(player.p, id, -1); // releases always go through
}

void player_restoreControl(int type, const char* reason) {
   Pilot* p = player.p;
   if (p == nullptr)
      return;
   if (type != RC_AUTONAV && !(paused && type == RC_MOVEMENT)) {
      player_autonavAbort(reason, 0);
      if (type == RC_BRAKE)
         return;
   }
   pilot_rmFlag(p, PILOT_COOLDOWN_BRAKE);
   if (!pilot_isFlag(p, PILOT_COOLDOWN))
      return;
   gui_endCooldown();
   int completed = p->ctimer < 0.;
   if (completed)
      player_message("%s", _("#oActive cooldown completed."));
   else if (reason != nullptr)
      player_message(_("#rActive cooldown aborted: %s!"), reason);
   else
      player_message("%s", _("#rActive cooldown aborted!"));
   pilot_rmFlag(p, PILOT_COOLDOWN);
   if (completed) {
      p->heat_T = 250.;
      for (int i = 0; i < array_size(p->outfits); i++)
         p->outfits[i]->heat_T = 250.;
      pilot_fillAmmo(p);
   }
}

/*
 * Owned ships.
 */

void player_rmShip(const char* shipname) {
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_stack[i].p->name == shipname) {
         pilot_free(player_stack[i].p);
         array_erase(&player_stack, &player_stack[i], &player_stack[i + 1]);
         break;
      }
   // The equipment tab no longer offers it.
   if (landed)
      equipment_regenLists(land_getWid(LAND_WINDOW_EQUIPMENT), 0, 1);
}

Pilot* player_getShip(const char* shipname) {
   if (player.p != nullptr && player.p->name == shipname)
      return player.p;
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_stack[i].p->name == shipname)
         return player_stack[i].p;
   WARN(_("Player ship '%s' not found in stack"), shipname);
   return nullptr;
}

int64_t player_shipPrice(const char* shipname) {
   if (player.p != nullptr && player.p->name == shipname)
      return pilot_worth(player.p);
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_stack[i].p->name == shipname)
         return pilot_worth(player_stack[i].p);
   WARN(_("Unable to find price for player's ship '%s': ship does not exist!"), shipname);
   return -1;
}

/*
 * The outfit inventory.
 */
static PlayerOutfit* player_outfitEntry(const Outfit* o) {
   for (int i = 0; i < array_size(player_outfits); i++)
      if (player_outfits[i].o == o)
         return &player_outfits[i];
   return nullptr;
}

static int player_hasLicense(const char* name) {
   for (int i = 0; i < array_size(player_licenses); i++)
      if (std::strcmp(player_licenses[i], name) == 0)
         return 1;
   return 0;
}

int player_addOutfit(const Outfit* o, int quantity) {
   // A quantity below 1 changes nothing, so no entry ever holds 0 or less.
   if (quantity < 1)
      return 0;
   if ((o->properties & OUTFIT_PROP_UNIQUE) && player_outfitOwned(o) > 0)
      return 0;
   if (outfit_isMap(o)) {
      map_map(o);
      return 1;
   }
   if (outfit_isLocalMap(o)) {
      localmap_map();
      return 1;
   }
   if (outfit_isLicense(o)) {
      if (!player_hasLicense(o->name.c_str())) {
         if (player_licenses == nullptr)
            player_licenses = array_create<char*>();
         array_push_back(&player_licenses, strdup(o->name.c_str()));
      }
      return 1;
   }
   if (player_outfits == nullptr)
      player_outfits = array_create<PlayerOutfit>();
   PlayerOutfit* e = player_outfitEntry(o);
   quantity = std::min(quantity, PLAYER_OUTFIT_MAX - ((e != nullptr) ? e->q : 0));
   if (quantity < 1)
      return 0;
   if (e != nullptr)
      e->q += quantity;
   else
      array_push_back(&player_outfits, PlayerOutfit{o, quantity});
   return quantity;
}

int player_rmOutfit(const Outfit* o, int quantity) {
   if (quantity < 1)
      return 0;
   PlayerOutfit* e = player_outfitEntry(o);
   if (e == nullptr)
      return 0;
   int q = std::min(quantity, e->q);
   e->q -= q;
   if (e->q <= 0)
      array_erase(&player_outfits, e, e + 1);
   return q;
}

int player_outfitOwned(const Outfit* o) {
   // Maps are applied, never stored: one that reveals nothing new counts as owned.
   if (outfit_isMap(o))
      return map_isUseless(o);
   if (outfit_isLocalMap(o))
      return localmap_isUseless();
   if (outfit_isLicense(o))
      return player_hasLicense(o->name.c_str());
   PlayerOutfit* e = player_outfitEntry(o);
   return (e != nullptr) ? e->q : 0;
}

static int player_outfitMounted(const Pilot* p, const Outfit* o) {
   int n = 0;
   for (int i = 0; i < array_size(p->outfits); i++)
      if (p->outfits[i]->outfit == o)
         n++;
   return n;
}

int player_outfitOwnedTotal(const Outfit* o) {
   // Summed wide: a full inventory plus the mounted copies still fits an int.
   int64_t n = std::max(0, player_outfitOwned(o));
   if (player.p != nullptr)
      n += player_outfitMounted(player.p, o);
   for (int i = 0; i < array_size(player_stack); i++)
      n += player_outfitMounted(player_stack[i].p, o);
   return (int)std::min<int64_t>(n, INT_MAX);
}

void player_guiAdd(const char* name) {
   if (name == nullptr)
      return;
   if (gui_list == nullptr)
      gui_list = array_create<char*>();
   for (int i = 0; i < array_size(gui_list); i++)
      if (std::strcmp(gui_list[i], name) == 0)
         return;
   array_push_back(&gui_list, strdup(name));
}

/*
 * Sort orders of the equipment lists.
 */

// The inventory order: ordinary outfits before maps and licences, then slot
// kind, type, name of the type, size, priority, price and name.
int player_outfitCompare(const void* a, const void* b) {
   const Outfit* x = static_cast<const PlayerOutfit*>(a)->o;
   const Outfit* y = static_cast<const PlayerOutfit*>(b)->o;
   int gx = x->type > OUTFIT_TYPE_MODIFICATION, gy = y->type > OUTFIT_TYPE_MODIFICATION;
   if (gx != gy)
      return gx - gy;
   int rx = (x->slot.spid != 0) && sp_required(x->slot.spid);
   int ry = (y->slot.spid != 0) && sp_required(y->slot.spid);
   if (rx != ry)
      return rx - ry;
   if (x->slot.type != y->slot.type)
      return (y->slot.type > x->slot.type) ? 1 : -1;
   if (x->type != y->type)
      return (x->type < y->type) ? -1 : 1;
   if (x->type == OUTFIT_TYPE_MODIFICATION && y->type == OUTFIT_TYPE_MODIFICATION) {
      int ax = x->u.mod.active != 0, ay = y->u.mod.active != 0;
      if (ax != ay)
         return ay - ax;
   }
   if (x->typename_.empty() != y->typename_.empty())
      return x->typename_.empty() ? -1 : 1;
   int c = std::strcmp(x->typename_.c_str(), y->typename_.c_str());
   if (c != 0)
      return c;
   if (x->slot.size != y->slot.size)
      return (y->slot.size > x->slot.size) ? 1 : -1;
   if (x->priority != y->priority)
      return (y->priority > x->priority) ? 1 : -1;
   if (x->price != y->price)
      return (y->price > x->price) ? 1 : -1;
   return std::strcmp(x->name.c_str(), y->name.c_str());
}

// The owned-ship order: the more valuable first, then by name.
int player_shipsCompare(const void* a, const void* b) {
   const Pilot* x = static_cast<const PlayerShip*>(a)->p;
   const Pilot* y = static_cast<const PlayerShip*>(b)->p;
   int64_t wx = pilot_worth(x), wy = pilot_worth(y);
   if (wx != wy)
      return (wy > wx) ? 1 : -1;
   return std::strcmp(x->name.c_str(), y->name.c_str());
}

