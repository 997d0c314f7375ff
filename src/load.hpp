// Ordered loading and unloading of all game data, with the loading screen.
#pragma once

int load_all(void);
// Starts reading the files of the loaders with many images (commodities, effects,
// outfits, ships) on the thread pool, with their images' decoding, so that both
// overlap making the window; load_all takes what was read and frees the rest.
void load_readAhead(void);
void unload_all(void);

// Chooses the loading picture at random and starts decoding it on the thread pool
// (gl_texPrefetch), so that decoding overlaps making the window; loadscreen_load
// then shows that picture. Without it, loadscreen_load chooses (the same draw).
void loadscreen_prefetch(void);
// After loadscreen_prefetch and with the shared fonts open, before the window is
// made: opens the tip's font, reads the tip and starts the glyphs of the screen's
// texts (and flight's ASCII) on the pool; loadscreen_load adds them to the atlases.
void loadscreen_prefetchText(void);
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
 * Saved games: reading one, the list of them and the load window.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include <libxml/tree.h>

#include "array.hpp"
#include "vtime.hpp"

// One saved game of the list; every field read from the file.
struct SaveSummary {
   std::string name;        // "annotation" (a snapshot's differs from player_name)
   std::string player_name;
   std::string path;        // "saves/<file>"
   std::string version;
   std::string data;
   std::string planet;      // where the player was landed
   std::string system;
   int has_system = 0;
   vtime_t date = 0;
   uint64_t credits = 0;
   std::string ship_name;
   std::string ship_model;
};
// Rebuilds the list from "saves/" of the search path: newest first, each backup
// right after its save; a file is listed exactly when load_xml_parsePhysFS opens it.
void load_refresh(void);
void load_free(void);
// The list (an Array, possibly empty) as the last load_refresh left it.
const SaveSummary* load_getList(void);
// Whether a file name of "saves/" is listed (".vs", ".vs.backup", ".vs.snapshot").
int load_isSaveName(const char* name);
// Opens the load-game window.
void load_loadGameMenu(void);
void load_menu_update(unsigned int wid, const char* str);
void load_menu_load(unsigned int wid, const char* str);
void load_menu_delete(unsigned int wid, const char* str);
void load_menu_close(unsigned int wid, const char* str);
// Replaces the game by the saved game at `file` (relative to the write
// directory); version is the file's, or none. 0, or -1 with the player told: a
// file that is gone or does not parse leaves the game as it was.
int load_gameInternal(const char* file, const char* version);
// Opens a saved game of the write directory (plain or gzip): what every reader of
// one (the list, the main menu, the load, the death menu's reload) parses,
// through load_parseSave. None on failure, with the warning "Unable to parse
// save path".
xmlDocPtr load_xml_parsePhysFS(const char* file);
// The rules of a saved game, in one place: every reader applies them to a file,
// and the writer to the bytes it is about to put on disk, so that it never
// writes what would not read back. `data` is the file as stored, plain or gzip;
// at most load_maxDocument bytes, as stored and once inflated; at most
// load_maxNodes nodes (elements, attributes, texts), which bounds the parser's
// memory; a linear check first refuses what only a crafted file holds
// (attributes by the hundred on one element, names past any the layout uses),
// so parsing costs time linear in the file; no network, DTD or entities. None
// when any rule refuses, with a warning naming `name` for the size and node
// bounds (the ones a game of a script's making can meet).
xmlDocPtr load_parseSave(const char* data, size_t len, const char* name);
// Test point: how often load_parseSave was called (every check and every read
// of a saved game).
extern int load_parseSaveCalls;
extern size_t load_maxDocument;
// Far above the largest game the game writes (a 40,000-entry ship log makes
// 280,000 nodes); a file at the bound costs the parser about 140 MB and a
// second or two.
extern size_t load_maxNodes;
// Applies a saved game's universe modifications; warns for a broken file.
int load_gameDiff(const char* path);
