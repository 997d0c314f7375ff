// The player: pilot, owned ships and outfits (not built yet: the least its callers need).
#include "player.hpp"

#include "faction.hpp"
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
