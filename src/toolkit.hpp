// Window-and-widget toolkit: the window stack and each window's widgets,
// event routing and keyboard focus, and the flat drawing primitives that the
// windows, their widgets and other subsystems' screens draw with.
#pragma once

#include <SDL.h>

#include <string>

#include "colour.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/cust.hpp"
#include "tk/widget/fader.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/rect.hpp"
#include "tk/widget/tabbedwindow.hpp"
#include "tk/widget/text.hpp"

extern int toolkit_open;  // set from the first window until the update finds the list empty
extern int dialogue_open; // depth of running modal dialogue loops (dialogue.cpp); no purge while above 0

// Window flags.
#define WINDOW_NOFOCUS (1u << 0)    // never the focused window nor the input target
#define WINDOW_NORENDER (1u << 2)   // not drawn by the toolkit's pass (tab pages)
#define WINDOW_NOBORDER (1u << 3)   // no background, border or title
#define WINDOW_FULLSCREEN (1u << 4) // covers the screen and follows its size
#define WINDOW_CENTERX (1u << 5)
#define WINDOW_CENTERY (1u << 6)
#define WINDOW_KILL (1u << 9)       // destroyed, awaiting the purge
#define window_isFlag(w, f) (((w)->flags & (f)) != 0)

// Widget flags.
#define WGT_FLAG_CANFOCUS (1u << 0)
#define WGT_FLAG_RAWINPUT (1u << 1)   // raw_event sees every event of the window first
#define WGT_FLAG_ALWAYSMMOVE (1u << 2) // pointer motion even outside the widget
#define WGT_FLAG_FOCUSED (1u << 3)
#define WGT_FLAG_KILL (1u << 9)       // destroyed, awaiting the purge
#define wgt_isFlag(w, f) (((w)->flags & (f)) != 0)
#define wgt_setFlag(w, f) ((w)->flags |= (f))
#define wgt_rmFlag(w, f) ((w)->flags &= ~(f))

enum WidgetType {
   WIDGET_NULL = 0,
   WIDGET_BUTTON = 1,
   WIDGET_TEXT = 2,
   WIDGET_IMAGE = 3,
   WIDGET_LIST = 4,
   WIDGET_RECT = 5,
   WIDGET_CUST = 6,
   WIDGET_INPUT = 7,
   WIDGET_IMAGEARRAY = 8,
   WIDGET_FADER = 9,
   WIDGET_TABBEDWINDOW = 10,
   WIDGET_CHECKBOX = 11,
};

// Mouse status of a widget.
enum WidgetStatus {
   WIDGET_STATUS_NORMAL = 0,
   WIDGET_STATUS_MOUSEOVER = 1,
   WIDGET_STATUS_MOUSEDOWN = 2,
   WIDGET_STATUS_SCROLLING = 3,
};

// The per-kind parts of a widget, each defined by its kind's header. Only the
// part of the widget's type is in use; a struct rather than a union so that
// parts may own strings and arrays safely.
struct WidgetData {
   WidgetButtonData btn;
   WidgetTextData txt;
   WidgetImageData img;
   WidgetListData lst;
   WidgetRectData rct;
   WidgetCustData cst;
   WidgetInputData inp;
   WidgetImageArrayData iar;
   WidgetFaderData fad;
   WidgetTabbedWindowData tab;
   WidgetCheckboxData chk;
};

struct Widget {
   Widget* next = nullptr;
   std::string name;     // unique among the live widgets of its window
   WidgetType type = WIDGET_NULL;
   int id = 0;           // per-window id, never reused within the window
   unsigned int wdw = 0; // owning window
   int x = 0, y = 0;     // lower-left corner relative to the window's, y up
   int w = 0, h = 0;
   unsigned int flags = 0;

   // Event and drawing slots, all optional (null: the event is ignored).
   int (*key_event)(Widget* wgt, SDL_Keycode key, SDL_Keymod mod) = nullptr;
   int (*text_event)(Widget* wgt, const char* text) = nullptr;
   int (*mouse_move_event)(Widget* wgt, int x, int y, int rx, int ry) = nullptr;
   int (*mouse_click_event)(Widget* wgt, int button, int x, int y) = nullptr;
   int (*mouse_doubleclick_event)(Widget* wgt, int button, int x, int y) = nullptr;
   int (*mouse_wheel_event)(Widget* wgt, SDL_MouseWheelEvent event) = nullptr;
   void (*scroll_done)(Widget* wgt) = nullptr;
   int (*raw_event)(Widget* wgt, SDL_Event* event) = nullptr;
   void (*expose)(Widget* wgt, int shown) = nullptr;
   void (*render)(Widget* wgt, double wx, double wy) = nullptr;
   void (*render_overlay)(Widget* wgt, double wx, double wy) = nullptr;
   void (*cleanup)(Widget* wgt) = nullptr;
   void (*focus_gain)(Widget* wgt) = nullptr;
   void (*focus_lose)(Widget* wgt) = nullptr;

   int status = WIDGET_STATUS_NORMAL;
   WidgetData dat;
};

struct Window {
   Window* next = nullptr;     // next window up the stack
   unsigned int id = 0;
   std::string name;           // internal name, for lookups by name
   std::string displayname;    // title
   unsigned int flags = 0;
   int idgen = -1;             // last widget id handed out
   unsigned int parent = 0;    // parent window id, 0 when none
   WidgetCallback on_close = nullptr;
   WidgetCallback on_accept = nullptr;  // Enter
   WidgetCallback on_cancel = nullptr;  // Escape
   int (*on_key)(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) = nullptr;
   int (*on_event)(unsigned int wid, SDL_Event* event) = nullptr;
   int x = 0, y = 0;           // lower-left corner in screen pixels, y up
   double xrel = -1., yrel = -1.; // -1 absolute on that axis, 0.5 centred
   int w = 0, h = 0;
   int focus = 0;              // the focused top window
   int focused_widget = -1;
   Widget* widgets = nullptr;  // creation order: drawing and hit-testing order
   void* udata = nullptr;
};

/*
 * Set-up, the frame and shutdown.
 */
int toolkit_init(void);
void toolkit_exit(void);
// Per-frame housekeeping while the toolkit is open: the purge, and closing the
// toolkit (and resuming the game) once no window is left.
void toolkit_update(void);
void toolkit_render(double dt);
void toolkit_reposition(void);
int toolkit_isOpen(void);
// Postpones the next purge by one opportunity (each modal loop that starts).
void toolkit_delay(void);

/*
 * Windows.
 */
unsigned int window_create(const char* name, const char* displayname, int x, int y, int w, int h);
unsigned int window_createFlags(const char* name, const char* displayname, int x, int y, int w, int h,
                                unsigned int flags);
// The window of that id, dead ones included; null with a warning when none.
Window* window_wget(unsigned int wid);
// Id of the last live window of that name, 0 when none.
unsigned int window_get(const char* name);
int window_exists(const char* name);
int window_existsID(unsigned int wid);
void window_destroy(unsigned int wid);
// Destroys every live window (the main menu clears the screen with it).
void toolkit_destroyAll(void);
void window_close(unsigned int wid, const char* name);
void window_lower(unsigned int wid);
void window_resize(unsigned int wid, int w, int h);
void window_move(unsigned int wid, int x, int y);
void window_dimWindow(unsigned int wid, int* w, int* h);
void window_posWindow(unsigned int wid, int* x, int* y);
void window_setDisplayname(unsigned int wid, const char* displayname);
void window_setAccept(unsigned int wid, WidgetCallback accept);
void window_setCancel(unsigned int wid, WidgetCallback cancel);
void window_onClose(unsigned int wid, WidgetCallback fptr);
void window_handleKeys(unsigned int wid, int (*keyhandler)(unsigned int, SDL_Keycode, SDL_Keymod));
void window_handleEvents(unsigned int wid, int (*eventhandler)(unsigned int, SDL_Event*));
void window_setData(unsigned int wid, void* data);
void* window_getData(unsigned int wid);
void window_setParent(unsigned int wid, unsigned int parent);
unsigned int window_getParent(unsigned int wid);
void window_setBorder(unsigned int wid, int enable);
// The top window: the last one that is neither no-focus nor dead.
Window* toolkit_getActiveWindow(void);

/*
 * Widgets of every kind.
 */
// The common first step of every adder: a new widget appended to the window,
// or null (the adder then adds nothing).
Widget* window_newWidget(Window* w, const char* name);
// The first widget of that name, dead ones included; null with a warning.
Widget* window_getwgt(unsigned int wid, const char* name);
int widget_exists(unsigned int wid, const char* name);
void window_destroyWidget(unsigned int wid, const char* name);
void window_moveWidget(unsigned int wid, const char* name, int x, int y);
void window_resizeWidget(unsigned int wid, const char* name, int w, int h);
void window_dimWidget(unsigned int wid, const char* name, int* w, int* h);
void window_posWidget(unsigned int wid, const char* name, int* x, int* y);
// Places a new widget: negative coordinates count from the window's right or top edge.
void toolkit_setPos(const Window* wdw, Widget* wgt, int x, int y);

/*
 * Event routing and focus.
 */
// The main loop's entry while the toolkit is open; nonzero when consumed.
int toolkit_input(SDL_Event* event);
int toolkit_inputWindow(Window* wdw, SDL_Event* event, int purge);
void toolkit_inputTranslateCoords(const Window* w, const SDL_Event* event, int* x, int* y, int* rx, int* ry);
void toolkit_nextFocus(Window* wdw);
void toolkit_prevFocus(Window* wdw);
void toolkit_focusSanitize(Window* wdw);
void toolkit_focusClear(Window* wdw);
void toolkit_focusWidget(Window* wdw, Widget* wgt);
void toolkit_defocusWidget(Window* wdw, Widget* wgt);
void window_setFocus(unsigned int wid, const char* wgtname);
// A copy of the focused widget's name, empty when none.
std::string window_getFocus(unsigned int wid);
// The toolkit's memory of the last non-modifier key held (0 when none), and its
// modifier bits.
SDL_Keycode toolkit_heldKey(void);
SDL_Keymod toolkit_heldMod(void);
// Forgets the held key (a screen of its own took the keyboard).
void toolkit_clearHeldKey(void);

/*
 * Drawing.
 */
extern const glColour* toolkit_col;      // window and widget backgrounds
extern const glColour* toolkit_colLight; // light edge
extern const glColour* toolkit_colDark;  // dark edge

void toolkit_drawRect(int x, int y, int w, int h, const glColour* c, const glColour* lc);
void toolkit_drawOutline(int x, int y, int w, int h, int b, const glColour* c, const glColour* lc);
void toolkit_drawOutlineThick(int x, int y, int w, int h, int b, int thick, const glColour* c,
                              const glColour* lc);
void toolkit_drawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, const glColour* c);
void toolkit_drawScrollbar(int x, int y, int w, int h, double pos);
void toolkit_drawAltText(int bx, int by, const char* alt);
void window_render(Window* w);
void window_renderOverlay(Window* w);
