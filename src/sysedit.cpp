// The developer's star-system editor: one system at planet scale in a full-screen
// window above the universe editor, where planets and jump points are selected and
// dragged, planets made, renamed and removed, and the system scaled; and the
// editors' shared drawing of the whole galaxy.
#include "sysedit.hpp"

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
#include "shaders.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/cust.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "uniedit.hpp"
#include "vec2.hpp"
#include "velk.hpp"
#include "vxml.hpp"

#define BUTTON_WIDTH 90
#define BUTTON_HEIGHT 30
#define DRAG_TRAVEL 10   // pixels a pending press may travel before it moves the selection
#define DRAG_DELAY 300   // milliseconds after which a pending press moves the selection
#define CLICK_TIME 299   // a release this soon after the press, with little travel, is a click
#define CLICK_TRAVEL 9
#define DCLICK_TIME 599  // a second press this soon on a selected item opens its editor
#define SYSEDIT_NAME_MAX 32
#define SCALE_LOW 0.1    // factors outside these ask first
#define SCALE_HIGH 10.

StarSystem* sysedit_sys = nullptr;
unsigned int sysedit_wid = 0;
unsigned int sysedit_widEdit = 0;
Select_t* sysedit_select = nullptr;
int sysedit_nselect = 0;
static int sysedit_mselect = 0; // capacity of sysedit_select

// The view: centre in zoomed system units, zoom; the grid outlives the window.
static double sysedit_xpos = 0.;
static double sysedit_ypos = 0.;
static double sysedit_zoom = SYSEDIT_ZOOM_MIN;
static int sysedit_grid = 1;

// Pointer tracking, as in the universe editor.
static double sysedit_mx = 0., sysedit_my = 0.;
static int sysedit_drag = 0;     // panning
static int sysedit_dragSel = 0;  // a press on an item is pending
static Select_t sysedit_tsel = {SELECT_NONE, 0}; // the already selected entry pressed on
static int sysedit_tadd = 0;     // that press was made without Ctrl
static uint32_t sysedit_dragTime = 0;
static int sysedit_moved = 0;

double sysedit_getZoom(void) {
   return sysedit_zoom;
}
void sysedit_getPos(double* x, double* y) {
   *x = sysedit_xpos;
   *y = sysedit_ypos;
}
int sysedit_gridShown(void) {
   return sysedit_grid;
}

/*
 * Selection.
 */

void sysedit_selectAdd(Select_t sel) {
   if (sysedit_nselect >= sysedit_mselect) {
      int m = (sysedit_mselect == 0) ? 2 : 2 * sysedit_mselect;
      Select_t* grown = static_cast<Select_t*>(std::realloc(sysedit_select, sizeof(Select_t) * m));
      if (grown == nullptr)
         return;
      sysedit_select = grown;
      sysedit_mselect = m;
   }
   sysedit_select[sysedit_nselect++] = sel;
   sysedit_checkButtons();
}

void sysedit_deselect(void) {
   sysedit_nselect = 0;
   sysedit_checkButtons();
}

static int sysedit_selectFind(Select_t sel) {
   for (int i = 0; i < sysedit_nselect; i++)
      if (sysedit_select[i].type == sel.type && sysedit_select[i].index == sel.index)
         return i;
   return -1;
}

static void sysedit_selectRm(Select_t sel) {
   int i = sysedit_selectFind(sel);
   if (i < 0) {
      WARN(_("Trying to deselect item that is not in selection!"));
      return;
   }
   std::memmove(&sysedit_select[i], &sysedit_select[i + 1], sizeof(Select_t) * (size_t)(sysedit_nselect - i - 1));
   sysedit_nselect--;
}

// Enter belongs to the editor (it closes it, as "E&xit" does): a clicked button
// keeps no keyboard focus, or Enter would press that button again instead.
// Enabling a button makes it focusable again, so this follows every change.
static void sysedit_buttonsTakeNoFocus(unsigned int wid) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr)
      return;
   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next)
      if (wgt->type == WIDGET_BUTTON) {
         if (wdw->focused_widget == wgt->id) {
            toolkit_defocusWidget(wdw, wgt);
            wdw->focused_widget = -1;
         }
         wgt_rmFlag(wgt, WGT_FLAG_CANFOCUS);
      }
}

void sysedit_checkButtons(void) {
   if (sysedit_wid == 0 || !window_existsID(sysedit_wid))
      return;
   int np = 0, nj = 0;
   for (int i = 0; i < sysedit_nselect; i++) {
      np += sysedit_select[i].type == SELECT_PLANET;
      nj += sysedit_select[i].type == SELECT_JUMPPOINT;
   }
   unsigned int w = sysedit_wid;
   if (np > 0) {
      window_enableButton(w, "btnRemove");
      window_enableButton(w, "btnRename");
   } else {
      window_disableButton(w, "btnRemove");
      window_disableButton(w, "btnRename");
   }
   if (nj > 0)
      window_enableButton(w, "btnReset");
   else
      window_disableButton(w, "btnReset");
   if (np + nj == 1)
      window_enableButton(w, "btnEdit");
   else
      window_disableButton(w, "btnEdit");
   sysedit_buttonsTakeNoFocus(w);
}

// The planet or jump point an entry names, or null when its index no longer
// belongs to the list (never read through a stale entry).
static Planet* sysedit_selPlanet(Select_t sel) {
   if (sysedit_sys == nullptr || sel.type != SELECT_PLANET || sel.index < 0 ||
       sel.index >= array_size(sysedit_sys->planets))
      return nullptr;
   return sysedit_sys->planets[sel.index];
}

static JumpPoint* sysedit_selJump(Select_t sel) {
   if (sysedit_sys == nullptr || sel.type != SELECT_JUMPPOINT || sel.index < 0 ||
       sel.index >= array_size(sysedit_sys->jumps))
      return nullptr;
   return &sysedit_sys->jumps[sel.index];
}

/*
 * Writing.
 */

// Writes a planet; a failure is told to the developer, and the editor goes on.
static void sysedit_savePlanet(const Planet* p) {
   if (p != nullptr && dpl_savePlanet(p) != 0)
      dialogue_alert(_("The planet '%s' could not be saved: see the log."), p->name.c_str());
}

static void sysedit_autosavePlanets(void) {
   if (!conf.devautosave)
      return;
   for (int i = 0; i < sysedit_nselect; i++) {
      const Planet* p = sysedit_selPlanet(sysedit_select[i]);
      if (p != nullptr)
         sysedit_savePlanet(p);
   }
}

// Writes a system; a failure is told to the developer.
static void sysedit_saveSystem(StarSystem* sys) {
   if (sys != nullptr && dsys_saveSystem(sys) != 0)
      dialogue_alert(_("The Star System '%s' could not be saved: see the log."), sys->name.c_str());
}

static void sysedit_settlePrices(void) {
   if (econ_initialized)
      econ_queued = 0;
}

/*
 * Opening and closing.
 */

void sysedit_open(StarSystem* sys) {
   if (sys == nullptr)
      return;
   if (sysedit_wid != 0 && window_existsID(sysedit_wid))
      return;
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
   sysedit_sys = sys;
   sysedit_drag = 0;
   sysedit_dragSel = 0;
   sysedit_tsel = {SELECT_NONE, 0};
   sysedit_zoom = SYSEDIT_ZOOM_MIN;
   sysedit_xpos = 0.;
   sysedit_ypos = 0.;
   space_gfxLoad(sys);

   int sw = gl_screen.w, sh = gl_screen.h;
   char title[256];
   snprintf(title, sizeof(title), _("%s - Star System Editor"), sys->name.c_str());
   unsigned int w = window_create("wdwSysEdit", title, -1, -1, -1, -1);
   sysedit_wid = w;
   window_handleKeys(w, sysedit_keys);
   window_setAccept(w, sysedit_close);
   window_addButtonKey(w, -15, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", _("E&xit"), sysedit_close, SDLK_x);
   window_addCheckbox(w, -150, 25, sw / 2 - 150, 20, "chkEditAutoSave", _("Automatically save changes"),
                      uniedit_autosave, conf.devautosave);
   window_addButton(w, -15, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnScale", _("Scale"), sysedit_btnScale);
   window_addButtonKey(w, -15, 120, BUTTON_WIDTH, BUTTON_HEIGHT, "btnReset", _("&Reset Jumps"), sysedit_btnReset,
                       SDLK_r);
   window_addButtonKey(w, -15, 170, BUTTON_WIDTH, BUTTON_HEIGHT, "btnEdit", _("&Edit"), sysedit_btnEdit, SDLK_e);
   window_addButton(w, -15, 220, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRemove", _("Remove"), sysedit_btnRemove);
   window_addButton(w, -15, 270, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRename", _("Rename"), sysedit_btnRename);
   window_addButtonKey(w, -15, 320, BUTTON_WIDTH, BUTTON_HEIGHT, "btnNew", _("&New Planet"), sysedit_btnNew, SDLK_n);
   window_addButtonKey(w, -15, 420, BUTTON_WIDTH, BUTTON_HEIGHT, "btnGrid", _("&Grid"), sysedit_btnGrid, SDLK_g);
   window_addButton(w, 40, 20, 30, 30, "btnZoomIn", "+", sysedit_buttonZoom);
   window_addButton(w, 80, 20, 30, 30, "btnZoomOut", "-", sysedit_buttonZoom);
   char buf[64];
   snprintf(buf, sizeof(buf), _("Radius: %.0f"), sys->radius);
   window_addText(w, 140, 10, sw / 2 - 140, 30, 0, "txtSelected", &gl_smallFont, &cFontWhite, buf);
   window_addCust(w, 20, -40, sw - 150, sh - 100, "cstSysEdit", 1, sysedit_render, sysedit_mouse, nullptr);
   window_custSetClipping(w, "cstSysEdit", 1);

   sysedit_deselect();
}

void sysedit_close(unsigned int wid, const char* str) {
   (void)str;
   StarSystem* sys = sysedit_sys;
   if (sys != nullptr) {
      space_gfxLoad(sys);
      sysedit_deselect();
      system_setFaction(sys);
      if (conf.devautosave)
         sysedit_saveSystem(sys);
      space_reconstructPresences();
   }
   window_destroy(wid);
   uniedit_selectText();
   if (uniedit_window() != 0 && window_existsID(uniedit_window()))
      window_checkboxSet(uniedit_window(), "chkEditAutoSave", conf.devautosave);
   if (wid == sysedit_wid) {
      sysedit_wid = 0;
      sysedit_sys = nullptr;
   }
}

int sysedit_keys(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)wid;
   (void)key;
   (void)mod;
   return 0;
}

/*
 * Zoom and grid.
 */

static void sysedit_setZoom(double zoom) {
   sysedit_xpos = sysedit_xpos / sysedit_zoom * zoom;
   sysedit_ypos = sysedit_ypos / sysedit_zoom * zoom;
   sysedit_zoom = zoom;
}

static void sysedit_zoomIn(void) {
   sysedit_setZoom(sysedit_zoom >= 1. ? SYSEDIT_ZOOM_MAX : sysedit_zoom * 1.2);
}

static void sysedit_zoomOut(void) {
   sysedit_setZoom(std::max(SYSEDIT_ZOOM_MIN, sysedit_zoom * 0.8333333333333334));
}

void sysedit_buttonZoom(unsigned int wid, const char* str) {
   (void)wid;
   if (str == nullptr)
      return;
   if (strcmp(str, "btnZoomIn") == 0)
      sysedit_zoomIn();
   else if (strcmp(str, "btnZoomOut") == 0)
      sysedit_zoomOut();
}

void sysedit_btnGrid(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   sysedit_grid = !sysedit_grid;
}

/*
 * Jumps and scale.
 */

void sysedit_btnReset(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   for (int i = 0; i < sysedit_nselect; i++) {
      JumpPoint* jp = sysedit_selJump(sysedit_select[i]);
      if (jp != nullptr)
         jp_setFlag(jp, JP_AUTOPOS);
   }
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
}

void sysedit_btnScale(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   StarSystem* sys = sysedit_sys;
   if (sys == nullptr)
      return;
   char* answer = dialogue_inputRaw(_("Scale Star System"), 1, SYSEDIT_NAME_MAX,
                                    _("By how much do you want to scale the star system?"));
   if (answer == nullptr)
      return;
   double factor = atof(answer);
   free(answer);
   // Nothing, or a mirror image, would come of these: every position would
   // collapse on the centre or flip through it.
   if (!(factor > 0.) || !std::isfinite(factor)) {
      dialogue_alert(_("The scale factor must be a number above 0: the Star System '%s' is left as it was."),
                     sys->name.c_str());
      return;
   }
   if ((factor < SCALE_LOW || factor > SCALE_HIGH) &&
       !dialogue_YesNo(_("Scale Star System"),
                       _("Are you sure you want to scale the star system by %.2f (from %.2f to %.2f)?"), factor,
                       sys->radius, sys->radius * factor))
      return;
   sysedit_sysScale(sys, factor);
}

// Scales a position; its polar form follows.
static void sysedit_scalePos(vec2* p, double factor) {
   vect_cset(p, p->x * factor, p->y * factor);
}

void sysedit_sysScale(StarSystem* sys, double factor) {
   if (sys == nullptr)
      return;
   sys->radius *= factor;
   if (sys == sysedit_sys && sysedit_wid != 0 && window_existsID(sysedit_wid)) {
      char buf[64];
      snprintf(buf, sizeof(buf), _("Radius: %.0f"), sys->radius);
      window_modifyText(sysedit_wid, "txtSelected", buf);
   }
   for (int i = 0; i < array_size(sys->planets); i++)
      sysedit_scalePos(&sys->planets[i]->pos, factor);
   for (int i = 0; i < array_size(sys->jumps); i++)
      sysedit_scalePos(&sys->jumps[i].pos, factor);
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
}

/*
 * Planet names and files.
 */

// A planet by its exact name, without the lookup's warning.
static Planet* sysedit_findPlanet(const char* name) {
   for (int i = 0; i < array_size(planet_stack); i++)
      if (!planet_stack[i].name.empty() && planet_stack[i].name == name)
         return &planet_stack[i];
   return nullptr;
}

// Why a name cannot be a planet's (other than `self`): an empty string when it
// can. Besides a taken name, a name whose file would be no file, or another
// planet's, is refused: the planet could never be written.
static std::string sysedit_nameRefusal(const char* name, const Planet* self) {
   char buf[512];
   // Such a name could not be written into the planet's file.
   if (!vxml_canWriteName(name))
      return _("A planet's name cannot hold control characters.");
   if (sysedit_findPlanet(name) != nullptr) {
      const char* holder = nullptr;
      for (int i = 0; i < array_size(planetname_stack); i++)
         if (strcmp(planetname_stack[i], name) == 0) {
            holder = systemname_stack[i];
            break;
         }
      if (holder != nullptr)
         snprintf(buf, sizeof(buf), _("Planet by the name of #r'%s'#0 already exists in the #r'%s'#0 system"), name,
                  holder);
      else
         snprintf(buf, sizeof(buf), _("Planet by the name of #r'%s'#0 already exists (but not in a system)"), name);
      return buf;
   }
   std::string file = uniedit_nameFilter(name);
   if (file.empty()) {
      snprintf(buf, sizeof(buf), _("The name '%s' has no letters or digits to name the planet's file after."), name);
      return buf;
   }
   for (int i = 0; i < array_size(planet_stack); i++) {
      const Planet* o = &planet_stack[i];
      if (o != self && !o->name.empty() && uniedit_nameFilter(o->name.c_str()) == file) {
         snprintf(buf, sizeof(buf), _("The name '%s' would share the file '%s.xml' with the planet '%s'!"), name,
                  file.c_str(), o->name.c_str());
         return buf;
      }
   }
   return "";
}

// Deletes the file a planet of that name was written to, inside the folder the
// writer uses. 0 when it is gone (or never was); -1 told to the developer.
static int sysedit_deleteFile(const char* name) {
   std::string path = dxml_path(conf.dev_save_asset, uniedit_nameFilter(name));
   if (path.empty())
      return 0;
   if (remove(path.c_str()) == 0 || errno == ENOENT)
      return 0;
   int err = errno;
   WARN_IN("sysedit_btnRemove", _("Failed to delete '%s': %s"), path.c_str(), strerror(err));
   dialogue_alert(_("Failed to delete '%s': %s"), path.c_str(), strerror(err));
   return -1;
}

// Moves a renamed planet's file, inside the folder the writer uses, so the next
// start does not find the old and the new planet side by side. 0 when moved (or
// there was no old file); -1 told to the developer.
static int sysedit_renameFile(const char* oldname, const char* newname) {
   std::string from = dxml_path(conf.dev_save_asset, uniedit_nameFilter(oldname));
   std::string to = dxml_path(conf.dev_save_asset, uniedit_nameFilter(newname));
   if (from.empty() || to.empty() || from == to)
      return 0;
   if (rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT)
      return 0;
   int err = errno;
   WARN_IN("sysedit_btnRename", _("Failed to rename '%s' to '%s': %s"), from.c_str(), to.c_str(), strerror(err));
   dialogue_alert(_("Failed to rename '%s' to '%s': %s"), from.c_str(), to.c_str(), strerror(err));
   return -1;
}

/*
 * New, removed and renamed planets.
 */

// What a new planet copies: class, graphics and radius.
struct PlanetLook {
   std::string class_name;
   std::string space_path, space_name, exterior_path, exterior_name;
   double radius = 0.;
};

// The look of a random planet; when none is reachable from where the player is
// (as in the editors, before a game), the first real planet that has a space
// graphic; when there is none at all, nothing. The landing image always comes
// from a planet that has one.
static PlanetLook sysedit_newLook(void) {
   PlanetLook look;
   const char* name = space_getRndPlanet(0);
   const Planet* src = (name != nullptr) ? sysedit_findPlanet(name) : nullptr;
   for (int i = 0; src == nullptr && i < array_size(planet_stack); i++)
      if (planet_stack[i].real && !planet_stack[i].space_image_path.empty())
         src = &planet_stack[i];
   if (src == nullptr)
      return look;
   look.class_name = src->class_name;
   look.space_path = src->space_image_path;
   look.space_name = src->space_image_name;
   look.radius = src->radius;
   // A planet nobody lands on (a gas giant) has no landing image, but the new
   // one may get services later, and a landable planet without one is refused
   // its picture at the next load: the image comes from a planet that has one.
   const Planet* ext = src;
   for (int i = 0; ext->exterior_image_path.empty() && i < array_size(planet_stack); i++)
      if (planet_stack[i].real && !planet_stack[i].exterior_image_path.empty())
         ext = &planet_stack[i];
   look.exterior_path = ext->exterior_image_path;
   look.exterior_name = ext->exterior_image_name;
   return look;
}

void sysedit_btnNew(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   StarSystem* sys = sysedit_sys;
   if (sys == nullptr)
      return;
   char* name = nullptr;
   for (;;) {
      name = dialogue_inputRaw(_("New Planet Creation"), 1, SYSEDIT_NAME_MAX,
                               _("What do you want to name the new planet?"));
      if (name == nullptr)
         return;
      std::string why = sysedit_nameRefusal(name, nullptr);
      if (why.empty())
         break;
      dialogue_alert("%s", why.c_str());
      free(name);
   }
   // Taken before the table grows: planet_new may move every planet.
   PlanetLook look = sysedit_newLook();
   Planet* p = planet_new();
   p->name = name;
   free(name);
   p->real = 1;
   vect_cset(&p->pos, sysedit_xpos / sysedit_zoom, sysedit_ypos / sysedit_zoom);
   p->rdr_range_mod = 1.;
   p->class_name = look.class_name;
   p->space_image_path = look.space_path;
   p->space_image_name = look.space_name;
   p->exterior_image_path = look.exterior_path;
   p->exterior_image_name = look.exterior_name;
   p->radius = look.radius;
   std::string pname = p->name;
   if (system_addPlanet(sys, pname.c_str()) != 0) {
      dialogue_alert(_("Failed to add the planet '%s' to the Star System '%s'!"), pname.c_str(), sys->name.c_str());
      return;
   }
   sysedit_settlePrices();
   if (conf.devautosave)
      sysedit_savePlanet(planet_get(pname.c_str()));
   space_gfxLoad(sys);
}

void sysedit_btnRemove(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   StarSystem* sys = sysedit_sys;
   if (sys == nullptr)
      return;
   if (!dialogue_YesNo(_("Remove selected planets?"), "%s", _("This can not be undone.")))
      return;
   // Every name first: each removal moves the later planets' indices, which the
   // other entries hold.
   std::vector<std::string> names;
   for (int i = 0; i < sysedit_nselect; i++) {
      const Planet* p = sysedit_selPlanet(sysedit_select[i]);
      if (p != nullptr)
         names.push_back(p->name);
   }
   for (const std::string& n : names) {
      sysedit_deleteFile(n.c_str());
      system_rmPlanet(sys, n.c_str());
   }
   sysedit_settlePrices();
   sysedit_deselect();
   // The planets' files are gone: the system's list of them follows at once, so
   // the files on disk never name a planet that is not there.
   if (!names.empty())
      sysedit_saveSystem(sys);
}

// The planet editor's name line follows a rename made from either window.
static void sysedit_editNameText(const char* name) {
   if (sysedit_widEdit == 0 || !window_existsID(sysedit_widEdit))
      return;
   const Window* w = window_wget(sysedit_widEdit);
   if (w != nullptr && w->name == "wdwSysEditPnt" && widget_exists(sysedit_widEdit, "txtName"))
      window_modifyText(sysedit_widEdit, "txtName", name);
}

void sysedit_btnRename(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // The planets first: the prompts run frames, and the selection is read once.
   std::vector<int> ids;
   for (int i = 0; i < sysedit_nselect; i++) {
      const Planet* p = sysedit_selPlanet(sysedit_select[i]);
      if (p != nullptr)
         ids.push_back(p->id);
   }
   for (int id : ids) {
      std::string old = planet_stack[id].name;
      char* name = dialogue_input(_("Rename Planet"), 1, SYSEDIT_NAME_MAX,
                                  _("What do you want to rename the planet #r%s#0?"), old.c_str());
      if (name == nullptr)
         continue;
      std::string why = sysedit_nameRefusal(name, &planet_stack[id]);
      if (!why.empty()) {
         dialogue_alert("%s", why.c_str());
         free(name);
         continue;
      }
      if (sysedit_renameFile(old.c_str(), name) != 0) {
         free(name);
         continue;
      }
      Planet* p = &planet_stack[id];
      planet_setName(p, name);
      free(name);
      sysedit_editNameText(p->name.c_str());
      sysedit_savePlanet(p);
      // The systems that list it name it anew, like the file.
      std::vector<std::string> holders;
      for (int i = 0; i < array_size(planetname_stack); i++)
         if (p->name == planetname_stack[i])
            holders.push_back(systemname_stack[i]);
      for (const std::string& h : holders)
         sysedit_saveSystem(system_get(h.c_str()));
   }
}

/*
 * Edit.
 */

static void sysedit_editFirst(void) {
   if (sysedit_nselect <= 0)
      return;
   Select_t sel = sysedit_select[0];
   if (sysedit_selPlanet(sel) != nullptr)
      sysedit_editPnt();
   else if (sysedit_selJump(sel) != nullptr)
      sysedit_editJump();
}

void sysedit_btnEdit(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   sysedit_editFirst();
}

/*
 * The mouse.
 */

static int sysedit_ctrl(void) {
   return ((SDL_GetModState() | toolkit_heldMod()) & KMOD_CTRL) != 0;
}

// Whether a point (zoomed units from the centre) lies on a sprite at a position.
static int sysedit_hits(const glTexture* gfx, double px, double py, vec2 pos) {
   if (gfx == nullptr)
      return 0;
   double z = sysedit_zoom;
   double dx = px - z * pos.x, dy = py - z * pos.y;
   return dx * dx + dy * dy < z * z * gfx->cell_w * gfx->cell_h;
}

// Planets before jump points, each list in order; virtual planets have no place.
static Select_t sysedit_hitTest(double px, double py) {
   const StarSystem* sys = sysedit_sys;
   for (int i = 0; i < array_size(sys->planets); i++) {
      const Planet* p = sys->planets[i];
      if (p->real && sysedit_hits(p->space_image, px, py, p->pos))
         return {SELECT_PLANET, i};
   }
   for (int i = 0; i < array_size(sys->jumps); i++)
      if (sysedit_hits(jumppoint_gfx, px, py, sys->jumps[i].pos))
         return {SELECT_JUMPPOINT, i};
   return {SELECT_NONE, 0};
}

static int sysedit_press(double mx, double my, double w, double h) {
   if (mx < 0. || mx > w || my < 0. || my > h)
      return 0;
   uint32_t now = velk_ticks();
   uint32_t elapsed = now - sysedit_dragTime;
   int ctrl = sysedit_ctrl();
   double px = mx + sysedit_xpos - w / 2.;
   double py = my + sysedit_ypos - h / 2.;

   Select_t hit = sysedit_hitTest(px, py);
   if (hit.type != SELECT_NONE) {
      int at = sysedit_selectFind(hit);
      if (at >= 0) {
         sysedit_dragSel = 1;
         sysedit_tsel = hit;
         if (!ctrl && elapsed <= DCLICK_TIME && sysedit_moved <= CLICK_TRAVEL) {
            // The editors read the first entry: the item clicked goes there, so
            // that a mixed selection never hands one editor the other's index.
            std::memmove(&sysedit_select[1], &sysedit_select[0], sizeof(Select_t) * (size_t)at);
            sysedit_select[0] = hit;
            sysedit_dragSel = 0;
            if (hit.type == SELECT_PLANET)
               sysedit_editPnt();
            else
               sysedit_editJump();
            return 1;
         }
         sysedit_tadd = !ctrl;
         sysedit_moved = 0;
         sysedit_dragTime = now;
         return 1;
      }
      if (!ctrl)
         sysedit_deselect();
      sysedit_selectAdd(hit);
      sysedit_tsel = {SELECT_NONE, 0};
      sysedit_dragSel = 1;
      sysedit_moved = 0;
      sysedit_dragTime = now;
      return 1;
   }
   if (!ctrl) {
      sysedit_drag = 1;
      sysedit_moved = 0;
      sysedit_dragTime = now;
      sysedit_tsel = {SELECT_NONE, 0};
   }
   return 1;
}

static int sysedit_release(void) {
   uint32_t elapsed = velk_ticks() - sysedit_dragTime;
   int click = (elapsed <= CLICK_TIME && sysedit_moved <= CLICK_TRAVEL);
   if (sysedit_drag) {
      if (click) {
         if (sysedit_tsel.type != SELECT_NONE)
            sysedit_selectAdd(sysedit_tsel);
         else
            sysedit_deselect();
      }
      sysedit_drag = 0;
      sysedit_autosavePlanets();
   }
   if (sysedit_dragSel) {
      if (click && sysedit_tsel.type != SELECT_NONE) {
         if (sysedit_tadd) {
            sysedit_nselect = 0;
            sysedit_selectAdd(sysedit_tsel);
         } else
            sysedit_selectRm(sysedit_tsel);
         sysedit_checkButtons();
      }
      sysedit_dragSel = 0;
      sysedit_autosavePlanets();
   }
   return 0;
}

static int sysedit_motion(double mx, double my, double rx, double ry) {
   sysedit_mx = mx;
   sysedit_my = my;
   int travel = (int)(std::fabs(rx) + std::fabs(ry));
   if (sysedit_drag) {
      sysedit_xpos -= rx;
      sysedit_ypos += ry;
      sysedit_moved += travel;
   } else if (sysedit_dragSel && sysedit_nselect > 0) {
      uint32_t elapsed = velk_ticks() - sysedit_dragTime;
      if (sysedit_moved > DRAG_TRAVEL || elapsed > DRAG_DELAY)
         for (int i = 0; i < sysedit_nselect; i++) {
            Planet* p = sysedit_selPlanet(sysedit_select[i]);
            JumpPoint* jp = sysedit_selJump(sysedit_select[i]);
            vec2* pos = (p != nullptr) ? &p->pos : (jp != nullptr) ? &jp->pos : nullptr;
            if (pos == nullptr)
               continue;
            vect_cset(pos, pos->x + rx / sysedit_zoom, pos->y - ry / sysedit_zoom);
            // Placed by hand: the jump stays where it was put.
            if (jp != nullptr)
               jp_rmFlag(jp, JP_AUTOPOS);
         }
      sysedit_moved += travel;
   }
   return 0;
}

int sysedit_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx, double ry,
                  void* data) {
   (void)wid;
   (void)data;
   if (sysedit_sys == nullptr)
      return 0;
   switch (event->type) {
      case SDL_MOUSEWHEEL:
         if (mx < 0. || mx > w || my < 0. || my > h)
            return 0;
         if (event->wheel.y > 0)
            sysedit_zoomIn();
         else if (event->wheel.y < 0)
            sysedit_zoomOut();
         return 1;
      case SDL_MOUSEBUTTONDOWN:
         return sysedit_press(mx, my, w, h);
      case SDL_MOUSEBUTTONUP:
         return sysedit_release();
      case SDL_MOUSEMOTION:
         return sysedit_motion(mx, my, rx, ry);
      default:
         return 0;
   }
}

/*
 * Drawing.
 */

static int sysedit_isSelected(int type, int index) {
   return sysedit_selectFind({type, index}) >= 0;
}

void sysedit_renderSprite(const glTexture* gfx, double bx, double by, double x, double y, int sx, int sy,
                          const glColour* c, int selected, const char* caption) {
   if (gfx == nullptr)
      return;
   static const glColour csel = {0.13287f, 0.31855f, 1.f, 0.5f};
   double z = sysedit_zoom;
   double cw = gfx->cell_w, ch = gfx->cell_h;
   if (selected)
      gl_drawCircle(bx + z * x, by + z * y, 1.1 * z * cw, &csel, 1);
   double left = bx + z * (x - cw / 2.);
   double bottom = by + z * (y - ch / 2.);
   double tx = sx * cw / gfx->w;
   double ty = (gfx->sy - 1. - sy) * ch / gfx->h;
   gl_blitTexture(gfx, left, bottom, z * cw, z * ch, tx, ty, gfx->cell_rel_w, gfx->cell_rel_h, c, 0.);
   if (caption != nullptr) {
      const glColour* cc = selected ? &cRed : (c != nullptr ? c : &cWhite);
      gl_printMidRaw(&gl_smallFont, (int)(z * cw + 100.), left - 50., bottom - 5. - gl_smallFont.h, cc, caption);
   }
}

void sysedit_render(double bx, double by, double w, double h, void* data) {
   (void)data;
   const StarSystem* sys = sysedit_sys;
   double z = sysedit_zoom;
   double x0 = bx + w / 2. - sysedit_xpos;
   double y0 = by + h / 2. - sysedit_ypos;

   // 1.-2. Background and grid.
   gl_renderRect(bx, by, w, h, &cBlack);
   if (sys == nullptr)
      return;
   if (sysedit_grid) {
      gl_renderRect(x0 - 1., by, 3., h, &cLightBlue);
      gl_renderRect(bx, y0 - 1., w, 3., &cLightBlue);
      double s = 1000. * z;
      if (s > 0.) {
         int nx = (int)std::round(w / s), ny = (int)std::round(h / s);
         double gx = std::fmod(x0 - bx, s) + bx;
         double gy = std::fmod(y0 - by, s) + by;
         for (int i = 0; i < nx; i++)
            gl_drawLine(gx + i * s, by, gx + i * s, by + h, &cBlue);
         for (int j = 0; j < ny; j++)
            gl_drawLine(bx, gy + j * s, bx + w, gy + j * s, &cBlue);
      }
      gl_drawCircle(x0, y0, z * sys->radius, &cLightBlue, 0);
   }

   // 3. Real planets.
   for (int i = 0; i < array_size(sys->planets); i++) {
      const Planet* p = sys->planets[i];
      if (!p->real)
         continue;
      sysedit_renderSprite(p->space_image, x0, y0, p->pos.x, p->pos.y, 0, 0, nullptr,
                           sysedit_isSelected(SELECT_PLANET, i), p->name.c_str());
   }

   // 4. Jump points: green while placed automatically.
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* jp = &sys->jumps[i];
      const glColour* c = jp_isFlag(jp, JP_AUTOPOS) ? &cGreen : nullptr;
      const char* caption = (jp->target != nullptr) ? jp->target->name.c_str() : nullptr;
      sysedit_renderSprite(jumppoint_gfx, x0, y0, jp->pos.x, jp->pos.y, jp->sprite_col, jp->sprite_row, c,
                           sysedit_isSelected(SELECT_JUMPPOINT, i), caption);
   }

   // 5. Asteroid fields.
   for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
      const AsteroidAnchor* a = &sys->asteroid_fields[i];
      double cx = x0 + z * a->pos.x, cy = y0 + z * a->pos.y;
      gl_printMidRaw(&gl_smallFont, 100, cx - 50., cy - 5. - gl_smallFont.h, &cWhite, _("Asteroid Field"));
      gl_drawCircle(cx, cy, z * a->radius, &cOrange, 0);
   }

   // 6. Zones kept clear of asteroids.
   for (int i = 0; i < array_size(sys->exclusions); i++) {
      const AsteroidExclusionZone* e = &sys->exclusions[i];
      double cx = x0 + z * e->pos.x, cy = y0 + z * e->pos.y, r = z * e->radius;
      gl_drawCircle(cx, cy, r, &cRed, 0);
      glUseProgram(shaders.crosshairs.program);
      glUniform1f(shaders.crosshairs.paramf, 2.f);
      gl_renderShader(cx, cy, r, r, 0., &shaders.crosshairs, &cRed, 1);
      double hs = r * 0.7071067811865475;
      gl_renderRectEmpty(cx - hs, cy - hs, 2. * hs, 2. * hs, &cRed);
   }

   // 7. Where the pointer is, in system units.
   char buf[64];
   snprintf(buf, sizeof(buf), "%.2f, %.2f", (sysedit_xpos + sysedit_mx - w / 2.) / z,
            (sysedit_ypos + sysedit_my - h / 2.) / z);
   gl_printRaw(&gl_smallFont, bx + 5., by + 5., &cWhite, -1., buf);
}

void sysedit_renderMap(double bx, double by, double w, double h, double x0, double y0, double r) {
   const int editor = 1;
   const double alpha = 1.;
   gl_renderRect(bx, by, w, h, &cBlack);
   map_renderDecorators(x0, y0, editor, alpha);
   map_renderFactionDisks(x0, y0, r, editor, alpha);
   map_renderJumps(x0, y0, r, editor);
   map_renderSystems(bx, by, x0, y0, w, h, r, editor);
   map_renderNames(bx, by, x0, y0, w, h, editor, alpha);
}
