// The developer's universe editor: a full-screen window over the galaxy in which
// star systems are created, selected, moved, joined by jump routes, found, renamed
// and edited, and from which every system and planet is written back as XML.
#pragma once

#include <SDL.h>

#include <string>

struct StarSystem;

// Editor modes: what the next click on the map does.
#define UNIEDIT_DEFAULT 0
#define UNIEDIT_JUMP 1    // toggles jump routes between the selection and the system clicked
#define UNIEDIT_NEWSYS 2  // creates a system

// Zoom limits: 1.2^-5 and 1.2^5.
#define UNIEDIT_ZOOM_MIN 0.40187757201646096
#define UNIEDIT_ZOOM_MAX 2.48832

// Button callback of the editors menu: opens the editor.
void uniedit_open(unsigned int wid, const char* str);
void uniedit_close(unsigned int wid, const char* str);
void uniedit_save(unsigned int wid, const char* str);
// Check-box callback (shared with the system editor): conf.devautosave follows
// "chkEditAutoSave" of the window.
void uniedit_autosave(unsigned int wid, const char* str);
void uniedit_btnJump(unsigned int wid, const char* str);
void uniedit_btnNew(unsigned int wid, const char* str);
void uniedit_btnOpen(unsigned int wid, const char* str);
void uniedit_buttonZoom(unsigned int wid, const char* str);
int uniedit_keys(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);

// Selection.
void uniedit_deselect(void);
void uniedit_selectAdd(StarSystem* sys);
void uniedit_selectRm(StarSystem* sys);
void uniedit_selectText(void);
// Removes from sys the first jump point towards target (a warning when none).
void uniedit_jumpRm(StarSystem* sys, StarSystem* target);

// The file-name form of a name: printable ASCII only, punctuation dropped, blanks
// made underscores, letters in lower case ("Sol's Rest-2" -> "sols_rest2"). Empty
// for a name of no ASCII letters or digits.
std::string uniedit_nameFilter(const char* name);

// The map widget.
void uniedit_render(double bx, double by, double w, double h, void* data);
void uniedit_renderOverlay(double bx, double by, double w, double h, void* data);
int uniedit_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx, double ry,
                  void* data);

// Dialogues: find, rename, the property editor and its virtual assets.
void uniedit_btnFind(unsigned int wid, const char* str);
void uniedit_findSearch(unsigned int wid, const char* str);
void uniedit_centerSystem(unsigned int wid, const char* str);
void uniedit_findSysClose(unsigned int wid, const char* str);
void uniedit_btnRename(unsigned int wid, const char* str);
void uniedit_renameSys(void);
void uniedit_btnEdit(unsigned int wid, const char* str);
void uniedit_btnEditRename(unsigned int wid, const char* str);
void uniedit_editSysClose(unsigned int wid, const char* str);
void uniedit_editGenList(unsigned int wid);
void uniedit_btnEditRmAsset(unsigned int wid, const char* str);
void uniedit_btnEditAddAsset(unsigned int wid, const char* str);
void uniedit_btnEditAddAssetAdd(unsigned int wid, const char* str);

// Read-outs of the editor's state (0 / none while it is closed).
unsigned int uniedit_window(void);
int uniedit_getMode(void);
double uniedit_getZoom(void);
void uniedit_getPos(double* x, double* y);
int uniedit_selectedCount(void);
StarSystem* uniedit_selected(int i);
