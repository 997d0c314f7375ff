// Window-and-widget toolkit: every screen outside flight is a window of this
// stack. The module owns the window list, placement, destruction and the
// deferred freeing of dead windows and widgets, routes events into the top
// window with keyboard focus, and draws the windows over the game.
#include "toolkit.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "input.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_vbo.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "shaders.hpp"
#include "velk.hpp"

// Set when the first window is created and cleared by toolkit_update once the list is empty again.
int toolkit_open = 0;

// The toolkit's state: the window stack and what routing remembers.
static struct {
   // Singly linked; new windows are appended, so the last live focus-taking window is the top one.
   Window* windows = nullptr;    // bottom first; dead windows stay until the purge
   unsigned int genwid = 0;      // last window id handed out; ids are never reused
   int window_dead = 0;          // something was marked dead since the last purge
   // Each toolkit_delay call adds one; each purge step then uses one up instead of purging.
   int delayCounter = 0;         // purge opportunities still to skip
   SDL_Keycode heldKey = 0;      // last non-modifier key pressed in a window, 0 after a release
   SDL_Keymod mod = KMOD_NONE;   // modifier keys held, as seen by the windows
} tk;

// The drawing buffer: 31 vertices of two 16-bit coordinates, then their colours.
#define TOOLKIT_VBO_VERTICES 31
static gl_vbo* toolkit_vbo = nullptr;
// Colours start after the 31 vertex pairs: 31 × 2 × 2 = 124 bytes. The whole buffer is 124 + 31 ×
// 4 × 4 = 620 bytes.
static const GLsizei toolkit_vboColourOffset = TOOLKIT_VBO_VERTICES * 2 * (GLsizei)sizeof(GLshort);

const glColour* toolkit_col = &cGrey20;
const glColour* toolkit_colLight = &cGrey25;
const glColour* toolkit_colDark = &cGrey10;

static void toolkit_purgeDead(void);
static void window_kill(Window* wdw);
static void widget_cleanup(Widget* wgt);
static void toolkit_expose(Window* wdw, int expose);

/*
 * Set-up and shutdown.
 */

int toolkit_init(void) {
   // The buffer is made once and only when a GL context exists; without it toolkit_drawVertices
   // draws nothing.
   if (gl_screen.context != nullptr && toolkit_vbo == nullptr)
      toolkit_vbo = gl_vboCreateStream(toolkit_vboColourOffset + TOOLKIT_VBO_VERTICES * 4 * (GLsizei)sizeof(GLfloat),
                                       nullptr);
   // Start-up held the cursor visible; from here windows hold it.
   input_mouseHide();
   return 0;
}

void toolkit_exit(void) {
   // Every window is freed at once, live or dead, and window_kill runs any on_close still set.
   while (tk.windows != nullptr) {
      Window* wdw = tk.windows;
      tk.windows = wdw->next;
      window_kill(wdw);
   }
   if (toolkit_vbo != nullptr)
      gl_vboDestroy(toolkit_vbo);
   toolkit_vbo = nullptr;
}

int toolkit_isOpen(void) {
   return toolkit_open;
}

void toolkit_delay(void) {
   tk.delayCounter++;
}

// The purge step: skipped while a modal loop runs, and once per pending delay.
static void toolkit_purgeStep(void) {
   if (dialogue_open > 0)
      return;
   // A pending delay is used up even when nothing is dead.
   if (tk.delayCounter > 0)
      tk.delayCounter--;
   else if (tk.window_dead)
      toolkit_purgeDead();
}

void toolkit_update(void) {
   toolkit_purgeStep();
   // The list empties only after the purge has freed the last dead window, so the toolkit stays
   // open until then.
   if (tk.windows != nullptr)
      return;
   input_mouseHide();
   toolkit_open = 0;
   // The player's own pause survives the windows.
   if (paused && !player_paused)
      unpause_game();
}

/*
 * Lookups.
 */

Window* window_wget(unsigned int wid) {
   // Dead windows are found too; only an unknown id warns.
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (w->id == wid)
         return w;
   WARN(_("Window '%u' not found in list!"), wid);
   return nullptr;
}

// The live window of that id, silently.
static Window* window_wgetLive(unsigned int wid) {
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (w->id == wid && !window_isFlag(w, WINDOW_KILL))
         return w;
   return nullptr;
}

unsigned int window_get(const char* name) {
   unsigned int id = 0;
   if (name == nullptr)
      return 0;
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (!window_isFlag(w, WINDOW_KILL) && w->name == name)
         id = w->id;
   // Scans the whole list so the last live match, the topmost of that name, wins. 0 means none,
   // because window ids start at 1.
   return id;
}

int window_exists(const char* name) {
   return window_get(name) != 0;
}

int window_existsID(unsigned int wid) {
   return window_wgetLive(wid) != nullptr;
}

Window* toolkit_getActiveWindow(void) {
   Window* top = nullptr;
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (!window_isFlag(w, WINDOW_NOFOCUS | WINDOW_KILL))
         top = w;
   // The whole list is scanned, so the last window passing the flag test, the highest in the
   // stack, is returned.
   return top;
}

// The first widget of that name, dead ones included, silently.
static Widget* window_findWidget(const Window* wdw, const char* name) {
   // A null name matches nothing.
   if (name == nullptr)
      return nullptr;
   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next)
      if (wgt->name == name)
         return wgt;
   return nullptr;
}

static Widget* window_findWidgetID(const Window* wdw, int id) {
   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next)
      if (wgt->id == id)
         return wgt;
   return nullptr;
}

Widget* window_getwgt(unsigned int wid, const char* name) {
   Window* wdw = window_wget(wid);
   // Both an unknown window and an unknown name give null with a warning.
   Widget* wgt = wdw != nullptr ? window_findWidget(wdw, name) : nullptr;
   if (wgt == nullptr)
      WARN(_("Widget '%s' not found in window '%u'!"), name != nullptr ? name : "(null)", wid);
   return wgt;
}

int widget_exists(unsigned int wid, const char* name) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr) {
      WARN(_("window '%d' does not exist"), (int)wid);
      return 0;
   }
   Widget* wgt = window_findWidget(wdw, name);
   // A widget marked dead counts as absent, although window_getwgt still finds it until the purge.
   return wgt != nullptr && !wgt_isFlag(wgt, WGT_FLAG_KILL);
}

/*
 * Windows.
 */

// Nothing the player held keeps acting while the windows pause the game.
static void toolkit_stopPlayerControls(void) {
   // Thrust, turning and the listed control flags are cleared so nothing held when a window opened
   // goes on acting after it closes.
   player_acc = 0.;
   player_left = 0.;
   player_right = 0.;
   for (PlayerFlag f : {PF_TURN_LEFT, PF_TURN_RIGHT, PF_ACCEL, PF_FACE, PF_FIRE_PRIMARY, PF_FIRE_SECONDARY})
      player_rmFlag(f);
   if (player.p != nullptr)
      pilot_afterburnOver(player.p);
}

// Places a window by the creation rules: -1 centres on that axis, another
// negative counts from the right or top edge.
static void toolkit_setWindowPos(Window* wdw, int x, int y) {
   // Both anchors are reset. Only an axis given as -1 gets 0.5 and is re-centred by
   // toolkit_reposition; every other axis keeps its absolute position. Example: a 1280 × 720
   // screen and a 400 × 300 window: x -1 gives 440, x -10 gives 870, y -1 gives 210.
   wdw->xrel = -1.;
   wdw->yrel = -1.;
   wdw->flags &= ~(WINDOW_CENTERX | WINDOW_CENTERY);
   if (x == -1) {
      wdw->flags |= WINDOW_CENTERX;
      wdw->xrel = .5;
      x = (int)((gl_screen.scaled_w - wdw->w) * wdw->xrel);
   } else if (x < 0)
      x = gl_screen.scaled_w - wdw->w + x;
   if (y == -1) {
      wdw->flags |= WINDOW_CENTERY;
      wdw->yrel = .5;
      y = (int)((gl_screen.scaled_h - wdw->h) * wdw->yrel);
   } else if (y < 0)
      y = gl_screen.scaled_h - wdw->h + y;
   wdw->x = x;
   wdw->y = y;
}

// The window gives up focus: its focused widget loses it (the window keeps the
// id, so the same widget gets it back later), or every widget is told.
static void window_loseFocus(Window* wdw) {
   // Only a window that holds focus has anything to give up.
   if (wdw->focus != 1)
      return;
   wdw->focus = 0;
   // With a focused widget only that widget is told; without one every widget's expose runs with
   // 0, which a tabbed window uses to clear focus in its page.
   if (wdw->focused_widget >= 0) {
      Widget* wgt = window_findWidgetID(wdw, wdw->focused_widget);
      if (wgt != nullptr) {
         wgt_rmFlag(wgt, WGT_FLAG_FOCUSED);
         if (wgt->focus_lose != nullptr)
            wgt->focus_lose(wgt);
      }
   } else
      toolkit_expose(wdw, 0);
}

// The new top window takes focus back, with the widget it had.
static void toolkit_focusTop(void) {
   Window* top = toolkit_getActiveWindow();
   // Nothing happens when there is no top window or it already holds focus.
   if (top == nullptr || top->focus == 1)
      return;
   top->focus = 1;
   toolkit_focusSanitize(top);
   // This mirrors window_loseFocus: expose(1) goes out only when no widget holds the focus.
   if (top->focused_widget < 0)
      toolkit_expose(top, 1);
}

static void toolkit_expose(Window* wdw, int expose) {
   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next)
      if (wgt->expose != nullptr)
         wgt->expose(wgt, expose);
}

unsigned int window_create(const char* name, const char* displayname, int x, int y, int w, int h) {
   return window_createFlags(name, displayname, x, y, w, h, 0);
}

unsigned int window_createFlags(const char* name, const char* displayname, int x, int y, int w, int h,
                                unsigned int flags) {
   /* 1: release the player's held controls. */
   toolkit_stopPlayerControls();

   /* 2: the record. */
   Window* wdw = new Window;
   // Ids start at 1 and only grow, so 0 can mean "no window" for window_get and window_getParent.
   wdw->id = ++tk.genwid;
   wdw->name = name != nullptr ? name : "";
   wdw->displayname = displayname != nullptr ? displayname : "";
   // idgen starts at -1, so the first widget gets id 0 and focused_widget -1 means no widget.
   wdw->idgen = -1;
   wdw->focused_widget = -1;
   wdw->flags = flags;
   // A NOFOCUS window, such as a tab page, starts without focus and never takes it from the top
   // window.
   wdw->focus = (flags & WINDOW_NOFOCUS) ? 0 : 1;
   wdw->xrel = -1.;
   wdw->yrel = -1.;

   /* 3-4: size and place. */
   wdw->w = (w == -1) ? gl_screen.scaled_w : w;
   // -1 means the scaled screen size on that axis. Only both at -1 makes a fullscreen window at
   // the origin; a single -1 still goes through normal placement.
   wdw->h = (h == -1) ? gl_screen.scaled_h : h;
   // Fullscreen windows keep xrel and yrel at -1; toolkit_reposition resizes them instead of
   // moving them.
   if (w == -1 && h == -1) {
      wdw->flags |= WINDOW_FULLSCREEN;
      wdw->x = 0;
      wdw->y = 0;
   } else
      toolkit_setWindowPos(wdw, x, y);

   /* 5: the first window opens the toolkit. */
   if (!toolkit_open) {
      // The first window shows the pointer and pauses the game; toolkit_update undoes both once
      // the last window is gone.
      toolkit_open = 1;
      input_mouseShow();
      pause_game();
      // The viewport is set to the game view area.
      gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
   }

   /* 6. */
   tk.heldKey = 0;

   /* 7: the current top window loses focus to the new one. */
   if (tk.windows != nullptr && wdw->focus) {
      // Only a window that takes focus removes it from the current top.
      Window* top = toolkit_getActiveWindow();
      if (top != nullptr)
         window_loseFocus(top);
   }

   /* 8: on top of the stack; a namesake only warns. */
   if (tk.windows == nullptr)
      tk.windows = wdw;
   else {
      // The walk finds the tail and warns about each live window of the same name, but the new
      // window is added anyway.
      Window* last = nullptr;
      for (Window* cur = tk.windows; cur != nullptr; cur = cur->next) {
         if (!window_isFlag(cur, WINDOW_KILL) && cur->name == wdw->name)
            WARN(_("Window with name '%s' already exists!"), wdw->name.c_str());
         last = cur;
      }
      last->next = wdw;
   }
   return wdw->id;
}

void window_destroy(unsigned int wid) {
   // Unknown or already dead windows are ignored, so destroying twice does nothing.
   Window* wdw = window_wgetLive(wid);
   if (wdw == nullptr)
      return;

   /* Children first, in list order. */
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (w->parent == wid)
         window_destroy(w->id);

   // Child windows, those whose parent is this id, are destroyed first. The list is not unlinked
   // until the purge, so that walk stays valid. The window is marked before its callback runs, so
   // lookups made by the callback already treat it as gone.
   wdw->flags |= WINDOW_KILL;
   tk.window_dead = 1;

   // Cleared before the call, so a callback that destroys again cannot rerun it.
   WidgetCallback close = wdw->on_close;
   // window_kill reads on_close again at purge time, so clearing it also keeps the callback from
   // running twice.
   wdw->on_close = nullptr;
   if (close != nullptr)
      close(wdw->id, wdw->name.c_str());

   // The focused widget loses its flag and gets focus_lose; the window's own focus value is left
   // as it is.
   if (wdw->focused_widget >= 0) {
      Widget* wgt = window_findWidgetID(wdw, wdw->focused_widget);
      if (wgt != nullptr) {
         wgt_rmFlag(wgt, WGT_FLAG_FOCUSED);
         if (wgt->focus_lose != nullptr)
            wgt->focus_lose(wgt);
      }
   }

   // This window is now dead, so the next live focus-taking window below becomes the top and gets
   // its focus back.
   toolkit_focusTop();
   // The memory stays until the purge: a window may destroy itself from inside
   // one of its own callbacks.
}

void toolkit_destroyAll(void) {
   // Ids first: a close callback may open or destroy windows while we go.
   std::vector<unsigned int> ids;
   // Only ids are collected, because window_destroy and close callbacks may change the list during
   // the second loop.
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (!window_isFlag(w, WINDOW_KILL))
         ids.push_back(w->id);
   for (unsigned int id : ids)
      window_destroy(id);
}

void toolkit_clearHeldKey(void) {
   tk.heldKey = 0;
}

void window_close(unsigned int wid, const char* name) {
   (void)name;
   // The name is ignored; the signature lets this serve as a button or cancel callback.
   window_destroy(wid);
}

void window_lower(unsigned int wid) {
   Window* wdw = window_wget(wid);
   // A window already at the bottom is left alone.
   if (wdw == nullptr || tk.windows == wdw)
      return;
   for (Window* w = tk.windows; w != nullptr; w = w->next)
      if (w->next == wdw) {
         // The window is unlinked from its predecessor and then put at the head.
         w->next = wdw->next;
         break;
      }
   wdw->next = tk.windows;
   tk.windows = wdw;

   // If the lowered window is still the top, it was the only focus-taking live window and keeps
   // focus.
   Window* top = toolkit_getActiveWindow();
   if (top == nullptr || top == wdw)
      return;
   // The new top gets focus first, then the lowered window gives it up, which does nothing unless
   // it held it.
   toolkit_focusTop();
   window_loseFocus(wdw);
}

void window_resize(unsigned int wid, int w, int h) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr)
      return;
   wdw->w = (w == -1) ? gl_screen.scaled_w : w;
   wdw->h = (h == -1) ? gl_screen.scaled_h : h;
   if (w == -1 && h == -1) {
      wdw->x = 0;
      wdw->y = 0;
      // Fullscreen also sets both centre flags, so a later resize to a normal size re-centres the
      // window.
      wdw->flags |= WINDOW_FULLSCREEN | WINDOW_CENTERX | WINDOW_CENTERY;
   } else {
      wdw->flags &= ~WINDOW_FULLSCREEN;
      // Only windows centred on both axes are re-placed; all others keep their x and y as the size
      // changes.
      if (window_isFlag(wdw, WINDOW_CENTERX) && window_isFlag(wdw, WINDOW_CENTERY))
         toolkit_setWindowPos(wdw, -1, -1);
   }
}

void window_move(unsigned int wid, int x, int y) {
   Window* wdw = window_wget(wid);
   // Moving applies the same rules as creation, so it also resets the anchors.
   if (wdw != nullptr)
      toolkit_setWindowPos(wdw, x, y);
}

void window_dimWindow(unsigned int wid, int* w, int* h) {
   Window* wdw = window_wget(wid);
   // The outputs are left untouched when the window does not exist.
   if (wdw == nullptr)
      return;
   *w = wdw->w;
   *h = wdw->h;
}

void window_posWindow(unsigned int wid, int* x, int* y) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr)
      return;
   *x = wdw->x;
   *y = wdw->y;
}

void window_setDisplayname(unsigned int wid, const char* displayname) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->displayname = displayname != nullptr ? displayname : "";
}

void window_setAccept(unsigned int wid, WidgetCallback accept) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->on_accept = accept;
}

void window_setCancel(unsigned int wid, WidgetCallback cancel) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->on_cancel = cancel;
}

void window_onClose(unsigned int wid, WidgetCallback fptr) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->on_close = fptr;
}

void window_handleKeys(unsigned int wid, int (*keyhandler)(unsigned int, SDL_Keycode, SDL_Keymod)) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->on_key = keyhandler;
}

void window_handleEvents(unsigned int wid, int (*eventhandler)(unsigned int, SDL_Event*)) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->on_event = eventhandler;
}

void window_setData(unsigned int wid, void* data) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->udata = data;
}

void* window_getData(unsigned int wid) {
   Window* wdw = window_wget(wid);
   return wdw != nullptr ? wdw->udata : nullptr;
}

void window_setParent(unsigned int wid, unsigned int parent) {
   Window* wdw = window_wget(wid);
   if (wdw != nullptr)
      wdw->parent = parent;
}

unsigned int window_getParent(unsigned int wid) {
   Window* wdw = window_wget(wid);
   return wdw != nullptr ? wdw->parent : 0;
}

void window_setBorder(unsigned int wid, int enable) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr)
      return;
   // Enabling clears the NOBORDER flag, disabling sets it.
   if (enable)
      wdw->flags &= ~WINDOW_NOBORDER;
   else
      wdw->flags |= WINDOW_NOBORDER;
}

void toolkit_reposition(void) {
   for (Window* wdw = tk.windows; wdw != nullptr; wdw = wdw->next) {
      // Fullscreen windows only follow the screen size; they stay at the origin.
      if (window_isFlag(wdw, WINDOW_FULLSCREEN)) {
         wdw->w = gl_screen.scaled_w;
         wdw->h = gl_screen.scaled_h;
         continue;
      }
      // Windows without an anchor keep their absolute position.
      if (wdw->xrel == -1. && wdw->yrel == -1.)
         continue;
      int dx = 0, dy = 0;
      if (wdw->xrel != -1.) {
         // Example: xrel 0.5, a 400-wide window, the screen grows from 1280 to 1920: x goes from
         // 440 to 760 and dx is 320.
         int x = (int)((gl_screen.scaled_w - wdw->w) * wdw->xrel);
         dx = x - wdw->x;
         wdw->x = x;
      }
      if (wdw->yrel != -1.) {
         int y = (int)((gl_screen.scaled_h - wdw->h) * wdw->yrel);
         dy = y - wdw->y;
         wdw->y = y;
      }
      // Tab pages stay on their tabbed widget.
      for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next) {
         if (wgt->type != WIDGET_TABBEDWINDOW)
            continue;
         for (int i = 0; i < wgt->dat.tab.ntabs; i++) {
            // Page ids come from the widget's own list; a missing page only warns.
            Window* page = window_wget(wgt->dat.tab.windows[i]);
            if (page == nullptr)
               continue;
            // Pages are shifted by their parent's delta, so they stay over the tabbed widget.
            page->x += dx;
            page->y += dy;
         }
      }
   }
}

/*
 * Freeing.
 */

static void widget_cleanup(Widget* wgt) {
   if (wgt->cleanup != nullptr)
      wgt->cleanup(wgt);
}

static void window_kill(Window* wdw) {
   // on_close is cleared before the call, as in window_destroy, so a window destroyed earlier does
   // not run it again.
   WidgetCallback close = wdw->on_close;
   wdw->on_close = nullptr;
   if (close != nullptr)
      close(wdw->id, wdw->name.c_str());
   Widget* wgt = wdw->widgets;
   // Each widget's cleanup runs before it is deleted, in list order.
   while (wgt != nullptr) {
      Widget* next = wgt->next;
      widget_cleanup(wgt);
      delete wgt;
      wgt = next;
   }
   wdw->widgets = nullptr;
   delete wdw;
   // A key held in the freed window is forgotten.
   tk.heldKey = 0;
}

static void toolkit_purgeDead(void) {
   Window* prev = nullptr;
   Window* wdw = tk.windows;
   while (wdw != nullptr) {
      Window* next = wdw->next;
      // Dead windows are unlinked and freed whole; prev advances only over live windows, so the
      // links stay correct.
      if (window_isFlag(wdw, WINDOW_KILL)) {
         if (prev == nullptr)
            tk.windows = next;
         else
            prev->next = next;
         window_kill(wdw);
      } else {
         // Live windows only lose their dead widgets.
         Widget* wprev = nullptr;
         Widget* wgt = wdw->widgets;
         while (wgt != nullptr) {
            Widget* wnext = wgt->next;
            if (wgt_isFlag(wgt, WGT_FLAG_KILL)) {
               if (wprev == nullptr)
                  wdw->widgets = wnext;
               else
                  wprev->next = wnext;
               widget_cleanup(wgt);
               delete wgt;
            } else
               wprev = wgt;
            wgt = wnext;
         }
         prev = wdw;
      }
      wdw = next;
   }
   // Everything marked before this call is gone now.
   tk.window_dead = 0;
}

/*
 * Widgets of every kind.
 */

Widget* window_newWidget(Window* w, const char* name) {
   if (w == nullptr)
      return nullptr;
   if (name == nullptr)
      name = "";
   Widget* wgt = nullptr;
   Widget* prev = nullptr;
   // The name search covers every widget: a live namesake refuses the new widget, a dead one is
   // reused.
   for (Widget* cur = w->widgets; cur != nullptr; prev = cur, cur = cur->next) {
      if (cur->name != name)
         continue;
      if (!wgt_isFlag(cur, WGT_FLAG_KILL)) {
         WARN(_("Trying to create widget '%s' over existing one that hasn't been destroyed"), name);
         return nullptr;
      }
      // A dead namesake is taken back: unlinked, cleaned and zeroed but for its name.
      if (prev == nullptr)
         w->widgets = cur->next;
      else
         prev->next = cur->next;
      widget_cleanup(cur);
      std::string keep = std::move(cur->name);
      *cur = Widget{};
      cur->name = std::move(keep);
      wgt = cur;
      break;
   }
   if (wgt == nullptr) {
      wgt = new Widget;
      wgt->name = name;
   }
   wgt->wdw = w->id;
   // Ids only grow within a window, so a reused widget gets a new id and an old focused_widget id
   // does not point at it.
   wgt->id = ++w->idgen;
   wgt->next = nullptr;
   // New widgets go to the end of the list, so Tab order, drawing order and event order follow
   // creation.
   if (w->widgets == nullptr)
      w->widgets = wgt;
   else {
      Widget* last = w->widgets;
      while (last->next != nullptr)
         last = last->next;
      last->next = wgt;
   }
   return wgt;
}

void window_destroyWidget(unsigned int wid, const char* name) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr)
      return;
   Widget* wgt = window_findWidget(wdw, name);
   if (wgt == nullptr) {
      WARN(_("Widget '%s' not found in window '%s'"), name != nullptr ? name : "(null)", wdw->displayname.c_str());
      return;
   }
   // Focus is removed only if this widget holds it. The window keeps the id, and toolkit_canFocus
   // then refuses the dead widget, so focus moves on at the next Tab or sanitize.
   toolkit_defocusWidget(wdw, wgt);
   wgt_setFlag(wgt, WGT_FLAG_KILL);
   // The widget stays in the list, unrendered, until the next purge frees it.
   tk.window_dead = 1;
}

void toolkit_setPos(const Window* wdw, Widget* wgt, int x, int y) {
   // A negative position counts from the window's right or top edge. Example: a 400-wide window
   // and a 100-wide widget at x -20 give x 280.
   wgt->x = x < 0 ? wdw->w - wgt->w + x : x;
   wgt->y = y < 0 ? wdw->h - wgt->h + y : y;
}

void window_moveWidget(unsigned int wid, const char* name, int x, int y) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return;
   // window_getwgt has already found the window, so this lookup succeeds.
   toolkit_setPos(window_wget(wid), wgt, x, y);
}

void window_resizeWidget(unsigned int wid, const char* name, int w, int h) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return;
   // Position is not recomputed, so a widget placed from the right or top edge keeps its old x and
   // y.
   wgt->w = w;
   wgt->h = h;
}

void window_dimWidget(unsigned int wid, const char* name, int* w, int* h) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return;
   *w = wgt->w;
   *h = wgt->h;
}

void window_posWidget(unsigned int wid, const char* name, int* x, int* y) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return;
   *x = wgt->x;
   *y = wgt->y;
}

/*
 * Focus.
 */

void toolkit_focusWidget(Window* wdw, Widget* wgt) {
   // Widgets that cannot take focus are ignored. Other widgets' FOCUSED flags are not cleared
   // here, so callers clear them first.
   if (!wgt_isFlag(wgt, WGT_FLAG_CANFOCUS))
      return;
   wdw->focused_widget = wgt->id;
   wgt_setFlag(wgt, WGT_FLAG_FOCUSED);
   if (wgt->focus_gain != nullptr)
      wgt->focus_gain(wgt);
}

void toolkit_defocusWidget(Window* wdw, Widget* wgt) {
   // Only the widget holding focus is affected, and the window keeps its focus id.
   if (wdw->focused_widget != wgt->id)
      return;
   wgt_rmFlag(wgt, WGT_FLAG_FOCUSED);
   if (wgt->focus_lose != nullptr)
      wgt->focus_lose(wgt);
}

void toolkit_focusClear(Window* wdw) {
   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next) {
      // Every flag is removed but only the holder of the id gets focus_lose. The id itself stays,
      // so toolkit_focusSanitize can restore it.
      int had = wgt->id == wdw->focused_widget;
      wgt_rmFlag(wgt, WGT_FLAG_FOCUSED);
      if (had && wgt->focus_lose != nullptr)
         wgt->focus_lose(wgt);
   }
}

// Whether the widget can take focus now (dead widgets cannot).
static int toolkit_canFocus(const Widget* wgt) {
   return wgt_isFlag(wgt, WGT_FLAG_CANFOCUS) && !wgt_isFlag(wgt, WGT_FLAG_KILL);
}

void toolkit_nextFocus(Window* wdw) {
   toolkit_focusClear(wdw);
   Widget* start = wdw->focused_widget >= 0 ? window_findWidgetID(wdw, wdw->focused_widget) : nullptr;
   // The search starts after the current widget, or at the head when nothing is focused. Example:
   // widgets A, B, C with only A and C focusable: from A to C, from C to none, from none back to
   // A.
   Widget* from = start != nullptr ? start->next : wdw->widgets;
   wdw->focused_widget = -1;
   // Past the last focusable widget the window rests on "no focus".
   for (Widget* wgt = from; wgt != nullptr; wgt = wgt->next)
      if (toolkit_canFocus(wgt)) {
         toolkit_focusWidget(wdw, wgt);
         return;
      }
}

void toolkit_prevFocus(Window* wdw) {
   toolkit_focusClear(wdw);
   Widget* cur = wdw->focused_widget >= 0 ? window_findWidgetID(wdw, wdw->focused_widget) : nullptr;
   Widget* best = nullptr;
   // The walk stops at the current widget, keeping the last focusable one before it. Example with
   // the same A, B, C: from C to A, from A to none, from none to C.
   for (Widget* wgt = wdw->widgets; wgt != nullptr && wgt != cur; wgt = wgt->next)
      if (toolkit_canFocus(wgt))
         best = wgt;
   // From the first focusable widget the window ends with none; from none the
   // walk above went to the end and found the last.
   wdw->focused_widget = -1;
   if (best != nullptr)
      toolkit_focusWidget(wdw, best);
}

void toolkit_focusSanitize(Window* wdw) {
   // A window with no focused widget keeps none.
   if (wdw->focused_widget < 0)
      return;
   toolkit_focusClear(wdw);
   Widget* wgt = window_findWidgetID(wdw, wdw->focused_widget);
   // An id with no widget is left for toolkit_focusedWidget or window_render to forget.
   if (wgt == nullptr)
      return;
   if (!toolkit_canFocus(wgt)) {
      // Reset first so toolkit_nextFocus searches from the head of the list.
      wdw->focused_widget = -1;
      toolkit_nextFocus(wdw);
   } else
      toolkit_focusWidget(wdw, wgt);
}

void window_setFocus(unsigned int wid, const char* wgtname) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr)
      return;
   // All flags are cleared first, so only the requested widget ends up marked.
   toolkit_focusClear(wdw);
   if (wgtname == nullptr)
      return;
   Widget* wgt = window_getwgt(wid, wgtname);
   if (wgt != nullptr && toolkit_canFocus(wgt))
      toolkit_focusWidget(wdw, wgt);
}

std::string window_getFocus(unsigned int wid) {
   Window* wdw = window_wget(wid);
   if (wdw == nullptr || wdw->focused_widget < 0)
      return std::string();
   Widget* wgt = window_findWidgetID(wdw, wdw->focused_widget);
   return wgt != nullptr ? wgt->name : std::string();
}

SDL_Keycode toolkit_heldKey(void) {
   return tk.heldKey;
}

SDL_Keymod toolkit_heldMod(void) {
   return tk.mod;
}

/*
 * Event routing.
 */

// The focused widget, or null; a focus id that names no widget is forgotten.
static Widget* toolkit_focusedWidget(Window* wdw) {
   if (wdw->focused_widget < 0)
      return nullptr;
   Widget* wgt = window_findWidgetID(wdw, wdw->focused_widget);
   if (wgt == nullptr) {
      // A stale id is dropped and every widget's flag cleared.
      for (Widget* w = wdw->widgets; w != nullptr; w = w->next)
         wgt_rmFlag(w, WGT_FLAG_FOCUSED);
      wdw->focused_widget = -1;
   }
   return wgt;
}

static int toolkit_textEvent(Window* wdw, SDL_Event* event) {
   Widget* wgt = toolkit_focusedWidget(wdw);
   // Text goes only to the focused widget; without one it is not consumed.
   if (wgt == nullptr || wgt->text_event == nullptr)
      return 0;
   return wgt->text_event(wgt, event->text.text);
}

// The toolkit's own modifier bits for the modifier keys it tracks.
static SDL_Keymod toolkit_modBit(SDL_Keycode key) {
   // Only left and right Ctrl, Shift and Alt have bits here.
   switch (key) {
      case SDLK_LCTRL:
         return KMOD_LCTRL;
      case SDLK_LSHIFT:
         return KMOD_LSHIFT;
      case SDLK_LALT:
         return KMOD_LALT;
      case SDLK_RCTRL:
         return KMOD_RCTRL;
      case SDLK_RSHIFT:
         return KMOD_RSHIFT;
      case SDLK_RALT:
         return KMOD_RALT;
      default:
         return KMOD_NONE;
   }
}

static int toolkit_isModifier(SDL_Keycode key) {
   // Left GUI counts as a modifier, so it never replaces heldKey, but it has no bit in tk.mod.
   return toolkit_modBit(key) != KMOD_NONE || key == SDLK_LGUI;
}

// The window's key handler decides (0 without one).
static int toolkit_windowKey(Window* wdw) {
   if (wdw->on_key == nullptr)
      return 0;
   // The handler gets the tracked key and modifiers, not the event's own.
   return wdw->on_key(wdw->id, tk.heldKey, tk.mod);
}

static int toolkit_keyEvent(Window* wdw, SDL_Event* event) {
   SDL_Keycode key = event->key.keysym.sym;
   int down = event->type == SDL_KEYDOWN;

   /* 1: the toolkit's key memory. */
   if (toolkit_isModifier(key)) {
      // Pressing a tracked modifier sets its bit and releasing it clears the bit.
      SDL_Keymod bit = toolkit_modBit(key);
      tk.mod = (SDL_Keymod)(down ? (tk.mod | bit) : (tk.mod & ~bit));
   } else
      tk.heldKey = down ? key : 0;

   /* 2: releases go no further. */
   if (!down) {
      // A release is never consumed; this call is made only to forget a stale focus id.
      toolkit_focusedWidget(wdw);
      return 0;
   }

   /* 3: the focused widget, with the modifiers the event itself carries too
      (a modifier pressed before the window opened, or an event made by a
      program, never passed through the tracking above). */
   SDL_Keymod mod = (SDL_Keymod)(tk.mod | (event->key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT)));
   Widget* focused = toolkit_focusedWidget(wdw);
   if (focused != nullptr && focused->key_event != nullptr) {
      // For a modifier press heldKey is unchanged, so the widget gets the last non-modifier key or
      // 0.
      int ret = focused->key_event(focused, tk.heldKey, mod);
      if (ret)
         return ret;
   }

   /* 4: button hotkeys, modifiers ignored. */
   if (tk.heldKey != 0)
      for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next) {
         // Buttons whose hotkey equals the held key get a Return press instead. The first one that
         // consumes it stops the search.
         if (wgt->type != WIDGET_BUTTON || wgt->dat.btn.key == 0 || wgt->dat.btn.key != tk.heldKey ||
             wgt->key_event == nullptr)
            continue;
         // Button hotkeys receive only the tracked modifiers, not the event's own.
         int ret = wgt->key_event(wgt, SDLK_RETURN, tk.mod);
         if (ret)
            return ret;
      }

   /* 5-7: Escape, Enter, the window's handler, Tab. */
   if (key == SDLK_ESCAPE) {
      // Escape calls on_cancel if set, else the key handler. Enter below works the same way with
      // on_accept. Neither key reaches the Tab step.
      if (wdw->on_cancel != nullptr) {
         wdw->on_cancel(wdw->id, wdw->name.c_str());
         return 1;
      }
      return toolkit_windowKey(wdw);
   }
   if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
      if (wdw->on_accept != nullptr) {
         wdw->on_accept(wdw->id, wdw->name.c_str());
         return 1;
      }
      return toolkit_windowKey(wdw);
   }
   // Other keys go to the key handler first; Tab cycles focus only when the handler does not
   // consume it.
   int ret = toolkit_windowKey(wdw);
   if (ret)
      return ret;
   if (key == SDLK_TAB) {
      // The event's own modifiers: the toolkit only tracks those pressed inside it.
      if (event->key.keysym.mod & KMOD_SHIFT)
         toolkit_prevFocus(wdw);
      else
         toolkit_nextFocus(wdw);
      return 1;
   }
   return 0;
}

void toolkit_inputTranslateCoords(const Window* w, const SDL_Event* event, int* x, int* y, int* rx, int* ry) {
   int px, py;
   // Motion and button events carry a position; other events use the current pointer state.
   if (event->type == SDL_MOUSEMOTION) {
      px = event->motion.x;
      py = event->motion.y;
   } else if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) {
      px = event->button.x;
      py = event->button.y;
   } else
      SDL_GetMouseState(&px, &py);

   // Window pixels to the scaled screen, y up.
   double sx = (double)(int)(px / gl_screen.window_scale_x);
   double sy = (double)(int)(py / gl_screen.window_scale_y);
   *x = (int)(sx * gl_screen.mouse_scale_x) - gl_screen.x - w->x;
   *y = (int)((gl_screen.real_h - sy) * gl_screen.mouse_scale_y) - gl_screen.y - w->y;

   // Relative motion exists only for motion events; others report 0.
   if (event->type == SDL_MOUSEMOTION) {
      *rx = (int)(event->motion.xrel * gl_screen.mouse_scale_x);
      *ry = (int)(event->motion.yrel * gl_screen.mouse_scale_y);
   } else {
      *rx = 0;
      *ry = 0;
   }
}

// A press inside a widget: status, click focus, then the click or double click.
static int toolkit_mousePress(Window* wdw, Widget* wgt, const SDL_Event* event, int wx, int wy) {
   int button = event->button.button;
   // Only the left button sets MOUSEDOWN, which is what a button needs to fire on release.
   if (button == SDL_BUTTON_LEFT)
      wgt->status = WIDGET_STATUS_MOUSEDOWN;
   // A press on a focusable widget moves focus to it.
   if (toolkit_canFocus(wgt)) {
      toolkit_focusClear(wdw);
      toolkit_focusWidget(wdw, wgt);
   }
   int ret = 0;
   double dclick = conf.mouse_doubleclick;
   uint32_t now = velk_ticks();
   // A press is a double click when the widget has a handler and either the setting is 0 or less,
   // or this widget also took the previous press within that many seconds. Example: 0.5 s,
   // previous press at 1000 ms, now 1400 ms: double click. Otherwise the click handler runs.
   if (wgt->mouse_doubleclick_event != nullptr &&
       (dclick <= 0. || (input_lastClicked == wgt && now <= input_mouseClickLast + (uint32_t)(1000. * dclick))))
      ret = wgt->mouse_doubleclick_event(wgt, button, wx, wy);
   else if (wgt->mouse_click_event != nullptr)
      ret = wgt->mouse_click_event(wgt, button, wx, wy);
   // The last press is recorded only when double clicks are timed.
   if (dclick > 0.) {
      input_lastClicked = wgt;
      input_mouseClickLast = now;
   }
   return ret;
}

// The left button's release, wherever the pointer is. Returns 1 when a button fired.
static int toolkit_mouseRelease(Window* wdw, Widget* wgt, int inside) {
   // Status is still MOUSEDOWN only if the pointer has not left the widget since the press,
   // because leaving resets it to NORMAL.
   if (wgt->status == WIDGET_STATUS_MOUSEDOWN) {
      // Soft-disabled buttons still fire; fully disabled ones do not.
      if (wgt->type == WIDGET_BUTTON && (!wgt->dat.btn.disabled || wgt->dat.btn.softdisable) &&
          wgt->dat.btn.fptr != nullptr) {
         wgt->dat.btn.fptr(wdw->id, wgt->name.c_str());
         wgt->status = inside;
         return 1;
      }
      wgt->status = inside;
      return 0;
   }
   // A drag of a scrolling widget ends at the release wherever the pointer is, and scroll_done is
   // told.
   if (wgt->status == WIDGET_STATUS_SCROLLING) {
      if (wgt->scroll_done != nullptr)
         wgt->scroll_done(wgt);
      wgt->status = inside;
      return 0;
   }
   wgt->status = inside;
   return 0;
}

static int toolkit_mouseEvent(Window* wdw, SDL_Event* event) {
   int x, y, rx, ry;
   toolkit_inputTranslateCoords(wdw, event, &x, &y, &rx, &ry);
   // The wheel event carries no position: handlers get a copy that does.
   SDL_MouseWheelEvent wheel = event->wheel;

   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next) {
      // Custom widgets get every mouse event with coordinates relative to themselves, without a
      // hit test; a nonzero return stops routing.
      if (wgt->type == WIDGET_CUST && wgt->dat.cst.mouse != nullptr) {
         int ret = wgt->dat.cst.mouse(wdw->id, event, x - wgt->x, y - wgt->y, wgt->w, wgt->h, rx, ry,
                                      wgt->dat.cst.data);
         if (ret)
            return ret;
         continue;
      }
      int wx = x - wgt->x, wy = y - wgt->y;
      // Half-open test. Example: a widget at x 50, 100 wide, holds window x 50 to 149 but not 150.
      int inside = wx >= 0 && wx < wgt->w && wy >= 0 && wy < wgt->h;
      int ret = 0;
      switch (event->type) {
         case SDL_MOUSEMOTION:
            // A scrolling widget follows the pointer even outside itself.
            if (wgt->status == WIDGET_STATUS_SCROLLING) {
               if (wgt->mouse_move_event != nullptr)
                  ret = wgt->mouse_move_event(wgt, wx, wy, rx, ry);
            } else if (inside) {
               // A widget pressed with the left button stays MOUSEDOWN while the pointer moves
               // inside it.
               if (wgt->status != WIDGET_STATUS_MOUSEDOWN)
                  wgt->status = WIDGET_STATUS_MOUSEOVER;
               if (wgt->mouse_move_event != nullptr)
                  ret = wgt->mouse_move_event(wgt, wx, wy, rx, ry);
            } else {
               // Leaving resets any status but scrolling, so a button pressed and then left does
               // not fire on release.
               wgt->status = WIDGET_STATUS_NORMAL;
               if (wgt_isFlag(wgt, WGT_FLAG_ALWAYSMMOVE) && wgt->mouse_move_event != nullptr)
                  ret = wgt->mouse_move_event(wgt, wx, wy, rx, ry);
            }
            break;
         case SDL_MOUSEBUTTONDOWN:
            if (inside)
               ret = toolkit_mousePress(wdw, wgt, event, wx, wy);
            break;
         case SDL_MOUSEBUTTONUP:
            // Left releases go to every widget, inside or not, so each one's status is brought up
            // to date.
            if (event->button.button == SDL_BUTTON_LEFT)
               ret = toolkit_mouseRelease(wdw, wgt, inside);
            break;
         case SDL_MOUSEWHEEL:
            if (inside && wgt->mouse_wheel_event != nullptr)
               ret = wgt->mouse_wheel_event(wgt, wheel);
            break;
         default:
            break;
      }
      // Widgets are asked in list order; the first nonzero return ends routing.
      if (ret)
         return ret;
   }
   return 0;
}

int toolkit_inputWindow(Window* wdw, SDL_Event* event, int purge) {
   /* 1: raw-input widgets, dead ones included. */
   for (Widget* wgt = wdw->widgets; wgt != nullptr; wgt = wgt->next)
      if (wgt_isFlag(wgt, WGT_FLAG_RAWINPUT) && wgt->raw_event != nullptr) {
         // The first raw widget that consumes the event ends routing before the window's handler
         // and the normal steps.
         int ret = wgt->raw_event(wgt, event);
         if (ret)
            return ret;
      }

   /* 2: the window's own handler. */
   if (wdw->on_event != nullptr) {
      // The window's own event handler sees the event before the focused widget and the other
      // widgets.
      int ret = wdw->on_event(wdw->id, event);
      if (ret)
         return ret;
   }

   /* 3-7. */
   int ret = 0;
   // A window marked dead, possibly by one of the handlers above, gets no further routing.
   if (!window_isFlag(wdw, WINDOW_KILL)) {
      switch (event->type) {
         case SDL_TEXTINPUT:
            ret = toolkit_textEvent(wdw, event);
            break;
         case SDL_KEYDOWN:
         case SDL_KEYUP:
            ret = toolkit_keyEvent(wdw, event);
            break;
         case SDL_MOUSEMOTION:
         case SDL_MOUSEBUTTONDOWN:
         case SDL_MOUSEBUTTONUP:
         case SDL_MOUSEWHEEL:
            ret = toolkit_mouseEvent(wdw, event);
            break;
         default:
            break;
      }
   }

   /* 8. */
   if (purge)
      toolkit_purgeStep();
   // The purge runs after all handlers, so a window that destroyed itself inside a callback was
   // still allocated while that callback ran.
   return ret;
}

int toolkit_input(SDL_Event* event) {
   // During input the viewport covers the whole scaled screen.
   gl_viewport(0, 0, gl_screen.scaled_w, gl_screen.scaled_h);
   Window* top = toolkit_getActiveWindow();
   if (top == nullptr)
      return 0;
   // Only the top window receives events; windows below it and tab pages are reached only through
   // it.
   return toolkit_inputWindow(top, event, 1);
}

/*
 * Drawing primitives: each is one upload of at most 31 vertices into the
 * toolkit's buffer and one draw with the "smooth" program.
 */

static void toolkit_drawVertices(GLenum mode, const GLshort* vertex, const GLfloat* colours, int n) {
   // Without a buffer (no GL context) nothing is drawn.
   if (toolkit_vbo == nullptr)
      return;
   // n must not exceed TOOLKIT_VBO_VERTICES: vertices go at offset 0 and colours at the fixed
   // offset after them.
   gl_vboSubData(toolkit_vbo, 0, n * 2 * (GLsizei)sizeof(GLshort), vertex);
   gl_vboSubData(toolkit_vbo, toolkit_vboColourOffset, n * 4 * (GLsizei)sizeof(GLfloat), colours);
   glUseProgram(shaders.smooth.program);
   glEnableVertexAttribArray(shaders.smooth.vertex);
   gl_vboActivateAttribOffset(toolkit_vbo, shaders.smooth.vertex, 0, 2, GL_SHORT, 0);
   glEnableVertexAttribArray(shaders.smooth.vertex_color);
   gl_vboActivateAttribOffset(toolkit_vbo, shaders.smooth.vertex_color, toolkit_vboColourOffset, 4, GL_FLOAT, 0);
   gl_Matrix4_Uniform(shaders.smooth.projection, &gl_view_matrix);
   glDrawArrays(mode, 0, n);
   glDisableVertexAttribArray(shaders.smooth.vertex);
   glDisableVertexAttribArray(shaders.smooth.vertex_color);
   glUseProgram(0);
}

static void toolkit_setColour(GLfloat* dst, const glColour* c) {
   dst[0] = c->r;
   dst[1] = c->g;
   dst[2] = c->b;
   dst[3] = c->a;
}

void toolkit_drawRect(int x, int y, int w, int h, const glColour* c, const glColour* lc) {
   // With lc null the rectangle is one colour; otherwise the two y vertices get c and the two y +
   // h vertices get lc, a vertical gradient.
   if (lc == nullptr)
      lc = c;
   GLshort v[8] = {(GLshort)x, (GLshort)y, (GLshort)(x + w), (GLshort)y,
                   (GLshort)x, (GLshort)(y + h), (GLshort)(x + w), (GLshort)(y + h)};
   GLfloat col[16];
   toolkit_setColour(&col[0], c);
   toolkit_setColour(&col[4], c);
   toolkit_setColour(&col[8], lc);
   toolkit_setColour(&col[12], lc);
   toolkit_drawVertices(GL_TRIANGLE_STRIP, v, col, 4);
}

void toolkit_drawOutline(int x, int y, int w, int h, int b, const glColour* c, const glColour* lc) {
   (void)lc; // every caller draws outlines in one colour
   // b widens the loop by b pixels on every side. Example: x 10, w 20, b 1 runs from 9 to 31.
   GLshort v[8] = {(GLshort)(x - b),     (GLshort)(y - b),     (GLshort)(x - b),     (GLshort)(y + h + b),
                   (GLshort)(x + w + b), (GLshort)(y + h + b), (GLshort)(x + w + b), (GLshort)(y - b)};
   GLfloat col[16];
   for (int i = 0; i < 4; i++)
      toolkit_setColour(&col[4 * i], c);
   toolkit_drawVertices(GL_LINE_LOOP, v, col, 4);
}

void toolkit_drawOutlineThick(int x, int y, int w, int h, int b, int thick, const glColour* c,
                              const glColour* lc) {
   if (lc == nullptr)
      lc = c;
   // The outer edge is the rectangle grown by b and the inner edge is inset from it by thick.
   int ox0 = x - b, oy0 = y - b, ox1 = x + w + b, oy1 = y + h + b;
   int ix0 = ox0 + thick, iy0 = oy0 + thick, ix1 = ox1 - thick, iy1 = oy1 - thick;
   // Around the frame, inner and outer corners alternating, closing on the start.
   GLshort v[20] = {(GLshort)ix0, (GLshort)iy0, (GLshort)ox0, (GLshort)oy0, (GLshort)ix0, (GLshort)iy1,
                    (GLshort)ox0, (GLshort)oy1, (GLshort)ix1, (GLshort)iy1, (GLshort)ox1, (GLshort)oy1,
                    (GLshort)ix1, (GLshort)iy0, (GLshort)ox1, (GLshort)oy0, (GLshort)ix0, (GLshort)iy0,
                    (GLshort)ox0, (GLshort)oy0};
   GLfloat col[40];
   // Vertices 2 to 5 lie on the y + h side and take c; the far side takes lc, and the two
   // remaining sides blend between them.
   for (int i = 0; i < 10; i++)
      toolkit_setColour(&col[4 * i], (i >= 2 && i <= 5) ? c : lc);
   toolkit_drawVertices(GL_TRIANGLE_STRIP, v, col, 10);
}

void toolkit_drawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, const glColour* c) {
   GLshort v[6] = {(GLshort)x1, (GLshort)y1, (GLshort)x2, (GLshort)y2, (GLshort)x3, (GLshort)y3};
   GLfloat col[12];
   for (int i = 0; i < 3; i++)
      toolkit_setColour(&col[4 * i], c);
   // Three vertices in one colour make a single filled triangle.
   toolkit_drawVertices(GL_TRIANGLE_STRIP, v, col, 3);
}

void toolkit_drawScrollbar(int x, int y, int w, int h, double pos) {
   toolkit_drawRect(x, y, w, h, toolkit_colDark, nullptr);
   // The 30-pixel knob sits at the bottom for pos 0 and the top for pos 1. Example: h 130 and pos
   // 0.5 give ky = y + 50.
   int ky = y + (int)((h - 30) * pos);
   toolkit_drawRect(x, ky, w, 30, &cGrey40, nullptr);
   toolkit_drawOutline(x + 1, ky, w - 1, 30, 0, toolkit_colDark, nullptr);
}

void toolkit_drawAltText(int bx, int by, const char* alt) {
   if (alt == nullptr)
      alt = "";
   // The depth buffer is cleared before the tooltip is drawn.
   glClear(GL_DEPTH_BUFFER_BIT);
   const glFont* font = &gl_defFont;
   const int fh = gl_defFont.h;

   /* Width: wrapped at 400 pixels. */
   int textw = gl_printWidthRaw(font, alt);
   int boxw;
   // The text wraps at 400 pixels; the box is 18 wider, with the text drawn 9 pixels in.
   if (textw > 400) {
      textw = 400;
      boxw = 418;
   } else
      boxw = textw + 18;

   /* Height. */
   int texth = 0;
   int boxh = 18;
   // An empty string gives an 18-pixel box with no text height.
   if (alt[0] != '\0') {
      glPrintLineIterator iter;
      gl_printLineIteratorInit(&iter, font, alt, textw);
      int n = 0;
      while (gl_printLineIteratorNext(&iter))
         n++;
      int step = (int)(1.5 * fh);
      texth = fh + (n > 0 ? n - 1 : 0) * step + 1;
      boxh = texth + 18;
   }

   /* Place: above and right of the point, kept on screen. */
   int t = by - texth - fh;
   // t is the text block's start, texth + fh below the point. When that falls under 20 the box is
   // pinned 10 pixels from the screen edge.
   int shadowy, boxy, texty;
   if (t < 20) {
      shadowy = 11;
      boxy = 10;
      texty = 19;
   } else {
      shadowy = t - 9;
      boxy = t - 10;
      texty = t - 1;
   }
   int x = bx + 10;
   // When the text would run past the right edge of the screen, the box moves left by the text
   // width.
   if (bx + 20 + textw > gl_screen.scaled_w)
      x -= textw;

   glColour shadow = {(float)col_gammaToLinear(.1), (float)col_gammaToLinear(.1), (float)col_gammaToLinear(.1), .7f};
   glColour box = cGrey20;
   box.a = .9f;
   // The shadow is the same size as the box and shifted one pixel on each axis, drawn first so the
   // box covers most of it.
   toolkit_drawRect(x + 1, shadowy, boxw, boxh, &shadow, nullptr);
   toolkit_drawRect(x, boxy, boxw, boxh, &box, nullptr);
   gl_printTextRaw(font, textw, texth, x + 9, texty, 0, &cFontWhite, alt);
}

/*
 * Drawing windows.
 */

void window_render(Window* w) {
   glClear(GL_DEPTH_BUFFER_BIT);
   // Bordered windows get their background, a frame unless fullscreen, and the display name
   // centred 20 pixels below the top.
   if (!window_isFlag(w, WINDOW_NOBORDER)) {
      toolkit_drawRect(w->x, w->y, w->w, w->h, toolkit_col, nullptr);
      if (!window_isFlag(w, WINDOW_FULLSCREEN)) {
         toolkit_drawOutlineThick(w->x, w->y, w->w, w->h, 1, 2, toolkit_colDark, nullptr);
         toolkit_drawOutline(w->x + 3, w->y + 2, w->w - 5, w->h - 5, 1, toolkit_colLight, nullptr);
      }
      gl_printMidRaw(&gl_defFont, w->w, w->x, w->y + w->h - 20, &cFontWhite, w->displayname.c_str());
   }

   // Dead widgets are skipped; each one draws relative to the window's origin.
   for (Widget* wgt = w->widgets; wgt != nullptr; wgt = wgt->next)
      if (!wgt_isFlag(wgt, WGT_FLAG_KILL) && wgt->render != nullptr)
         wgt->render(wgt, w->x, w->y);

   if (w->focused_widget < 0)
      return;
   Widget* wgt = window_findWidgetID(w, w->focused_widget);
   // A focus id with no widget is forgotten, as in toolkit_focusedWidget.
   if (wgt == nullptr) {
      for (Widget* o = w->widgets; o != nullptr; o = o->next)
         wgt_rmFlag(o, WGT_FLAG_FOCUSED);
      w->focused_widget = -1;
      return;
   }
   if (wgt_isFlag(wgt, WGT_FLAG_KILL))
      return;
   // The focus ring is 2 pixels thick, lighter around buttons than around other widgets.
   toolkit_drawOutlineThick(w->x + wgt->x, w->y + wgt->y, wgt->w, wgt->h, 0, 2,
                            wgt->type == WIDGET_BUTTON ? &cGrey70 : &cGrey30, nullptr);
}

void window_renderOverlay(Window* w) {
   // Overlays are drawn after the whole window, so they lie over every widget.
   for (Widget* wgt = w->widgets; wgt != nullptr; wgt = wgt->next)
      if (!wgt_isFlag(wgt, WGT_FLAG_KILL) && wgt->render_overlay != nullptr)
         wgt->render_overlay(wgt, w->x, w->y);
}

void toolkit_render(double dt) {
   (void)dt;
   gl_viewport(0, 0, gl_screen.scaled_w, gl_screen.scaled_h);
   if (toolkit_open) {
      // Overlays are the pointer's tooltips and hints: only the window the
      // pointer works in (the top one) and what lies above it show them, so a
      // dialogue never has a stale tooltip of the window below beside it.
      const Window* top = toolkit_getActiveWindow();
      // above turns true at the top window and stays true; with no top window every window draws
      // overlays.
      int above = (top == nullptr);
      for (Window* w = tk.windows; w != nullptr; w = w->next) {
         above |= (w == top);
         // Windows made with WINDOW_NORENDER, such as tab pages, are skipped here and drawn by
         // their tabbed widget; dead windows are skipped too.
         if (window_isFlag(w, WINDOW_NORENDER | WINDOW_KILL))
            continue;
         window_render(w);
         if (above && !window_isFlag(w, WINDOW_KILL))
            window_renderOverlay(w);
      }
   }
   // The game's view area viewport is restored after drawing.
   gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
}
