// The developer's map-outfit editor: a full-screen galaxy map on which systems are
// picked (in order, at most 100), their presence shown, and the pick written out
// as a map outfit with its jumps and planets; existing map outfits can be opened.
#include "mapedit.hpp"

#include <physfs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "colour.hpp"
#include "conf.hpp"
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
#include "tk/widget/cust.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "unidiff.hpp"
#include "vxml.hpp"

#define BUTTON_WIDTH 80
#define BUTTON_HEIGHT 30
// The hit test in mapedit_press compares this value with dx*dx+dy*dy, so it needs no square root,
// and the distance is measured in screen pixels after zooming.
#define HIT_RADIUS2 225. // a press within 15 pixels of a system hits it
// Zooming in multiplies by this step and zooming out divides by it, so from 1.0 four steps in give
// 1.2, 1.44, 1.728 and 2.0736.
#define ZOOM_STEP 1.2
#define ZOOM_CAP 2.0736      // 1.2^4: the last step in lands exactly on the limit
#define ZOOM_MAX 2.48832     // 1.2^5
#define ZOOM_MIN 0.401877572 // 1.2^-5
// mapedit_readMap puts this prefix before each name that PHYSFS_enumerateFiles returns, so the
// files are read through the PhysFS search path.
#define MAPS_PATH "outfits/maps/"
// Every character but the digits and a few separators: no signs, no letters.
#define NUMBER_FILTER "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ[]{}()-=*/\\'\"~<>!#$%^&|_@`"

/*
 * The editor's state. The selection holds system ids in the order they were
 * picked; ids stay valid while the system table does not grow, which it cannot
 * while this editor is open.
 */
static unsigned int mapedit_wid = 0;
// The window id of the Open dialogue, or 0 while no dialogue is open; mapedit_btnOpen uses it to
// allow only one dialogue.
static unsigned int mapedit_widLoad = 0;
// Indexes into systems_stack in the order they were picked, with no duplicates; mapedit_saveMap
// writes the systems in this order.
static std::vector<int> mapedit_sys;
// A press that hits a system sets this, even when that press deselects the system, so the blue
// rings and the presence text can name a system that is not selected.
static int mapedit_iLastClickedSystem = -1; // -1: none (0 is a real system)
// mapedit_setZoom keeps this equal to map_zoom.
static double mapedit_zoom = 1.;
// The pan offset in screen pixels; mapedit_setZoom scales it with the zoom so the galaxy point at
// the centre of the view stays there.
static double mapedit_xpos = 0.;
static double mapedit_ypos = 0.;
// A press on empty map sets this and a button release clears it; mouse motion pans the view only
// while it is set.
static int mapedit_drag = 0;
// mapedit_listMaps rebuilds this each time the Open dialogue opens, and row k of the dialogue's
// list is entry k here.
static std::vector<MapOutfitInfo> mapList;
// A successful load sets this; mapsList_free and mapedit_close clear it.
static std::string mapedit_sLoadMapName;

/*
 * Read-outs.
 */

unsigned int mapedit_window(void) {
   return mapedit_wid;
}
unsigned int mapedit_loadWindow(void) {
   return mapedit_widLoad;
}
int mapedit_selectedCount(void) {
   return (int)mapedit_sys.size();
}
// Here i is the pick order, not a system id; an index out of range gives null.
StarSystem* mapedit_selected(int i) {
   if (i < 0 || i >= (int)mapedit_sys.size())
      return nullptr;
   return &systems_stack[mapedit_sys[(size_t)i]];
}
StarSystem* mapedit_lastClicked(void) {
   // The check against the current table size makes the sentinel -1, and any other out-of-range
   // id, read as "none".
   if (mapedit_iLastClickedSystem < 0 || mapedit_iLastClickedSystem >= array_size(systems_stack))
      return nullptr;
   return &systems_stack[mapedit_iLastClickedSystem];
}
double mapedit_getZoom(void) {
   return mapedit_zoom;
}
void mapedit_getPos(double* x, double* y) {
   *x = mapedit_xpos;
   *y = mapedit_ypos;
}
int mapedit_mapCount(void) {
   return (int)mapList.size();
}
const MapOutfitInfo* mapedit_map(int i) {
   if (i < 0 || i >= (int)mapList.size())
      return nullptr;
   return &mapList[(size_t)i];
}

static bool mapedit_open_(void) {
   // A nonzero id can be stale once its window is gone, so the window's existence is checked as
   // well.
   return mapedit_wid != 0 && window_existsID(mapedit_wid);
}

/*
 * Opening and closing.
 */

static void mapedit_clearSelection(void) {
   mapedit_sys.clear();
   // shrink_to_fit also releases the capacity, and the texts are touched only while the editor
   // window exists.
   mapedit_sys.shrink_to_fit();
   if (!mapedit_open_())
      return;
   window_modifyText(mapedit_wid, "txtSelected", _("No selection"));
   window_modifyText(mapedit_wid, "txtCurrentNumSystems", "0");
}

void mapedit_open(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // A second open while the editor shows leaves its state untouched instead of resetting it.
   if (mapedit_open_())
      return;
   // Paused, on the universe as its files describe it.
   pause_game();
   map_zoom = 1.;
   mapedit_zoom = 1.;
   diff_removeAll();
   if (econ_initialized)
      econ_queued = 0;
   mapedit_drag = 0;
   mapedit_xpos = 0.;
   mapedit_ypos = 0.;
   mapedit_iLastClickedSystem = -1;

   int sw = gl_screen.w, sh = gl_screen.h;
   // H is one text row (the small font's height plus 5 pixels), and the side column stacks its
   // fields at multiples of it.
   int H = gl_smallFont.h + 5;
   unsigned int w = window_create("wdwMapOutfitEditor", _("Map Outfit Editor"), -1, -1, -1, -1);
   mapedit_wid = w;
   window_handleKeys(w, mapedit_keys);
   // The map widget fills the window except a 350-pixel side column and a 100-pixel strip; this
   // file supplies its drawing and mouse callbacks.
   window_addCust(w, 20, -40, sw - 350, sh - 100, "cstSysEdit", 1, mapedit_render, mapedit_mouse, nullptr);
   window_custSetClipping(w, "cstSysEdit", 1);
   window_addButtonKey(w, -220, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClear", "&Reset", mapedit_clear, SDLK_r);
   window_addButtonKey(w, -120, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnOpen", "&Open", mapedit_btnOpen, SDLK_o);
   window_addButtonKey(w, -20, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnSaveAs", "&Save", mapedit_btnSaveMapAs, SDLK_s);
   window_addButtonKey(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnClose", "E&xit", mapedit_close, SDLK_x);
   const glFont* f = &gl_smallFont;
   const glColour* c = &cFontWhite;
   window_addText(w, -200, -40, 100, H, 0, "txtSFileName", f, c, "File Name:");
   window_addInput(w, -30, -40, 170, H, "inpFileName", 1024, 1, f);
   window_addText(w, -200, -(50 + H), 100, H, 0, "txtSMapName", f, c, "Map Name:");
   // Beside its label (one row lower it sat beside "Description:").
   window_addInput(w, -30, -(50 + H), 170, H, "inpMapName", 1024, 1, f);
   window_addText(w, -20, -(60 + 2 * H), 280, H, 0, "txtSDescription", f, c, "Description:");
   window_addInput(w, -20, -(60 + 3 * H), 280, 7 * H, "inpDescription", 32768, 0, f);
   window_addText(w, -20, -(70 + 10 * H), 280, 20, 0, "txtSCurrentNumSystems", f, c,
                  "Number of Systems (up to 100):");
   window_addText(w, -20, -(70 + 10 * H), 60, H, 0, "txtCurrentNumSystems", f, c, "N/A");
   window_addText(w, -20, -(80 + 11 * H), 280, 20, 0, "txtSPresence", f, c, "Presence:");
   window_addText(w, -20, -(80 + 12 * H), 280, 5 * H, 0, "txtPresence", f, c, "No selection");
   window_addText(w, -200, -(90 + 17 * H), 100, 20, 0, "txtSPrice", f, c, "Price:");
   window_addInput(w, -30, -(90 + 17 * H), 170, H, "inpPrice", 64, 1, f);
   window_setInputFilter(w, "inpPrice", NUMBER_FILTER);
   window_addText(w, -200, -(100 + 19 * H), 100, 20, 0, "txtSRarity", f, c, "Rarity:");
   window_addInput(w, -30, -(100 + 19 * H), 170, H, "inpRarity", 64, 1, f);
   window_setInputFilter(w, "inpRarity", NUMBER_FILTER);
   window_addText(w, -20, -(110 + 21 * H), 280, 4 * H, 0, "txtSWarning", f, c,
                  "Warning: Editor can't (yet) manage which details are mapped within a system. Review its "
                  "changes before committing.");
   // Both zoom buttons call mapedit_buttonZoom, which tells them apart by widget name; the keys
   // are '=' and '-'.
   window_addButtonKey(w, 40, 20, 30, 30, "btnZoomIn", "#w+#0", mapedit_buttonZoom, SDLK_EQUALS);
   window_addButtonKey(w, 80, 20, 30, 30, "btnZoomOut", "#w-#0", mapedit_buttonZoom, SDLK_MINUS);
   window_addText(w, 140, 10, sw - 510, 30, 0, "txtSelected", f, c, nullptr);
   // This runs last because it writes to txtSelected and txtCurrentNumSystems, which must already
   // exist.
   mapedit_clearSelection();
}

void mapedit_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // The selection is cleared while the window still exists so its texts update, and the Open
   // dialogue is destroyed before the editor window; both ids go to 0 even when their windows were
   // already gone.
   mapedit_clearSelection();
   mapList.clear();
   mapedit_sLoadMapName.clear();
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
   // Unpausing happens only when the game is still paused.
   if (paused)
      unpause_game();
   if (mapedit_widLoad != 0 && window_existsID(mapedit_widLoad))
      window_destroy(mapedit_widLoad);
   mapedit_widLoad = 0;
   if (mapedit_wid != 0 && window_existsID(mapedit_wid))
      window_destroy(mapedit_wid);
   mapedit_wid = 0;
}

int mapedit_keys(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   // Escape closes the whole editor and returns 1 to mark the key as handled; every other key
   // returns 0.
   if (key == SDLK_ESCAPE) {
      mapedit_close(wid, nullptr);
      return 1;
   }
   return 0;
}

/*
 * Selection.
 */

void mapedit_selectText(void) {
   // An empty selection goes through mapedit_clearSelection, which sets the "No selection" texts.
   if (mapedit_sys.empty()) {
      mapedit_clearSelection();
      return;
   }
   if (!mapedit_open_())
      return;
   // The names are joined with ", " in pick order, so picking A and then B shows "A, B", and the
   // joined text is cut to 1023 bytes.
   std::string names;
   for (size_t i = 0; i < mapedit_sys.size(); i++) {
      if (i > 0)
         names += ", ";
      names += systems_stack[mapedit_sys[i]].name;
   }
   if (names.size() > 1023)
      names.resize(1023);
   unsigned int w = mapedit_wid;
   window_modifyText(w, "txtSelected", names.c_str());
   window_modifyText(w, "txtCurrentNumSystems", std::to_string(mapedit_sys.size()).c_str());
   // The presence panel follows the last clicked system, not the last one in the selection.
   const StarSystem* last = mapedit_lastClicked();
   if (last != nullptr) {
      char buf[256];
      snprintf(buf, sizeof(buf), "Presence (%s)", last->name.c_str());
      window_modifyText(w, "txtSPresence", buf);
      map_updateFactionPresence(w, last, 1);
   } else {
      window_modifyText(w, "txtSPresence", "Presence");
      window_modifyText(w, "txtPresence", "No system yet clicked");
   }
}

void mapedit_clear(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   mapedit_clearSelection();
}

// Appends a system unless the selection is full; 0 added, -1 not.
static int mapedit_add(int id) {
   // MAPEDIT_MAX_SYS is the cap the side label gives as 100; a full selection rejects the new
   // system and leaves the list unchanged.
   if (mapedit_sys.size() >= MAPEDIT_MAX_SYS)
      return -1;
   mapedit_sys.push_back(id);
   return 0;
}

static bool mapedit_isSelected(int id) {
   // A linear search, over at most MAPEDIT_MAX_SYS ids.
   return std::find(mapedit_sys.begin(), mapedit_sys.end(), id) != mapedit_sys.end();
}

/*
 * Zoom and drawing.
 */

static void mapedit_setZoom(double zoom) {
   // Scaling by new/old zoom keeps the centred galaxy point fixed: an offset of 100 at zoom 1.0
   // becomes 120 at zoom 1.2.
   mapedit_xpos = mapedit_xpos / mapedit_zoom * zoom;
   mapedit_ypos = mapedit_ypos / mapedit_zoom * zoom;
   mapedit_zoom = zoom;
   map_zoom = zoom;
}

static void mapedit_zoomIn(void) {
   // Below the cap the zoom is multiplied by the step; at or above it the zoom snaps to ZOOM_MAX.
   // From 1.728 one step gives 2.0736, the next gives 2.48832, and after that it stays there.
   mapedit_setZoom(mapedit_zoom < ZOOM_CAP ? mapedit_zoom * ZOOM_STEP : ZOOM_MAX);
}

static void mapedit_zoomOut(void) {
   // From 0.48225 one step out reaches 0.401877…, and every later step is clamped to ZOOM_MIN.
   mapedit_setZoom(std::max(ZOOM_MIN, mapedit_zoom / ZOOM_STEP));
}

void mapedit_buttonZoom(unsigned int wid, const char* str) {
   (void)wid;
   // A null name, or any name other than the two zoom buttons, does nothing.
   if (str == nullptr)
      return;
   if (strcmp(str, "btnZoomIn") == 0)
      mapedit_zoomIn();
   else if (strcmp(str, "btnZoomOut") == 0)
      mapedit_zoomOut();
}

void mapedit_render(double bx, double by, double w, double h, void* data) {
   (void)data;
   double z = mapedit_zoom;
   // The marker radius follows the zoom: round(8z) between the bounds, so z=1 gives 8 and z=1.44
   // gives 12, while any z below 0.75 (for example 1.2^-2 ≈ 0.694) gives 6.
   double r = (z < 0.75) ? 6. : (z > 2.5) ? 20. : std::round(8. * z);
   // x0 and y0 are the screen position of galaxy point (0,0): the widget centre minus the pan
   // offset, rounded to whole pixels.
   double x0 = std::round(bx + w / 2. - mapedit_xpos);
   double y0 = std::round(by + h / 2. - mapedit_ypos);
   sysedit_renderMap(bx, by, w, h, x0, y0, r);
   for (int id : mapedit_sys) {
      const StarSystem* s = &systems_stack[id];
      double x = x0 + z * s->pos.x, y = y0 + z * s->pos.y;
      // Each selected system gets two red rings at 1.8r and 2r; the last clicked system gets three
      // blue rings at 2.4r to 2.8r, outside the red ones, so a system can show both.
      gl_drawCircle(x, y, 1.8 * r, &cRed, 0);
      gl_drawCircle(x, y, 2. * r, &cRed, 0);
   }
   const StarSystem* last = mapedit_lastClicked();
   if (last != nullptr) {
      double x = x0 + z * last->pos.x, y = y0 + z * last->pos.y;
      gl_drawCircle(x, y, 2.4 * r, &cBlue, 0);
      gl_drawCircle(x, y, 2.6 * r, &cBlue, 0);
      gl_drawCircle(x, y, 2.8 * r, &cBlue, 0);
   }
}

static int mapedit_press(double mx, double my, double w, double h, int button) {
   // Presses outside the widget return 0 and change nothing.
   if (mx < 0. || mx > w || my < 0. || my > h)
      return 0;
   // Buttons 4 and 5 zoom in and out the same way the wheel does.
   if (button == 4) {
      mapedit_zoomIn();
      return 1;
   }
   if (button == 5) {
      mapedit_zoomOut();
      return 1;
   }
   // Systems are tested in table order, and the first one within the hit radius takes the press: a
   // selected system is removed, any other is appended.
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* s = &systems_stack[i];
      // The press point is turned into its offset from the system's screen point, w/2 - xpos +
      // zoom*pos.x, the same mapping mapedit_render uses, only without its rounding.
      double dx = mx + mapedit_xpos - w / 2. - mapedit_zoom * s->pos.x;
      double dy = my + mapedit_ypos - h / 2. - mapedit_zoom * s->pos.y;
      if (dx * dx + dy * dy >= HIT_RADIUS2)
         continue;
      mapedit_iLastClickedSystem = i;
      auto it = std::find(mapedit_sys.begin(), mapedit_sys.end(), i);
      if (it != mapedit_sys.end())
         mapedit_sys.erase(it);
      else if (mapedit_add(i) != 0)
         return 1; // full: ringed, but the texts stay
      mapedit_selectText();
      return 1;
   }
   // A press that hits no system starts a drag and returns 0.
   mapedit_drag = 1;
   return 0;
}

int mapedit_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double xrel,
                  double yrel, void* data) {
   (void)wid;
   (void)data;
   switch (event->type) {
      case SDL_MOUSEWHEEL:
         if (mx < 0. || mx > w || my < 0. || my > h)
            return 0;
         // A wheel event with y of zero zooms neither way but still returns 1.
         if (event->wheel.y > 0)
            mapedit_zoomIn();
         else if (event->wheel.y < 0)
            mapedit_zoomOut();
         return 1;
      case SDL_MOUSEBUTTONDOWN:
         return mapedit_press(mx, my, w, h, event->button.button);
      case SDL_MOUSEBUTTONUP:
         // Releasing any button ends the drag; motion events always return 0, dragging or not.
         mapedit_drag = 0;
         return 0;
      case SDL_MOUSEMOTION:
         if (mapedit_drag) {
            mapedit_xpos -= xrel;
            mapedit_ypos += yrel;
         }
         return 0;
      default:
         return 0;
   }
}

/*
 * The data pack's map outfits.
 */

// Reads one map outfit; false when it is not one the dialogue lists.
static bool mapedit_readMap(const std::string& file, MapOutfitInfo* out, xmlDocPtr* keep) {
   std::string path = std::string(MAPS_PATH) + file;
   xmlDocPtr doc = xml_parsePhysFS(path.c_str());
   if (doc == nullptr)
      return false;
   xmlNodePtr root = xmlDocGetRootElement(doc);
   bool ok = false;
   // Defaults when the elements are missing: price 1000 and rarity 0. A price element with no text
   // gives 0, and strtoll reads only leading digits.
   if (xml_isNode(root, "outfit")) {
      XmlStr name = xml_getProp(root, "name");
      out->file = file;
      out->name = name.get() != nullptr ? name.get() : "";
      out->description.clear();
      out->price = 1000;
      out->rarity = 0;
      out->nsys = 0;
      bool isMap = false;
      for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
         if (xml_isNode(n, "general")) {
            for (xmlNodePtr g = n->children; g != nullptr; g = g->next) {
               if (xml_isNode(g, "description")) {
                  const char* t = xml_get(g);
                  out->description = t != nullptr ? t : "";
               } else if (xml_isNode(g, "price")) {
                  const char* t = xml_get(g);
                  out->price = t != nullptr ? strtoll(t, nullptr, 10) : 0;
               } else if (xml_isNode(g, "rarity"))
                  out->rarity = xml_getInt(g);
            }
         } else if (xml_isNode(n, "specific")) {
            XmlStr type = xml_getProp(n, "type");
            // Only the first three characters of the type attribute are compared, so any type that
            // starts with "map" counts.
            isMap = type.get() != nullptr && strncmp(type.get(), "map", 3) == 0;
            if (isMap)
               for (xmlNodePtr s = n->children; s != nullptr; s = s->next)
                  out->nsys += xml_isNode(s, "sys");
            // Reading stops at the first "specific" element, so a "general" element placed after
            // it is never read.
            break;
         }
      }
      // A listed map needs a name attribute, a map type and at least one sys entry; a map-type
      // outfit with no sys entries is left out.
      ok = name.get() != nullptr && isMap && out->nsys > 0;
   }
   // The parsed document goes to the caller only on success and only when keep is given, and the
   // caller must then free it; in every other case it is freed here.
   if (ok && keep != nullptr)
      *keep = doc;
   else
      xmlFreeDoc(doc);
   return ok;
}

static void mapsList_free(void) {
   mapList.clear();
   mapedit_sLoadMapName.clear();
}

static void mapedit_listMaps(void) {
   mapsList_free();
   char** names = PHYSFS_enumerateFiles(MAPS_PATH);
   // A null list from PhysFS means no entries, and files that mapedit_readMap rejects are skipped,
   // so list positions count listed maps only.
   for (char** n = names; n != nullptr && *n != nullptr; n++) {
      MapOutfitInfo info;
      if (mapedit_readMap(*n, &info, nullptr))
         mapList.push_back(info);
   }
   PHYSFS_freeList(names);
}

// The record of the dialogue's selected row, or null ("None", nothing selected).
static const MapOutfitInfo* mapedit_listSelected(unsigned int wid) {
   Widget* lst = lst_getWgt(wid, "lstMapOutfits");
   const char* sel = toolkit_getList(wid, "lstMapOutfits");
   // When there are no maps the only row is "None", and the empty mapList turns that row into
   // null.
   if (lst == nullptr || sel == nullptr || mapList.empty())
      return nullptr;
   int pos = lst->dat.lst.selected;
   if (pos < 0 || pos >= (int)mapList.size())
      return nullptr;
   return &mapList[(size_t)pos];
}

void mapedit_btnOpen(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (mapedit_widLoad != 0 && window_existsID(mapedit_widLoad))
      return;
   unsigned int w = window_create("wdwOpenMapOutfit", _("Open Map Outfit"), -1, -1, 800, 500);
   mapedit_widLoad = w;
   window_setAccept(w, mapedit_loadMapMenu_load);
   window_setCancel(w, mapedit_loadMapMenu_close);
   mapedit_listMaps();
   window_addText(w, -20, -40, 300, 340, 0, "txtMapInfo", nullptr, &cFontWhite, nullptr);
   // The list always gets at least one item: the "None" row when no map was found.
   int n = std::max(1, (int)mapList.size());
   char** items = (char**)malloc(sizeof(char*) * (size_t)n);
   if (mapList.empty())
      items[0] = strdup(_("None"));
   for (size_t i = 0; i < mapList.size(); i++)
      items[i] = strdup(mapList[i].name.c_str());
   // The load callback is given to the list as its second callback, and is also the dialogue's
   // Accept and the Load button's action.
   window_addList(w, 20, -50, 440, 390, "lstMapOutfits", items, n, 0, mapedit_loadMapMenu_update,
                  mapedit_loadMapMenu_load);
   window_addButtonKey(w, -20, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnLoad", "&Load", mapedit_loadMapMenu_load,
                       SDLK_l);
   window_addButton(w, -20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnBack", "Back", mapedit_loadMapMenu_close);
   window_addButton(w, 20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnDelete", "Del", mapedit_loadMapMenu_close);
}

void mapedit_loadMapMenu_update(unsigned int wid, const char* str) {
   (void)str;
   const MapOutfitInfo* m = mapedit_listSelected(wid);
   if (m == nullptr)
      return;
   char buf[4096];
   // snprintf cuts the text at 4096 bytes, so a long description is truncated.
   snprintf(buf, sizeof(buf), "File Name:\n   %s\nMap name:\n   %s\nDescription:\n   %s\nSystems:\n   %i",
            m->file.c_str(), m->name.c_str(), m->description.c_str(), m->nsys);
   window_modifyText(wid, "txtMapInfo", buf);
}

// The base name the file-name field shows for a listed file.
static std::string mapedit_baseName(const std::string& file) {
   // One ".xml" suffix is stripped, and only when something comes before it: "x.xml" gives "x",
   // while ".xml" stays ".xml".
   if (file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0)
      return file.substr(0, file.size() - 4);
   return file;
}

void mapedit_loadMapMenu_load(unsigned int wid, const char* str) {
   (void)str;
   const MapOutfitInfo* listed = mapedit_listSelected(wid);
   if (listed == nullptr)
      return;
   MapOutfitInfo m = *listed; // the list goes with the dialogue
   MapOutfitInfo now;
   xmlDocPtr doc = nullptr;
   // The file is read again, and the load stops if it is no longer a listed map or if its name
   // changed since the list was built.
   if (!mapedit_readMap(m.file, &now, &doc))
      return;
   if (now.name != m.name) {
      xmlFreeDoc(doc);
      return;
   }
   // The loaded map replaces the selection. Names that match no system are skipped, a system named
   // twice is added once, and adding stops once the cap is reached.
   mapedit_clearSelection();
   xmlNodePtr root = xmlDocGetRootElement(doc);
   for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
      if (!xml_isNode(n, "specific"))
         continue;
      for (xmlNodePtr s = n->children; s != nullptr; s = s->next) {
         if (!xml_isNode(s, "sys"))
            continue;
         XmlStr name = xml_getProp(s, "name");
         if (name.get() == nullptr)
            continue;
         // By the exact name: a map of "Sol" must not pick "Solaris".
         for (int i = 0; i < array_size(systems_stack); i++)
            if (systems_stack[i].name == name.get()) {
               if (!mapedit_isSelected(i) && mapedit_add(i) == 0)
                  mapedit_selectText();
               break;
            }
      }
      // Only the first "specific" element is read, as in mapedit_readMap.
      break;
   }
   xmlFreeDoc(doc);
   if (mapedit_open_()) {
      unsigned int w = mapedit_wid;
      window_setInput(w, "inpFileName", mapedit_baseName(m.file).c_str());
      window_setInput(w, "inpMapName", m.name.c_str());
      window_setInput(w, "inpDescription", m.description.c_str());
      // This shows the file's count of sys entries, which includes entries that matched no system.
      window_modifyText(w, "txtCurrentNumSystems", std::to_string(m.nsys).c_str());
      window_setInput(w, "inpPrice", std::to_string(m.price).c_str());
      window_setInput(w, "inpRarity", std::to_string(m.rarity).c_str());
   }
   // The name is copied before the dialogue closes, and stored after it closes.
   std::string loaded = m.name;
   mapedit_loadMapMenu_close(wid, nullptr);
   mapedit_sLoadMapName = loaded;
}

void mapedit_loadMapMenu_close(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   // The tracked id is cleared only when the window destroyed is the tracked one.
   if (wid == mapedit_widLoad)
      mapedit_widLoad = 0;
}

/*
 * Saving.
 */

int mapedit_fileNameOk(const std::string& base) {
   // An empty name is refused, and so is any name with a character other than letters, digits, '_'
   // and '-': "my_map-2" passes, "my map" does not.
   if (base.empty())
      return 0;
   for (char ch : base)
      if (!isalnum((unsigned char)ch) && ch != '_' && ch != '-')
         return 0;
   return 1;
}

// The jumps written for a system: to selected systems only, never hidden or
// arrival-only ones (those the map must not give away).
static void mapedit_writeSys(DevXml* x, const StarSystem* s) {
   dxml_start(x, "sys");
   dxml_attr(x, "name", "%s", s->name.c_str());
   for (int j = 0; j < array_size(s->jumps); j++) {
      const JumpPoint* jp = &s->jumps[j];
      if (jp_isFlag(jp, JP_HIDDEN) || jp_isFlag(jp, JP_EXITONLY) || !mapedit_isSelected(jp->target_id))
         continue;
      // Targets outside the system table are skipped; planets are written in the system's order,
      // and only those with real set.
      if (jp->target_id < 0 || jp->target_id >= array_size(systems_stack))
         continue;
      dxml_elem(x, "jump", "%s", systems_stack[jp->target_id].name.c_str());
   }
   for (int p = 0; p < array_size(s->planets); p++)
      if (s->planets[p]->real)
         dxml_elem(x, "asset", "%s", s->planets[p]->name.c_str());
   dxml_end(x);
}

int mapedit_saveMap(const char* file, const char* name, const char* description, int64_t price, int rarity) {
   std::string base = file != nullptr ? file : "";
   // One ".xml" suffix is removed before checking, so "a.xml" and "a" save to the same base.
   if (base.size() > 4 && base.compare(base.size() - 4, 4, ".xml") == 0)
      base.resize(base.size() - 4);
   if (!mapedit_fileNameOk(base)) {
      WARN(_("Refusing the map file name '%s'."), file != nullptr ? file : "");
      dialogue_alert(_("The file name may only hold letters, digits, '_' and '-'."));
      return -1;
   }
   std::string path = dxml_path(conf.dev_save_map, base);
   if (path.empty()) {
      dialogue_alert(_("The file name may only hold letters, digits, '_' and '-'."));
      return -1;
   }
   struct stat st;
   // The overwrite question is asked only when the path already exists, and answering no returns
   // -1 without writing.
   if (stat(path.c_str(), &st) == 0 &&
       !dialogue_YesNo(_("Overwrite"), _("The file '%s' exists already. Overwrite it?"), path.c_str()))
      return -1;

   DevXml x;
   if (dxml_begin(&x, "mapedit_saveMap") != 0) {
      dialogue_alert(_("Could not write the map outfit: see the log."));
      return -1;
   }
   dxml_start(&x, "outfit");
   dxml_attr(&x, "name", "%s", name != nullptr ? name : "");
   dxml_start(&x, "general");
   dxml_elem(&x, "rarity", "%d", rarity);
   dxml_elem(&x, "mass", "%d", 0);
   // A negative price is written as 0.
   dxml_elem(&x, "price", "%llu", (unsigned long long)std::max<int64_t>(0, price));
   dxml_elem(&x, "description", "%s", description != nullptr ? description : "");
   dxml_elem(&x, "gfx_store", "%s", "map.webp");
   dxml_end(&x);
   dxml_start(&x, "specific");
   dxml_attr(&x, "type", "%s", "map");
   // Systems are written in pick order.
   for (int id : mapedit_sys)
      mapedit_writeSys(&x, &systems_stack[id]);
   dxml_end(&x);
   dxml_end(&x);
   if (dxml_finish(&x, conf.dev_save_map, base) != 0) {
      dialogue_alert(_("Could not write '%s': see the log. The old file is unchanged."), path.c_str());
      return -1;
   }
   return 0;
}

void mapedit_btnSaveMapAs(unsigned int wid, const char* str) {
   (void)str;
   const char* file = window_getInput(wid, "inpFileName");
   const char* name = window_getInput(wid, "inpMapName");
   const char* desc = window_getInput(wid, "inpDescription");
   const char* price = window_getInput(wid, "inpPrice");
   const char* rarity = window_getInput(wid, "inpRarity");
   // Leading digits, else 0.
   int64_t p = price != nullptr ? strtoll(price, nullptr, 10) : 0;
   // atoi reads leading digits and gives 0 otherwise.
   int r = rarity != nullptr ? atoi(rarity) : 0;
   std::string f = file != nullptr ? file : "", n = name != nullptr ? name : "", d = desc != nullptr ? desc : "";
   // The result is ignored here, because mapedit_saveMap shows its own alerts on failure.
   mapedit_saveMap(f.c_str(), n.c_str(), d.c_str(), p, r);
}
