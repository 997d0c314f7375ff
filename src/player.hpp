// The player: the one pilot steered by the keyboard, mouse and joystick. The
// record of the human side of a game, new game and cleanup, flight control,
// owned ships and the outfit inventory.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "vec2.hpp"

struct Pilot;
struct Outfit;
struct Ship;

// The player's state: one byte of Player::flags each. 19 and 23 are unused.
enum PlayerFlag {
   PF_TURN_LEFT = 0,
   PF_TURN_RIGHT = 1,
   PF_REVERSE = 2,
   PF_ACCEL = 3,
   PF_DESTROYED = 4,
   PF_FACE = 5,
   PF_FIRE_PRIMARY = 6,
   PF_PRIMARY_FIRING = 7,   // the primary group fired last step
   PF_FIRE_SECONDARY = 8,
   PF_SECONDARY_FIRING = 9,
   PF_AUTONAV_NO_LAND = 10,
   PF_LAND_CLEARED = 11,    // landing permission for the targeted planet granted
   PF_CREATING = 12,        // no game runs / the player is being made
   PF_AUTONAV = 13,
   PF_NO_LAND = 14,         // landing forbidden by script
   PF_CINEMATICS = 15,
   PF_CINEMATICS_NO_GUI = 16,
   PF_CINEMATICS_NO_SPEEDUP = 17,
   PF_LAND_PENDING = 18,
   PF_JUMP_ARRIVAL_PENDING = 20,
   PF_MOUSE_FLIGHT = 21,
   PF_NO_SAVE = 22,
   PLAYER_FLAGS_MAX = 24,
};
#define player_isFlag(f) (player.flags[(f)] != 0)
#define player_setFlag(f) (player.flags[(f)] = 1)
#define player_rmFlag(f) (player.flags[(f)] = 0)

// The player record; value-initialised when no game runs (but PF_CREATING).
struct Player {
   Pilot* p = nullptr;          // the player's pilot (id 1), none outside a game
   std::string name;            // pilot name, also names the saved game
   std::string gui;             // GUI the player chose, empty for none
   int guiOverride = 0;         // 1: always use gui
   double radar_res = 0.;
   uint8_t flags[PLAYER_FLAGS_MAX] = {}; // PlayerFlag bytes
   int enemies = 0;             // hostile pilots about (combat music)
   int disabled_enemies = 0;    // of which disabled
   int autonav = 0;             // AutonavState
   vec2 autonav_pos{};
   std::string autonav_name;
   char autonav_colour = 0;
   double tc_max = 0.;
   double autonav_timer = 0.;   // seconds time compression stays at base speed
   double mouse_x = 0., mouse_y = 0.;
   double speed = 0.;           // the player's speed factor: 1, 2 or 4
   std::string loaded_version;  // version named by the loaded saved game
   int loaded = 0;              // a saved game was loaded since the last cleanup
   int64_t last_played = 0;
   int64_t time_played = 0;
   int64_t date_created = 0;
   double dmg_done_shield = 0., dmg_done_armour = 0.;
   double dmg_taken_shield = 0., dmg_taken_armour = 0.;
   uint32_t ships_destroyed = 0;
   int64_t time_since_save = 0;
};
extern Player player;
extern double player_timer; // death timer, seconds
// Steering inputs: thrust (negative for reverse) and the two turn inputs, 0..1.
extern double player_acc, player_left, player_right;
// Autonav and facing prefer the jump point over the planet when both are targeted.
extern int preemption;

// Pending hail beeps of the player's ship and the seconds to the next one.
extern int player_hailCounter;
extern double player_hailTimer;
extern std::string player_message_noland;
extern int64_t player_creds, player_payback;

// Interface sounds: groups made once per run, and the sound ids.
extern int player_engine_group, player_gui_group, player_hyper_group;
extern int player_soundReserved;
extern int player_lastEngineSound;
extern int snd_target, snd_jump, snd_nav, snd_hail, snd_hypPowUp, snd_hypEng, snd_hypPowDown, snd_hypPowUpJump,
   snd_hypJump;
extern int screenshot_cur;

// A printf-style line in the flight message log; player_messageRaw takes one
// already formatted. Both are silent while gui_getMessage is 0.
void player_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void player_messageRaw(const char* str);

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
void player_initSound(void);
void player_soundStop(void);
// Starts a new game from the start data (asks the pilot's name).
void player_new(void);
// Ends any game: every per-game store empty, the record zeroed but PF_CREATING.
int player_cleanup(void);
// The saved game of a pilot name: "saves/<file-name form>.vs" (save_path: a
// long name is shortened so that distinct names keep distinct files); max is
// kept for callers, every form fits.
std::string player_savePath(const char* name, size_t max = 259);
// The alert of a name prompt given a name a saved game cannot keep (pilot and
// ship names alike: see vxml_canWriteName).
#define PLAYER_UNSAVABLE_NAME                                                                                          \
   "That name holds control characters or broken text, which a saved game cannot keep. Please write another name."
// Writes the screen to the next free "screenshots/screenshot%03d.png".
void player_screenshot(void);
// The GUI the player's ship should show (none without a live pilot).
const char* player_guiChoice(void);

// Flight control.
enum RestoreControlType {
   RC_COMMAND = 0,
   RC_MOVEMENT = 1,
   RC_AUTONAV = 2,
   RC_BRAKE = 3,
};
// The decision and update steps of the player's pilot.
void player_think(Pilot* pplayer, double dt);
void player_update(Pilot* pplayer, double dt);
void player_accel(double acc);
void player_weapSetPress(int id, double value, int repeat);
void player_restoreControl(int type, const char* reason);
// Stops autonav with a message (under manual control only when forced).
void player_autonavAbort(const char* reason, int force);

int player_guiInit(void);
int player_isFlying(void);
void player_updateAutonav(double dt);

/*
 * Owned ships and outfits.
 */
struct PlayerShip {
   Pilot* p = nullptr; // owned
};
struct PlayerOutfit {
   const Outfit* o = nullptr;
   int q = 0;
};
extern PlayerShip* player_stack;     // Array: stored ships
extern PlayerOutfit* player_outfits; // Array: the outfit inventory
extern char** player_licenses;       // Array of malloc'd names
extern char** gui_list;              // Array of malloc'd names

Pilot* player_newShip(const Ship* ship, const char* def_name, int trade, int noname);
// Makes the stored ship of that name the flown one, at the flown ship's place
// and heading; with move_cargo the hold goes along when it fits.
void player_swapShip(const char* shipname, int move_cargo);
void player_rmShip(const char* shipname);
Pilot* player_getShip(const char* shipname);
int64_t player_shipPrice(const char* shipname);
// Most copies of one outfit the inventory holds: adding stops there, and the
// saved game keeps any quantity up to it.
constexpr int PLAYER_OUTFIT_MAX = 1 << 24;
// Adds up to `quantity` copies (the inventory never passes PLAYER_OUTFIT_MAX);
// returns how many were added.
int player_addOutfit(const Outfit* o, int quantity);
int player_rmOutfit(const Outfit* o, int quantity);
int player_outfitOwned(const Outfit* o);
int player_outfitOwnedTotal(const Outfit* o);
// Sort orders of the inventory and of the owned ships (qsort comparators).
int player_outfitCompare(const void* a, const void* b);
int player_shipsCompare(const void* a, const void* b);
void player_guiAdd(const char* name);

// Re-creates the player's persistent fighters beside the ship (after a landing
// or a load); other escort entries are dropped.
void player_addEscorts(void);
