// Autonav: the player's ship flown by itself to a jump point (and on along the
// planned route), a point, a planet (landing there), after a pilot or alongside
// one to board it; and time compression while it flies.
#pragma once

// Player::autonav.
enum AutonavState {
   AN_TO_JUMP = 0,
   AN_JUMP_BRAKE = 1,
   AN_TO_POSITION = 2,
   AN_TO_PLANET = 3,
   AN_PLANET_BRAKE = 4,
   AN_FOLLOW = 5,
   AN_BOARD = 6,
};

// The current time-compression factor (dt_mod follows it).
extern double tc_mod;
extern int tc_rampdown;
extern double tc_down;

// Autonav to the jump target or the planet target.
void player_autonavStart(void);
// From the star map's button: to the jump target; closes that window.
void player_autonavStartWindow(unsigned int wid);
void player_autonavPnt(const char* name);
void player_autonavPil(unsigned int id);
void player_autonavBoard(unsigned int id);
// To a point in space (the mouse handler's click).
void player_autonavPos(double x, double y);
// Common start; 1 started, 0 refused.
int player_autonavSetup(void);
// Stops silently.
void player_autonavEnd(void);
// Threat and damage check, each step while autonav runs.
void player_autonavShouldResetSpeed(void);
// One step of autonav's steering (from player_think).
void player_autonav(void);
// Ceiling of time compression.
double player_dt_max(void);
// The base game speed: dt_mod of the configuration times the ship's time
// modifiers, times the player's speed factor when speed is set.
double player_baseSpeed(int speed);
