// Tabbed windows: the widget owns one borderless, hidden, unfocusable window per
// tab. It sees every event of its window first (raw input), switches tabs on
// clicks, Ctrl+Tab and the "switchtab" bindings, and hands everything else to
// the active page, which it also draws.
#include "tk/widget/tabbedwindow.hpp"

#include <cstdio>

#include "font.hpp"
#include "../../input.hpp" // the input module, not this folder's input widget
#include "log.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"

#define TAB_HEIGHT 30 // the bar
#define TAB_GAP 3     // drawn between tabs, not part of their hit width

static int tab_raw(Widget* tab, SDL_Event* event);
static void tab_expose(Widget* tab, int shown);
static void tab_render(Widget* tab, double bx, double by);
static void tab_renderOverlay(Widget* tab, double bx, double by);
static void tab_cleanup(Widget* tab);

unsigned int* window_addTabbedWindow(unsigned int wid, int x, int y, int w, int h, const char* name, int ntabs,
                                     const char** tabnames, int tabpos) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return nullptr;
   if (ntabs < 0)
      ntabs = 0;
   wgt->type = WIDGET_TABBEDWINDOW;
   // With this flag set, toolkit_inputWindow hands every event of the parent window to tab_raw
   // before the window's own handler sees it.
   wgt->flags |= WGT_FLAG_RAWINPUT;
   wgt->raw_event = tab_raw;
   wgt->expose = tab_expose;
   wgt->render = tab_render;
   wgt->render_overlay = tab_renderOverlay;
   wgt->cleanup = tab_cleanup;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);

   WidgetTabbedWindowData* d = &wgt->dat.tab;
   d->ntabs = ntabs;
   d->active = 0;
   d->tabpos = tabpos;
   d->font = &gl_smallFont;
   for (int i = 0; i < ntabs; i++) {
      // A null array or a null entry gives that tab an empty caption, so tabnames and namelength
      // always hold exactly ntabs entries.
      const char* tn = (tabnames != nullptr && tabnames[i] != nullptr) ? tabnames[i] : "";
      d->tabnames.push_back(tn);
      d->namelength.push_back(gl_printWidthRaw(d->font, tn));
   }
   // Pages are made after the widget's fields are set: creating a window may run
   // code that looks at this widget (re-placement).
   int py = wdw->y + wgt->y + (tabpos == TAB_TOP ? 0 : TAB_HEIGHT);
   // py is the page's bottom edge in the parent's y-up coordinates: with the bar on top the page
   // starts at the widget's own y, with it at the bottom it starts TAB_HEIGHT higher. Example:
   // widget at y 20, height 300, bar at the bottom: each page is 270 high from wdw->y + 50.
   for (int i = 0; i < ntabs; i++) {
      // WINDOW_NOFOCUS keeps a page from taking focus off the top window at creation, and
      // WINDOW_NORENDER keeps toolkit_render from drawing it, so only tab_render shows it. The
      // page is created at an absolute position, so toolkit_reposition moves it only through its
      // tabbed widget.
      unsigned int page = window_createFlags(d->tabnames[i].c_str(), d->tabnames[i].c_str(), wdw->x + wgt->x, py,
                                             w, h - TAB_HEIGHT, WINDOW_NOFOCUS | WINDOW_NORENDER | WINDOW_NOBORDER);
      d->windows.push_back(page);
   }
   return d->windows.data();
}

Widget* tab_getWgt(unsigned int wid, const char* name) {
   Window* wdw = window_wget(wid);
   // The search compares the stored std::string with the C string by content and also finds
   // widgets already marked dead.
   Widget* wgt = nullptr;
   if (wdw != nullptr && name != nullptr)
      for (Widget* w = wdw->widgets; w != nullptr; w = w->next)
         if (w->name == name) {
            wgt = w;
            break;
         }
   if (wgt == nullptr) {
      WARN(_("Widget '%s' not found"), name != nullptr ? name : "(null)");
      return nullptr;
   }
   if (wgt->type != WIDGET_TABBEDWINDOW) {
      WARN(_("Widget '%s' is not a tabbed window"), name);
      return nullptr;
   }
   return wgt;
}

// Sets the active tab and reports it (also when it did not change).
static void tab_setActive(Widget* tab, int active) {
   // No range check is made: an out-of-range value is stored, and tab_activePage then reports no
   // page, so nothing draws and events fall through.
   int old = tab->dat.tab.active;
   tab->dat.tab.active = active;
   if (tab->dat.tab.onChange != nullptr)
      tab->dat.tab.onChange(tab->wdw, tab->name.c_str(), old, active);
}

int window_tabWinGetActive(unsigned int wid, const char* name) {
   Widget* wgt = tab_getWgt(wid, name);
   return wgt != nullptr ? wgt->dat.tab.active : -1;
}

void window_tabWinSetActive(unsigned int wid, const char* name, int active) {
   Widget* wgt = tab_getWgt(wid, name);
   if (wgt != nullptr)
      tab_setActive(wgt, active);
}

void window_tabWinOnChange(unsigned int wid, const char* name, TabWinChange onChange) {
   Widget* wgt = tab_getWgt(wid, name);
   if (wgt != nullptr)
      wgt->dat.tab.onChange = onChange;
}

int window_tabWinGetBarWidth(unsigned int wid, const char* name) {
   Widget* wgt = tab_getWgt(wid, name);
   if (wgt == nullptr)
      return 0;
   // 18 pixels plus, per tab, the caption width, the 30 pixels of padding and the gap. Example:
   // captions 40 and 60 wide give 18 + 73 + 93 = 184.
   int w = 18;
   for (int i = 0; i < wgt->dat.tab.ntabs; i++)
      w += wgt->dat.tab.namelength[i] + 30 + TAB_GAP;
   return w;
}

void window_tabWinSetTabName(unsigned int wid, const char* name, int tab, const char* caption) {
   Widget* wgt = tab_getWgt(wid, name);
   if (wgt == nullptr || tab < 0 || tab >= wgt->dat.tab.ntabs || caption == nullptr)
      return;
   wgt->dat.tab.tabnames[tab] = caption;
   // The width must follow the caption, because both the bar's hit test in tab_raw and the drawing
   // in tab_render step along namelength.
   wgt->dat.tab.namelength[tab] = gl_printWidthRaw(wgt->dat.tab.font, caption);
}

// The active page's window, null when it is gone (or dead: it then neither
// draws nor takes events).
static Window* tab_activePage(const Widget* tab) {
   const WidgetTabbedWindowData* d = &tab->dat.tab;
   // window_existsID is false for dead pages, so a page destroyed elsewhere stops being drawn or
   // fed events before the purge frees it.
   if (d->active < 0 || d->active >= d->ntabs || !window_existsID(d->windows[d->active]))
      return nullptr;
   return window_wget(d->windows[d->active]);
}

// The tab of the "switchtab" binding that matches the key, -1 when none.
// Bindings run "switchtab1" .. "switchtab9", then "switchtab0" (the tenth).
static int tab_bindingTab(SDL_Keycode key, SDL_Keymod kmod) {
   // SDL's modifier state is folded into the input module's MOD_ bits; left and right variants of
   // a key give the same bit.
   unsigned int mod = 0;
   if (kmod & KMOD_SHIFT)
      mod |= MOD_SHIFT;
   if (kmod & KMOD_CTRL)
      mod |= MOD_CTRL;
   if (kmod & KMOD_ALT)
      mod |= MOD_ALT;
   if (kmod & KMOD_GUI)
      mod |= MOD_META;
   int found = -1;
   // The loop does not stop at a match, so when several bindings fit the key the highest index
   // wins.
   for (int i = 0; i < 10; i++) {
      char name[16];
      snprintf(name, sizeof(name), "switchtab%d", (i + 1) % 10);
      KeybindType type;
      unsigned int bmod;
      int bkey = input_getKeybind(name, &type, &bmod);
      // Bindings that are not keyboard bindings, or that have no key (0), never match.
      if (type != KEYBIND_KEYBOARD || bkey != key || bkey == 0)
         continue;
      // A binding with MOD_ANY matches whatever modifiers are held; any other binding needs
      // exactly the same set.
      if (bmod == MOD_ANY || bmod == mod)
         found = i;
   }
   return found;
}

static int tab_raw(Widget* tab, SDL_Event* event) {
   WidgetTabbedWindowData* d = &tab->dat.tab;
   Window* parent = window_wget(tab->wdw);
   if (parent == nullptr)
      return 0;

   /* 1: presses on the bar pick a tab, then go on to the page. */
   if (event->type == SDL_MOUSEBUTTONDOWN) {
      int x, y, rx, ry;
      // The press is made relative to the parent window, then to the widget's lower-left corner.
      toolkit_inputTranslateCoords(parent, event, &x, &y, &rx, &ry);
      x -= tab->x;
      y -= tab->y;
      // With the bar on top this shifts the top TAB_HEIGHT rows of the widget to 0..TAB_HEIGHT-1.
      // Example: height 300, press at widget y 285 gives 285 + 30 - 300 = 15, inside the bar.
      if (d->tabpos == TAB_TOP)
         y += TAB_HEIGHT - tab->h;
      if (y >= 0 && y <= TAB_HEIGHT - 1 && x >= 0 && d->ntabs > 0) {
         int p = 0;
         for (int i = 0; i < d->ntabs; i++) {
            // p is each tab's right edge, summed without the gap. Example: captions 40 and 60
            // wide: x below 70 is tab 0, x from 70 to 159 is tab 1, and past 160 no tab.
            p += d->namelength[i] + 30;
            if (x >= p)
               continue;
            int b = event->button.button;
            // Buttons 4 and 5 step backwards and forwards and wrap. Example: three tabs, tab 0
            // active, button 4 selects tab 2.
            if (b == 4)
               tab_setActive(tab, d->active <= 0 ? d->ntabs - 1 : d->active - 1);
            else if (b == 5)
               tab_setActive(tab, d->active >= d->ntabs - 1 ? 0 : d->active + 1);
            else
               tab_setActive(tab, i);
            // The press is not consumed: routing goes on to step 3, so the newly active page also
            // receives it.
            break;
         }
      }
   }

   /* 2: tab keys and the tab-switch bindings. */
   else if (event->type == SDL_KEYDOWN && d->ntabs > 0) {
      SDL_Keycode key = event->key.keysym.sym;
      SDL_Keymod mod = (SDL_Keymod)event->key.keysym.mod;
      // The binding is looked up before the Tab test, so a "switchtab" binding on Tab itself still
      // works.
      int bound = tab_bindingTab(key, mod);
      // Every Tab press is consumed here, so the parent window's own Tab focus cycling never runs
      // while this widget exists.
      if (key == SDLK_TAB) {
         if (mod & KMOD_CTRL) {
            if (mod & KMOD_SHIFT)
               tab_setActive(tab, d->active <= 0 ? d->ntabs - 1 : d->active - 1);
            else
               tab_setActive(tab, d->active >= d->ntabs - 1 ? 0 : d->active + 1);
            return 1;
         }
         // Plain Tab and Shift+Tab move focus among the active page's widgets, not the parent's.
         Window* page = tab_activePage(tab);
         if (page != nullptr) {
            if (mod & KMOD_SHIFT)
               toolkit_prevFocus(page);
            else
               toolkit_nextFocus(page);
         }
         // If Tab is also a switch binding, the tab changes after the focus move.
         if (bound >= 0 && bound < d->ntabs)
            tab_setActive(tab, bound);
         return 1;
      }
      // A matching binding is consumed; every other key goes on to the active page.
      if (bound >= 0 && bound < d->ntabs) {
         tab_setActive(tab, bound);
         return 1;
      }
   }

   /* 3: the active page handles the rest. */
   Window* page = tab_activePage(tab);
   // Returning 0 lets the parent window's own handler and widgets process the event.
   if (page == nullptr) {
      WARN(_("Active window in window '%s' not found in stack."), tab->name.c_str());
      return 0;
   }
   // purge is 0 because the outer toolkit_input call runs the purge step once, after all routing
   // is done.
   return toolkit_inputWindow(page, event, 0);
}

static void tab_expose(Widget* tab, int shown) {
   // The page follows its parent's focus: when the parent regains focus the page's focused widget
   // is restored or moved on, and when the parent loses focus the page's focus flags are cleared.
   Window* page = tab_activePage(tab);
   if (page == nullptr)
      return;
   if (shown)
      toolkit_focusSanitize(page);
   else
      toolkit_focusClear(page);
}

static void tab_render(Widget* tab, double bx, double by) {
   const WidgetTabbedWindowData* d = &tab->dat.tab;

   /* 1: the active page. */
   Window* page = tab_activePage(tab);
   // The page is drawn first, so the bar is painted over it.
   if (page == nullptr)
      WARN(_("Active window in widget '%s' not found in stack."), tab->name.c_str());
   else
      window_render(page);

   /* 2: the bar. */
   int x = (int)bx + tab->x + 1;
   // The bar sits one pixel in from the widget's corner and is tab->w wide and TAB_HEIGHT + 2
   // high, in the dark colour.
   int y = (int)by + tab->y + 1;
   if (d->tabpos == TAB_TOP)
      y += tab->h - TAB_HEIGHT;
   toolkit_drawRect(x, y, tab->w, TAB_HEIGHT + 2, toolkit_colDark, nullptr);
   for (int i = 0; i < d->ntabs; i++) {
      int tw = d->namelength[i] + 30;
      // The active tab is two pixels taller and in the window colour; inactive tabs are TAB_HEIGHT
      // high in a darker grey.
      if (i == d->active)
         toolkit_drawRect(x, y, tw, TAB_HEIGHT + 2, toolkit_col, nullptr);
      else
         toolkit_drawRect(x, y, tw, TAB_HEIGHT, &cGrey15, nullptr);
      // The caption sits 15 pixels in and is centred vertically in the bar.
      gl_printRaw(d->font, x + 15, y + (TAB_HEIGHT - d->font->h) / 2, &cFontWhite, -1., d->tabnames[i].c_str());
      // The next tab starts after this tab's width plus the gap, so the drawn tabs sit TAB_GAP
      // further apart than the hit test steps.
      x += tw + TAB_GAP;
   }
}

static void tab_renderOverlay(Widget* tab, double bx, double by) {
   (void)bx;
   (void)by;
   Window* page = tab_activePage(tab);
   if (page == nullptr) {
      WARN(_("Active window in widget '%s' not found in stack."), tab->name.c_str());
      return;
   }
   window_renderOverlay(page);
}

static void tab_cleanup(Widget* tab) {
   WidgetTabbedWindowData* d = &tab->dat.tab;
   // window_destroy only marks each page dead; the purge frees it later. Ids of pages already dead
   // are ignored by window_destroy.
   for (unsigned int page : d->windows)
      window_destroy(page);
   d->windows.clear();
   d->tabnames.clear();
   d->namelength.clear();
   // With ntabs 0, tab_activePage returns null, so later events and draws find no page.
   d->ntabs = 0;
}
