// Checkboxes: a box that flips on a press inside it and a caption beside it.
// A checkbox never takes focus, so it is worked with the mouse only.
#include "tk/widget/checkbox.hpp"

#include "font.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "toolkit.hpp"

static int chk_key(Widget* chk, SDL_Keycode key, SDL_Keymod mod);
static int chk_mclick(Widget* chk, int button, int x, int y);
static void chk_render(Widget* chk, double bx, double by);
static void chk_cleanup(Widget* chk);

void window_addCheckbox(unsigned int wid, int x, int y, int w, int h, const char* name, const char* display,
                        WidgetCallback call, int default_state) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   wgt->type = WIDGET_CHECKBOX;
   wgt->key_event = chk_key;
   wgt->mouse_click_event = chk_mclick;
   wgt->render = chk_render;
   wgt->cleanup = chk_cleanup;
   wgt->dat.chk.display = display != nullptr ? display : "";
   wgt->dat.chk.fptr = call;
   wgt->dat.chk.state = default_state ? 1 : 0;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
}

// The checkbox of that name, silently null for other kinds.
static Widget* chk_get(unsigned int wid, const char* name) {
   Widget* wgt = window_getwgt(wid, name);
   return (wgt != nullptr && wgt->type == WIDGET_CHECKBOX) ? wgt : nullptr;
}

int window_checkboxState(unsigned int wid, const char* name) {
   Widget* wgt = chk_get(wid, name);
   return wgt != nullptr ? wgt->dat.chk.state : -1;
}

void window_checkboxSet(unsigned int wid, const char* name, int state) {
   Widget* wgt = chk_get(wid, name);
   if (wgt != nullptr)
      wgt->dat.chk.state = state ? 1 : 0;
}

static void chk_toggle(Widget* chk) {
   chk->dat.chk.state = !chk->dat.chk.state;
   if (chk->dat.chk.fptr != nullptr)
      chk->dat.chk.fptr(chk->wdw, chk->name.c_str());
}

// Space toggles but the key still goes on to the window (a checkbox never has
// focus, so this runs only if one is given focus by hand).
static int chk_key(Widget* chk, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   if (key == SDLK_SPACE)
      chk_toggle(chk);
   return 0;
}

// The leftmost column and the bottom row are outside the box: the press there
// is taken but flips nothing.
static int chk_mclick(Widget* chk, int button, int x, int y) {
   (void)button;
   if (x > 0 && x <= chk->w && y > 0 && y <= chk->h)
      chk_toggle(chk);
   return 1;
}

static void chk_render(Widget* chk, double bx, double by) {
   int x = (int)(bx + chk->x), y = (int)(by + chk->y);
   int my = y + (chk->h - 12) / 2;
   toolkit_drawRect(x - 1, my - 1, 14, 14, toolkit_colLight, nullptr);
   toolkit_drawRect(x, my, 12, 12, toolkit_colDark, nullptr);
   if (chk->dat.chk.state)
      gl_drawCircle(x + 6, my + 6, 4, &cWhite, 1);
   gl_printMaxRaw(&gl_smallFont, chk->w - 20, x + 17, y + (chk->h - gl_defFont.h) / 2., &cFontWhite,
                  chk->dat.chk.display.c_str());
}

static void chk_cleanup(Widget* chk) {
   chk->dat.chk.display.clear();
}
