// Landing and the spaceport: the landing state, the landing window "wdwLand"
// with its main tab and the tab plumbing the shops plug into, and the take-off.
#pragma once

#include <cstdint>
#include <string>

#include "space.hpp"
#include "vlua.hpp"

struct glTexture;

// The tabs a landing window can have, in their order.
enum LandWindowIndex {
   LAND_WINDOW_MAIN = 0,
   LAND_WINDOW_BAR = 1,
   LAND_WINDOW_MISSION = 2,
   LAND_WINDOW_OUTFITS = 3,
   LAND_WINDOW_SHIPYARD = 4,
   LAND_WINDOW_EQUIPMENT = 5,
   LAND_WINDOW_COMMODITY = 6,
   LAND_NUMWINDOWS = 7,
};

// Which tab contents the current window has built (land_generated).
#define LAND_GEN_BAR 0x2
#define LAND_GEN_MISSION 0x4
#define LAND_GEN_OUTFITS 0x8
#define LAND_GEN_SHIPYARD 0x10
#define LAND_GEN_EQUIPMENT 0x20
#define LAND_GEN_COMMODITY 0x40

// What happened during this landing (land_visited).
#define LAND_VISITED_LANDMISN 0x1
#define LAND_VISITED_COMMODITY 0x2
#define LAND_VISITED_BAR 0x4
#define LAND_VISITED_OUTFITS 0x8
#define LAND_VISITED_SHIPYARD 0x10
#define LAND_VISITED_EQUIPMENT 0x20
#define LAND_VISITED_MISSION 0x40

extern int landed;                           // 1 from the main tab's build until land_cleanup
extern Planet* land_planet;                  // the planet landed on, none in space
extern int land_loaded;                      // 1 once the landing window is complete
extern int land_takeoff;                     // a script asked to take off at the next chance
extern unsigned int land_wid;                // the landing window, 0 none
extern unsigned int* land_windows;           // the tab sub-windows (the tabbed widget's, borrowed)
extern int land_windowsMap[LAND_NUMWINDOWS]; // each tab's position in the window, -1 absent
extern int last_window;                      // the tab last shown (LandWindowIndex)
extern unsigned int land_generated;          // LAND_GEN_* bits
extern unsigned int land_visited;            // LAND_VISITED_* bits
extern int land_regen;                       // close handlers to skip during a rebuild
extern int updating_tabs;                    // 1 while land_updateTabs runs
extern glTexture* gfx_exterior;              // the planet's picture, one share
extern vlua_env rescue_env;                  // the rescue script's environment, -2 none

// The sub-window of a tab, 0 when the planet lacks it.
unsigned int land_getWid(int window);

// Lands the player on a planet (loaded: called by the saved-game reader).
void land(Planet* p, int loaded);
// Builds or rebuilds the landing window (restore: back to the last tab).
void land_genWindows(int loaded, int restore);
// The landing window's tab-change handler (also used by scripts).
void land_changeTab(unsigned int wid, const char* wgt, int old, int tab);
// Refreshes the landing window's visible tab.
void land_updateTabs(void);
// Rewrites the main tab's summary and the snapshot button's state.
void land_updateMainTab(void);
// Ends the landing.
void land_cleanup(void);
// Close handler of "wdwLand".
void land_cleanupWindow(unsigned int wid, const char* name);
// "Save Snapshot" button.
void spaceport_saveSnapshot(unsigned int wid, const char* name);

// The population as the summary prints it: whole up to 999, then "1.2×10³".
std::string land_populationText(uint64_t population);
// The landing window's size on a screen of w × h; -1 × -1 for full screen.
void land_windowSize(int sw, int sh, int* w, int* h);

// Leaves the planet; delay advances the calendar by the take-off time.
void takeoff(int delay);
// "Take Off" button of every tab.
void land_buttonTakeoff(unsigned int wid, const char* name);
