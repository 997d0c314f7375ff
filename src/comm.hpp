// The communication window "wdwComm": hailing a ship or a planet, its picture,
// faction and standing, and the bribe, fuel and escort-order exchanges that the
// ship's AI memory or the planet's landing state decide.
#pragma once

struct Pilot;
struct Planet;
struct glTexture;

extern Pilot* comm_pilot;   // the ship talked to, none
extern Planet* comm_planet; // the planet talked to, none
extern int comm_autonav;    // the planet window was opened by autonav

// Opens the window for a ship, or closes an open comm window; 0.
int comm_openPilot(unsigned int id);
// Opens the window for a planet, or closes an open comm window; 0.
int comm_openPlanet(Planet* planet, int autonav);
// Builds the common window (takes the picture's share); the window id.
unsigned int comm_open(glTexture* gfx, int faction, int override, int bribed, const char* name);
// 1 when the comm window is open.
int comm_isOpen(void);
// Asked by a "hail" hook: the window being opened stays shut.
void comm_queueClose(void);
// Set by comm_queueClose until the opening that reads it.
extern int comm_commClose;
// String value of the comm pilot's AI memory key, or none.
const char* comm_getString(const char* key);
