// The ship computer ("wdwInfo"): seven tabs on the pilot, the ship, its weapon
// sets, cargo, missions, standings and ship log, and the "Select GUI" window.
#pragma once

#include "equipment_slot.hpp"

// Tab indices, in tab order.
enum InfoWindowIndex {
   INFO_WIN_MAIN = 0,
   INFO_WIN_SHIP = 1,
   INFO_WIN_WEAP = 2,
   INFO_WIN_CARGO = 3,
   INFO_WIN_MISN = 4,
   INFO_WIN_STAND = 5,
   INFO_WIN_SHIPLOG = 6,
   INFO_WINDOWS = 7,
};

extern unsigned int info_wid;       // the window, 0 while closed
extern unsigned int* info_windows;  // the tab sub-windows (the tab widget's), null while closed
extern SlotWidgetState info_eq_weaps; // the Weapons tab's slot widget
extern int info_updating;           // 1 while info_update runs
// Read-outs for tests: the tab last asked for (-1 none) and how often it was asked.
extern int info_lastWindow;
extern int info_opens;

// Opens the window on a tab, or closes it when it is open and on top.
void menu_info(int tab);
// Closes the window (every tab's "Close" and the window's Escape).
void info_close(unsigned int wid, const char* str);
inline void info_close(void) {
   info_close(0, nullptr);
}
// Refreshes the visible tab; nothing while the window is closed.
void info_update(void);
void info_changeTab(unsigned int wid, const char* str, int old, int tab);

// The tabs' builders, each given its sub-window.
void info_openMain(unsigned int wid);
void info_openShip(unsigned int wid);
void info_openWeapons(unsigned int wid);
void info_openCargo(unsigned int wid);
void info_openMissions(unsigned int wid);
void info_openStandings(unsigned int wid);
void info_openShipLog(unsigned int wid);
// Refreshes of the cargo and missions tabs that info_update runs.
void info_updateCargo(unsigned int wid);
void info_updateMissions(unsigned int wid);

// The range text of a ship: "%d jump(s)" or "∞ jumps"; returns buf.
char* info_rangeText(char* buf, int size, double fuel, double per_jump);

// "Select GUI".
void info_setGui(unsigned int wid, const char* str);
void setgui_load(unsigned int wid, const char* str);
void setgui_close(unsigned int wid, const char* str);
void info_toggleGuiOverride(unsigned int wid, const char* name);
// The GUI in effect, none without a live player ship.
const char* info_guiInEffect(void);

// Ship and Weapons tabs.
void ship_update(unsigned int wid);
void weapons_genList(unsigned int wid);
void weapons_update(unsigned int wid, const char* str);
void weapons_fire(unsigned int wid, const char* str);
void weapons_inrange(unsigned int wid, const char* str);
void weapons_autoweap(unsigned int wid, const char* str);
void aim_lines(unsigned int wid, const char* str);
void weapons_renderLegend(double x, double y, double w, double h, void* data);
