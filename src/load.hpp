// Ordered loading and unloading of all game data, with the loading screen.
#pragma once

int load_all(void);
void unload_all(void);

// Chooses the loading picture at random and starts decoding it on the thread pool
// (gl_texPrefetch), so that decoding overlaps making the window; loadscreen_load
// then shows that picture. Without it, loadscreen_load chooses (the same draw).
void loadscreen_prefetch(void);
void loadscreen_load(void);
// Whether a path listed below "gfx/loading/" is a loading picture: a file of that
// folder itself whose extension, after the last "." that is not the name's first
// character, is exactly "webp".
int loadscreen_isPicture(const char* path);
void loadscreen_render(double done, const char* msg);
void loadscreen_unload(void);

// Handles the window events pending during loading: a quit request sets `quit`.
// Loaders call it before each file or entry and stop reading once `quit` is set.
void load_pollEvents(void);

// Observation points for tests, null unless set. loadscreen_hook sees every
// loading-screen frame after it is drawn and before it is shown, with the text
// actually printed (none for a frame without message). load_stepHook is called
// with a short name before each loading and each unloading step runs;
// load_stepEndHook with the same name after each loading step (the loading
// benchmark times the steps between the two, without the loading screen).
extern void (*loadscreen_hook)(double done, const char* shown);
extern void (*load_stepHook)(const char* step);
extern void (*load_stepEndHook)(const char* step);

/*
 * Saved-game list and load window (stand-in until the saved games are built).
 */
#include <string>
#include "array.hpp"

// One saved game of the list.
struct SaveSummary {
   std::string name;
   std::string path;   // "saves/<file>"
   std::string planet; // where the player was landed
};
// Rebuilds the list from "saves/" of the search path, newest first.
void load_refresh(void);
// The list (an Array, possibly empty) as the last load_refresh left it.
const SaveSummary* load_getList(void);
// Opens the load-game window.
void load_loadGameMenu(void);
// Applies a saved game's universe modifications; warns for a broken file.
int load_gameDiff(const char* path);
