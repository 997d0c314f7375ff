// The player: pilot, owned ships and outfits.
#pragma once

#include <ctime>
#include <string>

struct Pilot;

// The player record (the fields its users read so far).
struct Player {
   Pilot* p = nullptr;           // the player's pilot; none before a game starts
   int destroyed = 0;            // the player's ship was destroyed
   std::string loaded_version;   // version named by the loaded saved game
   int loaded = 0;               // a saved game was loaded since the last cleanup
   time_t last_played = 0;       // when the loaded game was last played
};
extern Player player;

int player_init(void);
int player_guiInit(void);
void player_cleanup(void);
int player_isFlying(void);
void player_updateAutonav(double dt);
