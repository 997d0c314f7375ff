// The player: pilot, owned ships and outfits (not built yet: the least its callers need).
#include "player.hpp"

#include <cstdarg>
#include <cstdio>

#include "faction.hpp"
#include "gui.hpp"
#include "pilot.hpp"
#include "unidiff.hpp"
#include "vlua_var.hpp"

Player player;

int player_init(void) {
   return 0;
}
int player_guiInit(void) {
   return 0;
}
void player_cleanup(void) {
   var_cleanup();
   // The next game starts from the universe of the data pack.
   diff_removeAll();
   // A new or loaded game starts from the data pack's standings.
   factions_clearDynamic();
   factions_reset();
   player.loaded = 0;
   player.loaded_version.clear();
   player.autonav_timer = 0.;
   player_hailCounter = 0;
   player_hailTimer = 0.;
   player_messageLog.clear();
}
int player_isFlying(void) {
   return 0;
}
void player_updateAutonav(double dt) {
   (void)dt;
}

// No sound, GUI or hyperspace charge exists yet: only the targets are stored.
void player_targetPlanetSet(int id, int silent) {
   (void)silent;
   if (player.p != nullptr)
      player.p->nav_planet = id;
}
void player_targetHyperspaceSet(int id) {
   if (player.p != nullptr)
      player.p->nav_hyperspace = id;
}

double player_timer = 0.;
double player_acc = 0., player_left = 0., player_right = 0.;

void player_render(double dt) {
   (void)dt;
}

int player_hailCounter = 0;
double player_hailTimer = 0.;
std::deque<std::string> player_messageLog;

void player_messageRaw(const char* str) {
   if (!gui_getMessage) // the pre-simulation of a system entry sends nothing to the log
      return;
   player_messageLog.emplace_back(str);
   if (player_messageLog.size() > 128)
      player_messageLog.pop_front();
}

void player_message(const char* fmt, ...) {
   char buf[1024];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   player_messageRaw(buf);
}

void player_autonavResetSpeed(void) {
}

void player_think(Pilot* pplayer, double dt) {
   (void)pplayer;
   (void)dt;
}

void player_update(Pilot* pplayer, double dt) {
   (void)pplayer;
   (void)dt;
}

