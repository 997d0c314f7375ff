// The player: pilot, owned ships and outfits.
#pragma once

#include <ctime>
#include <string>

struct Pilot;

// Player flags (bits of player.flags).
#define PLAYER_DESTROYED (1 << 0)
#define PLAYER_CREATING (1 << 1)
#define PLAYER_CINEMATIC (1 << 2)      // cinematic mode
#define PLAYER_CINEMATIC_GUI (1 << 3)  // cinematic mode hides the GUI
#define player_isFlag(f) ((player.flags & (f)) != 0)

// The player record (the fields its users read so far).
struct Player {
   Pilot* p = nullptr;          // the player's pilot, none outside a game
   int flags = 0;
   std::string loaded_version;  // version named by the loaded saved game
   int loaded = 0;              // a saved game was loaded since the last cleanup
   time_t last_played = 0;      // when the loaded game was last played
};
extern Player player;
extern double player_timer; // death timer, seconds

// Draws the aiming aid and the player's ship.
void player_render(double dt);

// Planet target (index in the current system's planets, -1 none) and jump target
// (index in its jumps, -1 none) of the player's pilot; silent keeps the
// navigation sound quiet.
void player_targetPlanetSet(int id, int silent);
void player_targetHyperspaceSet(int id);

int player_init(void);
int player_guiInit(void);
void player_cleanup(void);
int player_isFlying(void);
void player_updateAutonav(double dt);
