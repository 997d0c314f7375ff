// The player: pilot, owned ships and outfits (not built yet: the least its callers need).
#include "player.hpp"

#include "faction.hpp"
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
   // A new or loaded game starts from the data pack's standings.
   factions_clearDynamic();
   factions_reset();
   player.loaded = 0;
   player.loaded_version.clear();
}
int player_isFlying(void) {
   return 0;
}
void player_updateAutonav(double dt) {
   (void)dt;
}

double player_timer = 0.;

void player_render(double dt) {
   (void)dt;
}

void player_think(Pilot* pplayer, double dt) {
   (void)pplayer;
   (void)dt;
}

void player_update(Pilot* pplayer, double dt) {
   (void)pplayer;
   (void)dt;
}

void player_message(const char* fmt, ...) {
   (void)fmt;
}
