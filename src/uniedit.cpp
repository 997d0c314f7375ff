// The developer's universe editor: the galaxy map in a full-screen window where
// systems are created, selected, moved, panned and zoomed over, joined by jump
// routes, found, renamed and edited, and written back with the XML writers.
#include "uniedit.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "dev_planet.hpp"
#include "dev_system.hpp"
#include "dev_xml.hpp"
#include "dialogue.hpp"
#include "economy.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "map.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "pause.hpp"
#include "space.hpp"
#include "sysedit.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/cust.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "unidiff.hpp"
#include "velk.hpp"
#include "vxml.hpp"

#define BUTTON_WIDTH 80
#define BUTTON_HEIGHT 30
#define HIT_RADIUS2 225.     // a click within 15 pixels of a system hits it
#define DRAG_TRAVEL 10       // pixels a pending press may travel before it moves the selection
#define DRAG_DELAY 300       // milliseconds after which a pending press moves the selection
#define CLICK_TIME 299       // a release this soon after the press, with little travel, is a click
#define CLICK_TRAVEL 9
#define DCLICK_TIME 599      // a second press this soon on the only selected system opens it
// The longest name the creation, rename and find inputs accept; it is the maximum length handed to
// each of those input widgets.
#define UNIEDIT_NAME_MAX 32
// Every character but the digits, the blank and + , . : ; ? : no signs, no letters.
#define NUMBER_FILTER "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ[]{}()-=*/\\'\"~<>!#$%^&|_@`"

/*
 * The editor's state. The selection holds system ids, not pointers: creating a
 * system may move the system table.
 */
static unsigned int uniedit_wid = 0;
// The property editor's window, or 0 when it is closed; the asset picker refreshes the list in
// this window, not in its own.
static unsigned int uniedit_widEdit = 0;
static unsigned int uniedit_widFind = 0;
// UNIEDIT_DEFAULT, UNIEDIT_NEWSYS or UNIEDIT_JUMP. A press in either special mode acts once and
// then returns to the default; Escape also returns to it.
static int uniedit_mode = UNIEDIT_DEFAULT;
// The view offset in zoomed pixels, which is universe units times uniedit_zoom. That is why a zoom
// change rescales it and why centring on a system multiplies its position by the zoom.
static double uniedit_xpos = 0.;
static double uniedit_ypos = 0.;
static double uniedit_zoom = 1.;
// Selected system ids, used as indices into systems_stack and compared with StarSystem::id.
static std::vector<int> uniedit_sys;
// The last pointer position inside the map widget; the overlay draws the mode tip there.
static double uniedit_mx = 0., uniedit_my = 0.;
// A press on empty space is panning the view until the release.
static int uniedit_drag = 0;
// A press on a system is pending. Motion moves the whole selection once the press has travelled or
// waited long enough, and the release may turn it into a click.
static int uniedit_dragSys = 0;
static int uniedit_tsys = -1;   // the already selected system a pending press landed on
static int uniedit_tadd = 0;    // that press was made without Ctrl
// Ticks at the last press. Elapsed times are taken by unsigned subtraction, so a wrap of the tick
// counter still gives the right difference.
static uint32_t uniedit_dragTime = 0;
// Pixels travelled since the last press, summed as |rx|+|ry| truncated per event. A double click
// also checks it, so travel from the previous press counts there.
static int uniedit_moved = 0;

// Find dialogue results.
struct FoundResult {
   int planet = -1;  // planet id, -1 for a system result
   int sys = -1;     // the system (of the planet)
   std::string display;
};
// The find list's rows in list order, after sorting, so a list position indexes it directly. It is
// cleared when the find window closes.
static std::vector<FoundResult> found_cur;

static void uniedit_buttonZoomIn(void);
static void uniedit_buttonZoomOut(void);

/*
 * Read-outs.
 */

unsigned int uniedit_window(void) {
   return uniedit_wid;
}
int uniedit_getMode(void) {
   return uniedit_mode;
}
double uniedit_getZoom(void) {
   return uniedit_zoom;
}
void uniedit_getPos(double* x, double* y) {
   *x = uniedit_xpos;
   *y = uniedit_ypos;
}
int uniedit_selectedCount(void) {
   return (int)uniedit_sys.size();
}
// Returns nullptr out of range. The pointer goes into systems_stack and is only good until the
// table moves, which creating a system may do.
StarSystem* uniedit_selected(int i) {
   if (i < 0 || i >= (int)uniedit_sys.size())
      return nullptr;
   return &systems_stack[uniedit_sys[i]];
}

/*
 * File names and writing.
 */

std::string uniedit_nameFilter(const char* name) {
   std::string out;
   for (const char* c = name != nullptr ? name : ""; *c != '\0'; c++) {
      unsigned char ch = (unsigned char)*c;
      if (ch < 32 || ch > 126)
         continue;
      if (ch == ' ')
         out += '_';
      else if (isalnum(ch))
         out += (char)tolower(ch);
      // Every other printable character is punctuation: dropped.
   }
   return out;
}

// A system by its exact name, without the lookup's warning.
static StarSystem* uniedit_findSys(const char* name) {
   // A case-sensitive exact comparison; the first match in table order wins.
   for (int i = 0; i < array_size(systems_stack); i++)
      if (systems_stack[i].name == name)
         return &systems_stack[i];
   return nullptr;
}

// Why a name cannot be a system's (other than `self`): an empty string when it can.
static std::string uniedit_nameRefusal(const char* name, const StarSystem* self) {
   // Checks run in order: control characters, an exact duplicate, an empty file stem, then a stem
   // shared with another system. The exact-duplicate check does not skip `self`, so keeping one's
   // own name is refused. Renaming "Foo" to "foo" passes: no exact match, and the shared stem
   // "foo" is its own.
   char buf[512];
   // Such a name could not be written into the system's file, nor into the
   // files of the systems that jump to it.
   if (!vxml_canWriteName(name))
      return _("A Star System's name cannot hold control characters.");
   if (uniedit_findSys(name) != nullptr) {
      snprintf(buf, sizeof(buf), _("The Star System '%s' already exists!"), name);
      return buf;
   }
   std::string file = uniedit_nameFilter(name);
   // A name of punctuation only, such as "!!!", filters down to nothing.
   if (file.empty()) {
      snprintf(buf, sizeof(buf), _("The name '%s' has no letters or digits to name the system's file after."), name);
      return buf;
   }
   // "Alpha.Centauri" and "AlphaCentauri" both filter to "alphacentauri", so the second name is
   // refused while the first system exists.
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* o = &systems_stack[i];
      if (o != self && uniedit_nameFilter(o->name.c_str()) == file) {
         snprintf(buf, sizeof(buf), _("The name '%s' would share the file '%s.xml' with the Star System '%s'!"), name,
                  file.c_str(), o->name.c_str());
         return buf;
      }
   }
   return "";
}

// Writes one system; a failure is told to the developer, and the editor goes on.
static void uniedit_saveSys(StarSystem* sys) {
   // A nonzero result from the writer counts as a failure.
   if (dsys_saveSystem(sys) != 0)
      dialogue_alert(_("The Star System '%s' could not be saved: see the log."), sys->name.c_str());
}

// Writes only while the autosave setting is on; explicit saves call uniedit_saveSys directly.
static void uniedit_autosaveSys(StarSystem* sys) {
   if (conf.devautosave)
      uniedit_saveSys(sys);
}

/*
 * Opening and closing.
 */

void uniedit_open(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // Only one editor: a call while the recorded window still exists does nothing.
   if (uniedit_wid != 0 && window_existsID(uniedit_wid))
      return;
   // 1.-2. Paused, on the universe as its files describe it.
   pause_game();
   map_zoom = 1.;
   diff_removeAll();

   // 3.
   uniedit_mode = UNIEDIT_DEFAULT;
   uniedit_drag = 0;
   uniedit_dragSys = 0;
   uniedit_tsys = -1;
   // The view starts centred on the universe origin at zoom 1, matching map_zoom set above.
   uniedit_xpos = 0.;
   uniedit_ypos = 0.;
   uniedit_zoom = 1.;
   uniedit_sys.clear();

   // 4. The window.
   int sw = gl_screen.w, sh = gl_screen.h;
   unsigned int w = window_create("wdwUniverseEditor", _("Universe Editor"), -1, -1, -1, -1);
   uniedit_wid = w;
   window_handleKeys(w, uniedit_keys);
   window_addButtonKey(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("E&xit"), uniedit_close, SDLK_x);
   window_addCheckbox(w, -150, 25, sw / 2 - 150, 20, "chkEditAutoSave", _("Automatically save changes"),
                      uniedit_autosave, conf.devautosave);
   window_addButton(w, -20, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnSave", _("Save All"), uniedit_save);
   window_addButtonKey(w, -20, 170, BUTTON_WIDTH, BUTTON_HEIGHT, "btnJump", _("&Jump"), uniedit_btnJump, SDLK_j);
   window_addButtonKey(w, -20, 220, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRename", _("&Rename"), uniedit_btnRename,
                       SDLK_r);
   window_addButtonKey(w, -20, 270, BUTTON_WIDTH, BUTTON_HEIGHT, "btnEdit", _("&Edit"), uniedit_btnEdit, SDLK_e);
   window_addButtonKey(w, -20, 320, BUTTON_WIDTH, BUTTON_HEIGHT, "btnNew", _("&New Sys"), uniedit_btnNew, SDLK_n);
   window_addButtonKey(w, -20, 370, BUTTON_WIDTH, BUTTON_HEIGHT, "btnOpen", _("&Open"), uniedit_btnOpen, SDLK_o);
   window_addButtonKey(w, -20, 420, BUTTON_WIDTH, BUTTON_HEIGHT, "btnFind", _("&Find"), uniedit_btnFind, SDLK_f);
   window_addButton(w, 40, 20, 30, 30, "btnZoomIn", "+", uniedit_buttonZoom);
   window_addButton(w, 80, 20, 30, 30, "btnZoomOut", "-", uniedit_buttonZoom);
   int fh = gl_smallFont.h;
   window_addText(w, -20, -40, 100, 20, 0, "txtSNebula", &gl_smallFont, &cFontWhite, _("Nebula:"));
   window_addText(w, -10, -(45 + fh), 110, 60, 0, "txtNebula", &gl_smallFont, &cFontWhite, _("N/A"));
   window_addText(w, -20, -100, 100, 20, 0, "txtSPresence", &gl_smallFont, &cFontWhite, _("Presence:"));
   window_addText(w, -10, -(105 + fh), 110, 140, 0, "txtPresence", &gl_smallFont, &cFontWhite, _("N/A"));
   window_addText(w, 140, 10, sw / 2 - 140, 30, 0, "txtSelected", &gl_smallFont, &cFontWhite, nullptr);
   // The map widget: drawing goes through uniedit_render, every mouse event through uniedit_mouse,
   // and the overlay draws the mode tip.
   window_addCust(w, 20, -40, sw - 150, sh - 100, "cstSysEdit", 1, uniedit_render, uniedit_mouse, nullptr);
   window_custSetClipping(w, "cstSysEdit", 1);
   window_custSetOverlay(w, "cstSysEdit", uniedit_renderOverlay);
   // The selection was just emptied. This call greys out the buttons that need one and resets the
   // read-outs now that the window exists.
   uniedit_deselect();
}

// Positions may have been dragged, so each system's jump geometry is rebuilt from them before the
// game resumes.
void uniedit_close(unsigned int wid, const char* str) {
   (void)str;
   uniedit_deselect();
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
   if (paused)
      unpause_game();
   window_destroy(wid);
   if (wid == uniedit_wid)
      uniedit_wid = 0;
}

// Both writers' results are summed as the number of files that failed, and one alert reports the
// total with the plural form.
void uniedit_save(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   int failed = dsys_saveAll();
   failed += dpl_saveAll();
   if (failed > 0)
      dialogue_alert(n_("%d file could not be saved: see the log.", "%d files could not be saved: see the log.",
                        failed),
                     failed);
}

// A negative checkbox state is ignored, leaving the setting as it was.
void uniedit_autosave(unsigned int wid, const char* str) {
   (void)str;
   int state = window_checkboxState(wid, "chkEditAutoSave");
   if (state >= 0)
      conf.devautosave = state;
}

// The next press on a system toggles jump routes between it and the selection (see
// uniedit_toggleJump).
void uniedit_btnJump(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   uniedit_mode = UNIEDIT_JUMP;
}

// The next press on the map creates a system at that point, even on top of another.
void uniedit_btnNew(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   uniedit_mode = UNIEDIT_NEWSYS;
}

// The system editor opens only when exactly one system is selected.
void uniedit_btnOpen(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (uniedit_sys.size() != 1)
      return;
   sysedit_open(&systems_stack[uniedit_sys[0]]);
}

// Escape cancels a pending mode and is consumed; every other key returns 0 and is left to others.
int uniedit_keys(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)wid;
   (void)mod;
   if (key == SDLK_ESCAPE) {
      uniedit_mode = UNIEDIT_DEFAULT;
      return 1;
   }
   return 0;
}

/*
 * Zoom.
 */

static void uniedit_setZoom(double zoom) {
   // Keeps the same universe point at the centre. Universe x 100 shows at xpos 120 at zoom 1.2,
   // and at zoom 1.44 it becomes 144. map_zoom is kept equal to the editor's zoom.
   uniedit_xpos = uniedit_xpos / uniedit_zoom * zoom;
   uniedit_ypos = uniedit_ypos / uniedit_zoom * zoom;
   uniedit_zoom = zoom;
   map_zoom = zoom;
}

// From zoom 1, steps of 1.2 give 1.2, 1.44, 1.728 and about 2.0736. At or above 2.0736, the next
// press sets UNIEDIT_ZOOM_MAX instead of multiplying.
static void uniedit_buttonZoomIn(void) {
   // The last step lands exactly on the limit.
   uniedit_setZoom(uniedit_zoom >= 2.0736 ? UNIEDIT_ZOOM_MAX : uniedit_zoom * 1.2);
}

// 0.8333… is 1/1.2, so one step out undoes one step in (1.44 gives 1.2); the result never goes
// below UNIEDIT_ZOOM_MIN.
static void uniedit_buttonZoomOut(void) {
   uniedit_setZoom(std::max(UNIEDIT_ZOOM_MIN, uniedit_zoom * 0.8333333333333334));
}

// Dispatches on the button's name; a null name does nothing.
void uniedit_buttonZoom(unsigned int wid, const char* str) {
   (void)wid;
   if (str == nullptr)
      return;
   if (strcmp(str, "btnZoomIn") == 0)
      uniedit_buttonZoomIn();
   else if (strcmp(str, "btnZoomOut") == 0)
      uniedit_buttonZoomOut();
}

/*
 * Selection.
 */

static int uniedit_isSelected(const StarSystem* sys) {
   for (int id : uniedit_sys)
      if (id == sys->id)
         return 1;
   return 0;
}

// Safe to call when no editor window exists: the selection is cleared first, and the widgets are
// touched only if the window is there.
void uniedit_deselect(void) {
   uniedit_sys.clear();
   uniedit_sys.shrink_to_fit();
   if (uniedit_wid == 0 || !window_existsID(uniedit_wid))
      return;
   unsigned int w = uniedit_wid;
   window_disableButton(w, "btnJump");
   window_disableButton(w, "btnRename");
   window_disableButton(w, "btnEdit");
   window_disableButton(w, "btnOpen");
   window_modifyText(w, "txtSelected", _("No selection"));
   window_modifyText(w, "txtNebula", _("N/A"));
   window_modifyText(w, "txtPresence", _("N/A"));
}

// Keeps Open enabled exactly when one system is selected.
static void uniedit_openButton(void) {
   if (uniedit_wid == 0)
      return;
   if (uniedit_sys.size() == 1)
      window_enableButton(uniedit_wid, "btnOpen");
   else
      window_disableButton(uniedit_wid, "btnOpen");
}

// The id is appended without a duplicate check; the labels are refreshed before the buttons are
// enabled.
void uniedit_selectAdd(StarSystem* sys) {
   if (sys == nullptr)
      return;
   uniedit_sys.push_back(sys->id);
   uniedit_selectText();
   if (uniedit_wid == 0 || !window_existsID(uniedit_wid))
      return;
   window_enableButton(uniedit_wid, "btnJump");
   window_enableButton(uniedit_wid, "btnRename");
   window_enableButton(uniedit_wid, "btnEdit");
   uniedit_openButton();
}

// Removes the first matching id. If that empties the selection, uniedit_selectText falls back to
// uniedit_deselect, which greys out the buttons.
void uniedit_selectRm(StarSystem* sys) {
   for (size_t i = 0; i < uniedit_sys.size(); i++)
      if (uniedit_sys[i] == sys->id) {
         uniedit_sys.erase(uniedit_sys.begin() + (long)i);
         uniedit_selectText();
         uniedit_openButton();
         return;
      }
   WARN(_("Trying to remove system '%s' from selection when not selected."), sys->name.c_str());
}

// The names are joined with ", " and clipped to 4095 characters. An empty selection resets
// everything through uniedit_deselect. One system shows its presence and nebula; several show
// "Multiple selected".
void uniedit_selectText(void) {
   std::string names;
   for (size_t i = 0; i < uniedit_sys.size(); i++) {
      if (i > 0)
         names += ", ";
      names += systems_stack[uniedit_sys[i]].name;
   }
   if (names.size() > 4095)
      names.resize(4095);
   if (names.empty()) {
      uniedit_deselect();
      return;
   }
   if (uniedit_wid == 0 || !window_existsID(uniedit_wid))
      return;
   window_modifyText(uniedit_wid, "txtSelected", names.c_str());
   if (uniedit_sys.size() == 1) {
      const StarSystem* sys = &systems_stack[uniedit_sys[0]];
      map_updateFactionPresence(uniedit_wid, sys, 1);
      // A density of zero or below shows as no nebula.
      if (sys->nebula_density <= 0.)
         window_modifyText(uniedit_wid, "txtNebula", _("None"));
      else {
         char buf[128];
         snprintf(buf, sizeof(buf), _("%G Density\n%G GW Volatility"), sys->nebula_density,
                  sys->nebula_volatility);
         window_modifyText(uniedit_wid, "txtNebula", buf);
      }
   } else {
      window_modifyText(uniedit_wid, "txtNebula", _("Multiple selected"));
      window_modifyText(uniedit_wid, "txtPresence", _("Multiple selected"));
   }
}

// Removes only sys's jump to target, the first one found; callers remove the other direction
// themselves. Later jumps shift down.
void uniedit_jumpRm(StarSystem* sys, StarSystem* target) {
   for (int i = 0; i < array_size(sys->jumps); i++)
      if (sys->jumps[i].target_id == target->id) {
         array_erase(&sys->jumps, &sys->jumps[i], &sys->jumps[i + 1]);
         return;
      }
   WARN(_("Jump for system '%s' not found in system '%s' for removal."), target->name.c_str(), sys->name.c_str());
}

/*
 * Drawing.
 */

// Halves away from zero.
static double uniedit_round(double v) {
   return std::round(v);
}

// The marker radius is 6 below zoom 0.75, 20 above 2.5, and otherwise 8·zoom rounded; the formula
// meets both bounds at those zooms. Zoom 1.44 gives round(11.52) = 12.
void uniedit_render(double bx, double by, double w, double h, void* data) {
   (void)data;
   double z = uniedit_zoom;
   double r = (z < 0.75) ? 6. : (z > 2.5) ? 20. : uniedit_round(8. * z);
   // The widget centre minus the view offset, rounded to whole pixels, is where the universe
   // origin is drawn.
   double x0 = uniedit_round(bx + w / 2. - uniedit_xpos);
   double y0 = uniedit_round(by + h / 2. - uniedit_ypos);
   sysedit_renderMap(bx, by, w, h, x0, y0, r);
   // Selected systems get a white circle 1.5 times the marker radius around their zoomed position.
   for (int id : uniedit_sys) {
      const StarSystem* sys = &systems_stack[id];
      gl_drawCircle(x0 + z * sys->pos.x, y0 + z * sys->pos.y, 1.5 * r, &cWhite, 0);
   }
}

// The tip appears only in the two one-shot modes, at the pointer position last stored by
// uniedit_motion.
void uniedit_renderOverlay(double bx, double by, double w, double h, void* data) {
   (void)w;
   (void)h;
   (void)data;
   const char* tip = nullptr;
   if (uniedit_mode == UNIEDIT_NEWSYS)
      tip = _("Click to add a new system");
   else if (uniedit_mode == UNIEDIT_JUMP)
      tip = _("Click to toggle jump route");
   if (tip != nullptr)
      toolkit_drawAltText((int)(bx + uniedit_mx), (int)(by + uniedit_my), tip);
}

/*
 * The mouse.
 */

// A new system at a position (universe units), named by the developer: 0 made,
// -1 cancelled.
static int uniedit_newSys(double x, double y) {
   // Asks until a name is accepted: each refused name is freed and the dialogue reopens.
   // Cancelling returns -1 and creates nothing.
   char* name = nullptr;
   for (;;) {
      name = dialogue_inputRaw(_("New Star System Creation"), 1, UNIEDIT_NAME_MAX,
                               _("What do you want to name the new system?"));
      if (name == nullptr) {
         dialogue_alert(_("Star System creation aborted!"));
         return -1;
      }
      std::string why = uniedit_nameRefusal(name, nullptr);
      if (why.empty())
         break;
      dialogue_alert("%s", why.c_str());
      free(name);
   }
   // Created only after the dialogue loop, and the selection stores ids. The name is copied into
   // the system before its buffer is freed.
   StarSystem* sys = system_new();
   sys->name = name;
   free(name);
   // Defaults for a new system: no presences, 400 stars, radius 10000, radar range modifier 1,
   // placed at the clicked point.
   sys->presences = array_create<SystemPresence>();
   sys->stars = 400;
   sys->pos.x = x;
   sys->pos.y = y;
   sys->radius = 10000.;
   sys->rdr_range_mod = 1.;
   uniedit_deselect();
   uniedit_selectAdd(sys);
   uniedit_autosaveSys(sys);
   return 0;
}

// One direction only, auto-positioned, with radius 200. Every other field is zeroed by
// JumpPoint{}. The reference from array_grow is good only until the array next grows.
static void uniedit_jumpAdd(StarSystem* sys, StarSystem* target) {
   JumpPoint& jp = array_grow(&sys->jumps);
   jp = JumpPoint{};
   jp.from = sys;
   jp.target = target;
   jp.target_id = target->id;
   jp.radius = 200.;
   jp.flags = JP_AUTOPOS;
   jp.rdr_range_mod = 1.;
}

// Each selected system t decides for its own pair: if t already jumps to the clicked system, both
// directions are removed, otherwise both are added. With A and B selected, A–C linked and B–C not,
// clicking C unlinks A–C and links B–C.
static void uniedit_toggleJump(StarSystem* sys) {
   // Ids: adding jumps never moves the system table, but keep to one habit.
   int sid = sys->id;
   for (int tid : uniedit_sys) {
      StarSystem* t = &systems_stack[tid];
      StarSystem* s = &systems_stack[sid];
      int has = 0;
      for (int j = 0; j < array_size(t->jumps); j++)
         if (t->jumps[j].target_id == sid) {
            has = 1;
            break;
         }
      if (has) {
         uniedit_jumpRm(t, s);
         uniedit_jumpRm(s, t);
      } else {
         uniedit_jumpAdd(t, s);
         uniedit_jumpAdd(s, t);
      }
   }
   // Jump geometry is rebuilt for every system, then presences are rebuilt over the new routes.
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
   space_reconstructPresences();
   // The clicked system and each selected system are written, since the files of both ends list
   // the route.
   if (conf.devautosave) {
      uniedit_saveSys(&systems_stack[sid]);
      for (int tid : uniedit_sys)
         uniedit_saveSys(&systems_stack[tid]);
   }
   uniedit_selectText();
}

// Ctrl counts if either SDL's modifier state or the toolkit's held modifiers have it.
static int uniedit_ctrl(void) {
   return ((SDL_GetModState() | toolkit_heldMod()) & KMOD_CTRL) != 0;
}

// A press outside the widget is not consumed. px and py are the pointer relative to the universe
// origin in zoomed pixels. With w = 800, mx = 500 and xpos = 100, px is 200, which is universe x
// 100 at zoom 2.
static int uniedit_press(double mx, double my, double w, double h) {
   if (mx < 0. || mx > w || my < 0. || my > h)
      return 0;
   uint32_t now = velk_ticks();
   uint32_t elapsed = now - uniedit_dragTime;
   int ctrl = uniedit_ctrl();
   double px = mx + uniedit_xpos - w / 2.;
   double py = my + uniedit_ypos - h / 2.;

   // 1. A new system, even on top of another.
   if (uniedit_mode == UNIEDIT_NEWSYS) {
      uniedit_newSys(px / uniedit_zoom, py / uniedit_zoom);
      uniedit_mode = UNIEDIT_DEFAULT;
      return 1;
   }

   // 2. The first system of the table within 15 pixels.
   StarSystem* hit = nullptr;
   // Squared pixel distance under 225 means within 15 pixels. When markers overlap, the first
   // system in table order wins.
   for (int i = 0; i < array_size(systems_stack); i++) {
      StarSystem* s = &systems_stack[i];
      double dx = px - uniedit_zoom * s->pos.x;
      double dy = py - uniedit_zoom * s->pos.y;
      if (dx * dx + dy * dy < HIT_RADIUS2) {
         hit = s;
         break;
      }
   }

   // Pressing an already selected system either opens it, on a second press within 599 ms and 9
   // pixels with exactly it selected, or arms a pending press for the release to resolve. In jump
   // mode, pressing a selected system does nothing and the mode stays.
   if (hit != nullptr && uniedit_isSelected(hit)) {
      // 3.
      if (elapsed <= DCLICK_TIME && uniedit_moved <= CLICK_TRAVEL && uniedit_sys.size() == 1)
         sysedit_open(hit);
      else if (uniedit_mode == UNIEDIT_DEFAULT) {
         uniedit_dragSys = 1;
         uniedit_tsys = hit->id;
         uniedit_tadd = !ctrl;
         uniedit_moved = 0;
         uniedit_dragTime = now;
      }
      return 1;
   }
   if (hit != nullptr) {
      // An unselected system replaces the selection, or joins it with Ctrl. tsys = -1 keeps the
      // release from changing the selection again.
      if (uniedit_mode == UNIEDIT_DEFAULT) {
         // 4.
         if (!ctrl)
            uniedit_deselect();
         uniedit_selectAdd(hit);
         uniedit_tsys = -1;
         uniedit_dragSys = 1;
         uniedit_moved = 0;
         uniedit_dragTime = now;
      } else if (uniedit_mode == UNIEDIT_JUMP) {
         // 5.
         uniedit_toggleJump(hit);
         uniedit_mode = UNIEDIT_DEFAULT;
      }
      return 1;
   }
   // 6. Empty space pans.
   if (!ctrl && uniedit_mode == UNIEDIT_DEFAULT) {
      uniedit_drag = 1;
      uniedit_moved = 0;
      uniedit_dragTime = now;
      uniedit_tsys = -1;
   }
   return 1;
}

// A click is a release within 299 ms and 9 pixels of its press. A click that ended a pan deselects
// everything. A click on a pending selected system narrows the selection to it, or removes it with
// Ctrl.
static int uniedit_release(void) {
   uint32_t elapsed = velk_ticks() - uniedit_dragTime;
   int click = (elapsed <= CLICK_TIME && uniedit_moved <= CLICK_TRAVEL);
   if (uniedit_drag) {
      if (click) {
         if (uniedit_tsys >= 0)
            uniedit_selectAdd(&systems_stack[uniedit_tsys]);
         else
            uniedit_deselect();
      }
      uniedit_drag = 0;
   }
   if (uniedit_dragSys) {
      if (click && uniedit_tsys >= 0) {
         StarSystem* t = &systems_stack[uniedit_tsys];
         if (uniedit_tadd) {
            uniedit_deselect();
            uniedit_selectAdd(t);
         } else
            uniedit_selectRm(t);
      }
      uniedit_dragSys = 0;
      // Every release after a system press writes each selected system, whether or not it moved;
      // the loop runs over a copy of the ids. The release is never consumed.
      if (conf.devautosave) {
         std::vector<int> sel = uniedit_sys;
         for (int id : sel)
            uniedit_saveSys(&systems_stack[id]);
      }
   }
   return 0;
}

static int uniedit_motion(double mx, double my, double rx, double ry) {
   uniedit_mx = mx;
   uniedit_my = my;
   // Travel per event: rx = 3.6 and ry = -2.1 count as 5.
   int travel = (int)(std::fabs(rx) + std::fabs(ry));
   if (uniedit_drag) {
      // Panning shifts the drawn map by (rx, -ry) pixels, the same shift that dragging systems
      // gives them on screen.
      uniedit_xpos -= rx;
      uniedit_ypos += ry;
      uniedit_moved += travel;
   } else if (uniedit_dragSys && !uniedit_sys.empty()) {
      uint32_t elapsed = velk_ticks() - uniedit_dragTime;
      // The threshold is checked before this event's travel is added. Until the press has gone
      // over 10 pixels or 300 ms, motion only accumulates travel, so a shaky click does not move
      // systems.
      if (uniedit_moved > DRAG_TRAVEL || elapsed > DRAG_DELAY)
         for (int id : uniedit_sys) {
            StarSystem* s = &systems_stack[id];
            // Pixel deltas become universe units by dividing by the zoom: 10 pixels at zoom 2 move
            // a system by 5.
            s->pos.x += rx / uniedit_zoom;
            s->pos.y -= ry / uniedit_zoom;
         }
      uniedit_moved += travel;
   }
   return 0;
}

// The wheel outside the widget is not consumed. Inside, a positive y zooms in, a negative one
// zooms out, and zero is consumed without effect.
int uniedit_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx, double ry,
                  void* data) {
   (void)wid;
   (void)data;
   switch (event->type) {
      case SDL_MOUSEWHEEL:
         if (mx < 0. || mx > w || my < 0. || my > h)
            return 0;
         if (event->wheel.y > 0)
            uniedit_buttonZoomIn();
         else if (event->wheel.y < 0)
            uniedit_buttonZoomOut();
         return 1;
      case SDL_MOUSEBUTTONDOWN:
         return uniedit_press(mx, my, w, h);
      case SDL_MOUSEBUTTONUP:
         return uniedit_release();
      case SDL_MOUSEMOTION:
         return uniedit_motion(mx, my, rx, ry);
      default:
         return 0;
   }
}

/*
 * Find dialogue.
 */

static bool uniedit_sortCompare(const FoundResult& a, const FoundResult& b) {
   // Case-insensitive by system name, so planets sort under their system. stable_sort keeps the
   // search order within one system, and planet rows come before that system's own row.
   return strcasecmp(systems_stack[a.sys].name.c_str(), systems_stack[b.sys].name.c_str()) < 0;
}

// The input's callback reruns the search on every change; the first call, with empty text, fills
// the list before any typing.
void uniedit_btnFind(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   unsigned int w = window_create("wdwFindSystemsandAssets", _("Find Systems and Assets"), 40, -1, 400, 500);
   uniedit_widFind = w;
   window_setCancel(w, uniedit_findSysClose);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), uniedit_findSysClose);
   window_addInput(w, 20, -45, 360, 20, "inpFind", UNIEDIT_NAME_MAX, 1, nullptr);
   window_setInputCallback(w, "inpFind", uniedit_findSearch);
   uniedit_findSearch(w, "inpFind");
   window_setFocus(w, "inpFind");
}

// Planets are kept only if real, and only if planetname_stack lists them; the system name at the
// same index of systemname_stack then finds their system. Systems are then looked up by exact
// name; rows are capped at 1023 characters.
void uniedit_findSearch(unsigned int wid, const char* str) {
   (void)str;
   const char* text = window_getInput(wid, "inpFind");
   if (text == nullptr)
      text = "";
   int nplanets = 0, nsystems = 0;
   const char** planets = planet_searchFuzzyCase(text, &nplanets);
   const char** systems = system_searchFuzzyCase(text, &nsystems);
   found_cur.clear();

   for (int i = 0; i < nplanets; i++) {
      const Planet* p = planet_get(planets[i]);
      if (p == nullptr || !p->real)
         continue;
      const char* sysname = nullptr;
      for (int j = 0; j < array_size(planetname_stack); j++)
         if (strcmp(planetname_stack[j], p->name.c_str()) == 0) {
            sysname = systemname_stack[j];
            break;
         }
      if (sysname == nullptr)
         continue;
      const StarSystem* sys = uniedit_findSys(sysname);
      if (sys == nullptr)
         continue;
      FoundResult r;
      r.planet = p->id;
      r.sys = sys->id;
      char buf[1024];
      snprintf(buf, sizeof(buf), _("%s (%s system)"), p->name.c_str(), sys->name.c_str());
      r.display = buf;
      found_cur.push_back(r);
   }
   for (int i = 0; i < nsystems; i++) {
      const StarSystem* sys = uniedit_findSys(systems[i]);
      if (sys == nullptr)
         continue;
      FoundResult r;
      r.sys = sys->id;
      r.display = sys->name.substr(0, 1023);
      found_cur.push_back(r);
   }
   delete[] planets;
   delete[] systems;

   if (widget_exists(wid, "lstResults"))
      window_destroyWidget(wid, "lstResults");
   char** items;
   int n;
   // An empty result still shows one "None" row; selecting it does nothing because found_cur is
   // empty.
   if (found_cur.empty()) {
      n = 1;
      items = (char**)malloc(sizeof(char*));
      items[0] = strdup(_("None"));
   } else {
      std::stable_sort(found_cur.begin(), found_cur.end(), uniedit_sortCompare);
      n = (int)found_cur.size();
      items = (char**)malloc(sizeof(char*) * (size_t)n);
      for (int i = 0; i < n; i++)
         items[i] = strdup(found_cur[(size_t)i].display.c_str());
   }
   // Adding the list reports its first row: the view goes to the first result.
   window_addList(wid, 20, -95, 360, 345, "lstResults", items, n, 0, uniedit_centerSystem, nullptr);
}

// The list position indexes found_cur since both share the sorted order. A planet row centres on
// its system. Setting xpos to pos.x·zoom puts the system at the widget centre: pos.x 500 at zoom
// 1.2 gives 600.
void uniedit_centerSystem(unsigned int wid, const char* str) {
   (void)str;
   if (found_cur.empty())
      return;
   int pos = toolkit_getListPos(wid, "lstResults");
   if (pos < 0 || pos >= (int)found_cur.size())
      return;
   const StarSystem* sys = &systems_stack[found_cur[(size_t)pos].sys];
   uniedit_xpos = sys->pos.x * uniedit_zoom;
   uniedit_ypos = sys->pos.y * uniedit_zoom;
}

void uniedit_findSysClose(unsigned int wid, const char* str) {
   (void)str;
   found_cur.clear();
   window_destroy(wid);
   if (wid == uniedit_widFind)
      uniedit_widFind = 0;
}

/*
 * Renaming.
 */

void uniedit_btnRename(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   uniedit_renameSys();
}

// Moves the file of a renamed system, inside the folder the writer uses, so the
// next start does not find the old and the new system side by side. A failure
// (other than there being no old file) is told to the developer.
static void uniedit_renameFile(const std::string& oldfile, const std::string& newfile) {
   if (oldfile == newfile)
      return;
   std::string from = dxml_path(conf.dev_save_sys, oldfile);
   std::string to = dxml_path(conf.dev_save_sys, newfile);
   if (from.empty() || to.empty())
      return;
   if (rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT)
      return;
   int err = errno;
   WARN(_("Failed to rename '%s' to '%s': %s"), from.c_str(), to.c_str(), strerror(err));
   dialogue_alert(_("Failed to rename '%s' to '%s': %s"), from.c_str(), to.c_str(), strerror(err));
}

// Runs over a copy of the selection and asks once per system. A refused name asks again, and
// cancelling leaves that system as it was and goes on to the next. The pointer is fetched anew on
// each pass.
void uniedit_renameSys(void) {
   std::vector<int> sel = uniedit_sys;
   for (int id : sel) {
      for (;;) {
         StarSystem* sys = &systems_stack[id];
         char* name = dialogue_input(_("Rename Star System"), 1, UNIEDIT_NAME_MAX, _("What do you want to rename #r%s#0?"),
                                     sys->name.c_str());
         if (name == nullptr)
            break;
         std::string why = uniedit_nameRefusal(name, sys);
         if (!why.empty()) {
            dialogue_alert("%s", why.c_str());
            free(name);
            continue;
         }
         // Must come before system_setName, since the old stem is computed from the current name.
         uniedit_renameFile(uniedit_nameFilter(sys->name.c_str()), uniedit_nameFilter(name));
         system_setName(sys, name);
         free(name);
         // The neighbours name it in their jumps.
         uniedit_saveSys(sys);
         for (int j = 0; j < array_size(sys->jumps); j++)
            if (sys->jumps[j].target != nullptr)
               uniedit_saveSys(&systems_stack[sys->jumps[j].target_id]);
         break;
      }
   }
   uniedit_selectText();
}

/*
 * The star-system property editor.
 */

// A label as wide as its text at (x, y); returns the x right after it.
static int uniedit_label(unsigned int wid, int x, int y, const char* name, const char* text) {
   int w = gl_printWidthRaw(nullptr, text);
   window_addText(wid, x, y, w, 20, 1, name, nullptr, &cFontWhite, text);
   return x + w;
}

// A number input after its label; returns the x where the next label goes.
static int uniedit_numInput(unsigned int wid, int x, int y, int w, int max, const char* name, const char* value) {
   window_addInput(wid, x + 7, y, w, 20, name, max, 1, nullptr);
   window_setInputFilter(wid, name, NUMBER_FILTER);
   window_setInput(wid, name, value);
   return x + 7 + w + 12;
}

// The property editor edits the first selected system only, even when several are selected.
static StarSystem* uniedit_editSys(void) {
   return uniedit_sys.empty() ? nullptr : &systems_stack[uniedit_sys[0]];
}

// With several systems selected, the name reads "various" instead of the first one's.
static void uniedit_editNameText(unsigned int wid) {
   const StarSystem* sys = uniedit_editSys();
   char buf[256];
   if (uniedit_sys.size() > 1)
      snprintf(buf, sizeof(buf), _("Name: #n%s"), _("#rvarious"));
   else
      snprintf(buf, sizeof(buf), _("Name: #n%s"), sys != nullptr ? sys->name.c_str() : "");
   window_modifyText(wid, "txtName", buf);
}

void uniedit_btnEdit(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   StarSystem* sys = uniedit_editSys();
   if (sys == nullptr)
      return;
   unsigned int w = window_create("wdwStarSystemPropertyEditor", _("Star System Property Editor"), -1, -1, 400, 450);
   uniedit_widEdit = w;
   window_setCancel(w, uniedit_editSysClose);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), uniedit_editSysClose);
   window_addText(w, 20, -45, 180, 15, 0, "txtName", &gl_smallFont, &cFontWhite, nullptr);
   uniedit_editNameText(w);
   window_addButton(w, 200, -42, 80, 21, "btnRename", _("Rename"), uniedit_btnEditRename);

   int fh = gl_defFont.h;
   // Three rows, each one font height plus 15 pixels below the last.
   int y1 = -(60 + fh), y2 = y1 - fh - 15, y3 = y2 - fh - 15;
   char buf[64];
   int x = uniedit_label(w, 20, y1, "txtRadius", _("Radius"));
   snprintf(buf, sizeof(buf), "%G", sys->radius);
   x = uniedit_numInput(w, x, y1, 80, 10, "inpRadius", buf);
   uniedit_label(w, x, y1, "txtRadiusComment", _("(Scales asset positions)"));

   x = uniedit_label(w, 20, y2, "txtStars", _("Stars"));
   snprintf(buf, sizeof(buf), "%d", sys->stars);
   x = uniedit_numInput(w, x, y2, 50, 4, "inpStars", buf);
   x = uniedit_label(w, x, y2, "txtInterference", _("Radar Range Mod"));
   snprintf(buf, sizeof(buf), "%G", sys->rdr_range_mod);
   uniedit_numInput(w, x, y2, 55, 5, "inpInterference", buf);

   x = uniedit_label(w, 20, y3, "txtNebula", _("Nebula"));
   snprintf(buf, sizeof(buf), "%G", sys->nebula_density);
   x = uniedit_numInput(w, x, y3, 50, 4, "inpNebula", buf);
   x = uniedit_label(w, x, y3, "txtVolatility", _("Volatility"));
   snprintf(buf, sizeof(buf), "%G", sys->nebula_volatility);
   x = uniedit_numInput(w, x, y3, 50, 4, "inpVolatility", buf);
   x = uniedit_label(w, x, y3, "txtHue", _("Hue"));
   // The hue is shown in degrees: a stored 0.5 appears as 180, and closing divides by 360 again.
   snprintf(buf, sizeof(buf), "%G", sys->nebula_hue * 360.);
   uniedit_numInput(w, x, y3, 50, 4, "inpHue", buf);

   uniedit_editGenList(w);
}

// Lists only the system's virtual (not real) planets, or one "None" row. The list is remade on
// each call, while the two buttons are added only once.
void uniedit_editGenList(unsigned int wid) {
   const StarSystem* sys = uniedit_editSys();
   if (widget_exists(wid, "lstAssets"))
      window_destroyWidget(wid, "lstAssets");
   std::vector<const char*> names;
   for (int i = 0; sys != nullptr && i < array_size(sys->planets); i++)
      if (!sys->planets[i]->real)
         names.push_back(sys->planets[i]->name.c_str());
   if (names.empty())
      names.push_back(_("None"));
   char** items = (char**)malloc(sizeof(char*) * names.size());
   for (size_t i = 0; i < names.size(); i++)
      items[i] = strdup(names[i]);
   window_addList(wid, 20, -175, 360, 155, "lstAssets", items, (int)names.size(), 0, nullptr, nullptr);
   if (!widget_exists(wid, "btnRmAsset"))
      window_addButton(wid, -20, -347, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRmAsset", _("Remove"),
                       uniedit_btnEditRmAsset);
   if (!widget_exists(wid, "btnAddAsset"))
      window_addButton(wid, -120, -347, BUTTON_WIDTH, BUTTON_HEIGHT, "btnAddAsset", _("Add"),
                       uniedit_btnEditAddAsset);
}

// uniedit_renameSys asks for every selected system, not only the one being edited; the label is
// then refreshed.
void uniedit_btnEditRename(unsigned int wid, const char* str) {
   (void)str;
   uniedit_renameSys();
   uniedit_editNameText(wid);
}

// A typed number: atof of text that holds a digit; -1 when it holds none.
static int uniedit_readNumber(const char* text, double* out) {
   if (text == nullptr || strpbrk(text, "0123456789") == nullptr)
      return -1;
   *out = atof(text);
   return 0;
}

void uniedit_editSysClose(unsigned int wid, const char* str) {
   (void)str;
   StarSystem* sys = uniedit_editSys();
   if (sys != nullptr) {
      // 1. The radius: only a positive number; a system without a radius takes
      // the new one as it is, with nothing to scale from.
      double radius = 0.;
      // Refuses text without a digit, zero or below, NaN (caught by !(radius > 0)) and infinity. A
      // valid new radius on a system with one scales it by the ratio, so 10000 to 15000 scales by
      // 1.5.
      if (uniedit_readNumber(window_getInput(wid, "inpRadius"), &radius) != 0 || !(radius > 0.) ||
          !std::isfinite(radius))
         dialogue_alert(_("The radius must be a positive number: the Star System '%s' keeps its radius of %G."),
                        sys->name.c_str(), sys->radius);
      else if (sys->radius > 0.)
         sysedit_sysScale(sys, radius / sys->radius);
      else {
         sys->radius = radius;
         for (int i = 0; i < array_size(systems_stack); i++)
            system_reconstructJumps(&systems_stack[i]);
      }
      // 2.
      const char* t;
      // These fields are read with atoi/atof without checks, so an emptied field becomes 0; a
      // missing input keeps the old value.
      sys->stars = (t = window_getInput(wid, "inpStars")) != nullptr ? atoi(t) : sys->stars;
      sys->rdr_range_mod = (t = window_getInput(wid, "inpInterference")) != nullptr ? atof(t) : sys->rdr_range_mod;
      sys->nebula_density = (t = window_getInput(wid, "inpNebula")) != nullptr ? atof(t) : sys->nebula_density;
      sys->nebula_volatility =
         (t = window_getInput(wid, "inpVolatility")) != nullptr ? atof(t) : sys->nebula_volatility;
      sys->nebula_hue = (t = window_getInput(wid, "inpHue")) != nullptr ? atof(t) / 360. : sys->nebula_hue;
      // 3.
      space_reconstructPresences();
      uniedit_selectText();
      uniedit_autosaveSys(sys);
   }
   window_destroy(wid);
   if (wid == uniedit_widEdit)
      uniedit_widEdit = 0;
}

// Clears econ_queued when the economy is initialised; it runs after a planet is added to or
// removed from a system.
static void uniedit_settlePrices(void) {
   if (econ_initialized)
      econ_queued = 0;
}

void uniedit_btnEditRmAsset(unsigned int wid, const char* str) {
   (void)str;
   StarSystem* sys = uniedit_editSys();
   const char* sel = toolkit_getList(wid, "lstAssets");
   if (sys == nullptr || sel == nullptr || strcmp(sel, _("None")) == 0)
      return;
   std::string name = sel; // the list is remade below
   // The system file is not written here, even with autosave on.
   if (system_rmPlanet(sys, name.c_str()) != 0) {
      dialogue_alert(_("Failed to remove planet '%s'!"), name.c_str());
      return;
   }
   uniedit_settlePrices();
   uniedit_editGenList(wid);
}

// Offers every virtual planet in planet_stack, not only those outside this system. With none, an
// alert is shown and no window opens.
void uniedit_btnEditAddAsset(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   std::vector<const char*> names;
   for (int i = 0; i < array_size(planet_stack); i++)
      if (!planet_stack[i].real)
         names.push_back(planet_stack[i].name.c_str());
   if (names.empty()) {
      dialogue_alert(_("No virtual assets to add! Please add virtual assets to the 'assets' directory first."));
      return;
   }
   unsigned int w = window_create("wdwAddaVirtualAsset", _("Add a Virtual Asset"), -1, -1, 400, 450);
   window_setCancel(w, window_close);
   char** items = (char**)malloc(sizeof(char*) * names.size());
   for (size_t i = 0; i < names.size(); i++)
      items[i] = strdup(names[i]);
   window_addList(w, 20, -40, 360, 340, "lstAssets", items, (int)names.size(), 0, nullptr, nullptr);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("Close"), window_close);
   window_addButton(w, -120, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnAdd", _("Add"), uniedit_btnEditAddAssetAdd);
}

// Adds the picked planet to the first selected system and refreshes the list in the property
// editor, not in the picker. The system is then autosaved and the picker closed.
void uniedit_btnEditAddAssetAdd(unsigned int wid, const char* str) {
   (void)str;
   StarSystem* sys = uniedit_editSys();
   const char* sel = toolkit_getList(wid, "lstAssets");
   if (sys == nullptr || sel == nullptr)
      return;
   if (system_addPlanet(sys, sel) != 0) {
      dialogue_alert(_("Failed to add virtual asset '%s'!"), sel);
      return;
   }
   uniedit_settlePrices();
   uniedit_editGenList(uniedit_widEdit);
   uniedit_autosaveSys(sys);
   window_close(wid, str);
}
