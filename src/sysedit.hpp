// The developer's star-system editor: planets and jump points of one system placed
// and scaled; the planet and jump editors opened on its selection; and the editors'
// shared drawing of the whole galaxy.
#pragma once

#include <SDL.h>

struct StarSystem;
struct glTexture;
struct glColour;

// What a selection entry points at: a planet or a jump point of the edited system,
// by its index in the system's planet or jump-point list.
#define SELECT_NONE 0
#define SELECT_PLANET 1
#define SELECT_JUMPPOINT 2

struct Select_t {
   int type;  // SELECT_*
   int index; // in sysedit_sys->planets or sysedit_sys->jumps
};

// Zoom limits: 1.2^-23 (the zoom at opening) and 1.2.
#define SYSEDIT_ZOOM_MIN 0.0150949382549704
#define SYSEDIT_ZOOM_MAX 1.2

// Editor state shared by the system editor (sysedit.cpp) and the planet and jump
// editors (sysedit_edit.cpp). Main thread only.
extern StarSystem* sysedit_sys;      // the system being edited (null while closed)
extern unsigned int sysedit_wid;     // the system editor's window (0 while closed)
extern unsigned int sysedit_widEdit; // the planet or jump editor opened from it
extern Select_t* sysedit_select;     // the selection, sysedit_nselect entries used
extern int sysedit_nselect;

// Opens the editor on a system (called by the universe editor).
void sysedit_open(StarSystem* sys);
// "E&xit" and Enter: the system written (with autosave), presences rebuilt.
void sysedit_close(unsigned int wid, const char* str);
// Scales a system: its radius and every planet and jump point position are
// multiplied by the factor; then every system's jumps are rebuilt.
void sysedit_sysScale(StarSystem* sys, double factor);
// The whole galaxy as the editors show it (every system, lane and decorator,
// whatever the player knows) in the box at (bx, by) of size w x h, universe origin
// at (x0, y0) on screen, systems of radius r.
void sysedit_renderMap(double bx, double by, double w, double h, double x0, double y0, double r);

// Selection: appending an entry, emptying it; the editor's buttons follow it.
void sysedit_selectAdd(Select_t sel);
void sysedit_deselect(void);
void sysedit_checkButtons(void);
// "Rename" of the system editor and of the planet editor: renames every selected planet.
void sysedit_btnRename(unsigned int wid, const char* str);

// The other buttons of the editor window.
void sysedit_buttonZoom(unsigned int wid, const char* str); // "btnZoomIn" / "btnZoomOut"
void sysedit_btnGrid(unsigned int wid, const char* str);
void sysedit_btnReset(unsigned int wid, const char* str);
void sysedit_btnScale(unsigned int wid, const char* str);
void sysedit_btnNew(unsigned int wid, const char* str);
void sysedit_btnRemove(unsigned int wid, const char* str);
void sysedit_btnEdit(unsigned int wid, const char* str);
int sysedit_keys(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);

// The system view widget: mouse (x, y from the widget's lower-left corner, y up;
// ry positive downward) and drawing.
int sysedit_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx, double ry,
                  void* data);
void sysedit_render(double bx, double by, double w, double h, void* data);
// One sprite cell (rows from the top of the sheet) at system position (x, y),
// the system's centre at (bx, by) on screen; colour null for the default.
void sysedit_renderSprite(const glTexture* gfx, double bx, double by, double x, double y, int sx, int sy,
                          const glColour* c, int selected, const char* caption);

// Read-outs of the view (zoom, centre in zoomed system units, grid shown).
double sysedit_getZoom(void);
void sysedit_getPos(double* x, double* y);
int sysedit_gridShown(void);

// The planet editor and the jump editor, each on the first selection entry
// (sysedit_edit.cpp).
void sysedit_editPnt(void);
void sysedit_editJump(void);
