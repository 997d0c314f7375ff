// The player: pilot, owned ships and outfits.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

struct Pilot;

// Player flags (bits of player.flags).
#define PLAYER_DESTROYED (1 << 0)
#define PLAYER_CREATING (1 << 1)
#define PLAYER_CINEMATIC (1 << 2)      // cinematic mode
#define PLAYER_CINEMATIC_GUI (1 << 3)  // cinematic mode hides the GUI
#define player_isFlag(f) ((player.flags & (f)) != 0)

// Held-control flags of the player (indexes of Player::pflags). Opening a
// toolkit window clears the held ones together with the steering inputs.
enum PlayerFlag {
   PF_TURN_LEFT = 0,
   PF_TURN_RIGHT = 1,
   PF_REVERSE = 2,
   PF_ACCEL = 3,
   PF_FACE = 5,
   PF_FIRE_PRIMARY = 6,
   PF_FIRE_SECONDARY = 8,
   PF_LAND_CLEARED = 11, // landing permission for the targeted planet granted
   PF_HOOK_HYPER = 12,   // jump pending: performed after the game step
   PF_HOOK_LAND = 13,    // landing pending: performed after the game step
   PF_NO_LAND = 14,      // landing forbidden by script
   PLAYER_FLAGS_MAX = 24,
};
#define player_isPFlag(f) (player.pflags[(f)] != 0)
#define player_setFlag(f) (player.pflags[(f)] = 1)
#define player_rmFlag(f) (player.pflags[(f)] = 0)

// The player record (the fields its users read so far).
struct Player {
   Pilot* p = nullptr;          // the player's pilot, none outside a game
   int flags = 0;
   std::string loaded_version;  // version named by the loaded saved game
   int loaded = 0;              // a saved game was loaded since the last cleanup
   time_t last_played = 0;      // when the loaded game was last played
   uint8_t pflags[PLAYER_FLAGS_MAX] = {}; // PlayerFlag bytes
   double autonav_timer = 0.;   // seconds time compression stays at base speed
   int enemies = 0;             // hostile pilots about (combat music)
   int disabled_enemies = 0;    // of which disabled
   // Statistics kept by the pilot code.
   double dmg_done_shield = 0., dmg_done_armour = 0.;
   double dmg_taken_shield = 0., dmg_taken_armour = 0.;
   unsigned int ships_destroyed = 0;
};
extern Player player;
extern double player_timer; // death timer, seconds
// Steering inputs: thrust (negative for reverse) and the two turn inputs, 0..1.
extern double player_acc, player_left, player_right;

// Pending hail beeps of the player's ship and the seconds to the next one.
extern int player_hailCounter;
extern double player_hailTimer;

// A printf-style line in the flight message log; player_messageRaw takes one
// already formatted.
void player_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void player_messageRaw(const char* str);
// The lines of the message log, oldest first (at most 128 are kept).
extern std::deque<std::string> player_messageLog;

// Back to base game speed (ends time compression).
void player_autonavResetSpeed(void);

// Draws the aiming aid and the player's ship.
void player_render(double dt);

// Planet target (index in the current system's planets, -1 none) and jump target
// (index in its jumps, -1 none) of the player's pilot; silent keeps the
// navigation sound quiet.
void player_targetPlanetSet(int id, int silent);
void player_targetHyperspaceSet(int id);

int player_init(void);
// The decision and update steps of the player's pilot.
void player_think(Pilot* pplayer, double dt);
void player_update(Pilot* pplayer, double dt);
int player_guiInit(void);
void player_cleanup(void);
int player_isFlying(void);
void player_updateAutonav(double dt);
