// The developer's map-outfit editor: up to 100 systems picked on the galaxy map
// and written out as a map outfit, or read back from the data pack's map outfits.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

struct StarSystem;

#define MAPEDIT_MAX_SYS 100

// A map outfit of the data pack, as the open dialogue lists it.
struct MapOutfitInfo {
   std::string file;        // as listed in "outfits/maps/"
   std::string name;
   std::string description; // empty when absent
   int nsys = 0;            // "sys" elements in the file
   int64_t price = 1000;
   int rarity = 0;
};

// Button callback of the editors menu: opens the editor.
void mapedit_open(unsigned int wid, const char* str);

// The editor window's callbacks.
int mapedit_keys(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);
void mapedit_render(double bx, double by, double w, double h, void* data);
int mapedit_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double xrel,
                  double yrel, void* data);
void mapedit_buttonZoom(unsigned int wid, const char* str);
void mapedit_clear(unsigned int wid, const char* str);
void mapedit_btnOpen(unsigned int wid, const char* str);
void mapedit_btnSaveMapAs(unsigned int wid, const char* str);
void mapedit_close(unsigned int wid, const char* str);
void mapedit_selectText(void);

// The open dialogue's callbacks.
void mapedit_loadMapMenu_update(unsigned int wid, const char* str);
void mapedit_loadMapMenu_load(unsigned int wid, const char* str);
void mapedit_loadMapMenu_close(unsigned int wid, const char* str);

// Writes the selection and the fields as the map outfit "<dev_save_map>/<file>.xml".
// The file name is a base name (letters, digits, "_", "-"; a trailing ".xml" is
// dropped); an existing file is replaced only after the developer agrees.
// 0 written; -1 refused, declined or failed (the developer is told; an old file stays).
int mapedit_saveMap(const char* file, const char* name, const char* description, int64_t price, int rarity);

// Read-outs for the editor's tests.
unsigned int mapedit_window(void);
unsigned int mapedit_loadWindow(void);
int mapedit_selectedCount(void);
StarSystem* mapedit_selected(int i);
StarSystem* mapedit_lastClicked(void); // null when none
double mapedit_getZoom(void);
void mapedit_getPos(double* x, double* y);
int mapedit_mapCount(void);
const MapOutfitInfo* mapedit_map(int i);
// Whether a typed file name is a plain base name (the test the save applies).
int mapedit_fileNameOk(const std::string& base);
