// Lists: rows of text in the small font, one selected. Keys, clicks, the wheel
// and the scroll bar move the selection or the view; every selection move calls
// the list's callback, a double click that keeps the selection the second one.
#include "tk/widget/list.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "font.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"

#define LIST_SCROLLBAR 10 // presses this close to the right edge hit the scroll bar

static int lst_key(Widget* lst, SDL_Keycode key, SDL_Keymod mod);
static int lst_mclick(Widget* lst, int button, int x, int y);
static int lst_mdoubleclick(Widget* lst, int button, int x, int y);
static int lst_mmove(Widget* lst, int x, int y, int rx, int ry);
static int lst_mwheel(Widget* lst, SDL_MouseWheelEvent event);
static void lst_render(Widget* lst, double bx, double by);
static void lst_cleanup(Widget* lst);
static void lst_scroll(Widget* lst, int n);

// Row height: the small font and 8 pixels.
static int lst_rowHeight(void) {
   return gl_smallFont.h + 8;
}

// Rows and the array are released with free, so they must come from the C allocator. A null array
// is ignored.
static void lst_freeItems(char** items, int n) {
   if (items == nullptr)
      return;
   for (int i = 0; i < n; i++)
      free(items[i]);
   free(items);
}

void window_addList(unsigned int wid, int x, int y, int w, int h, const char* name, char** items, int nitems,
                    int defitem, WidgetCallback call, WidgetCallback rmcall) {
   // A null array or a negative count is treated as an empty list.
   if (nitems < 0 || items == nullptr)
      nitems = 0;
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr) {
      // The rows were given away: nothing keeps them now.
      lst_freeItems(items, nitems);
      return;
   }
   int rh = lst_rowHeight();

   /* 2: kind and data. */
   wgt->type = WIDGET_LIST;
   wgt->flags |= WGT_FLAG_CANFOCUS;
   wgt->key_event = lst_key;
   wgt->mouse_click_event = lst_mclick;
   wgt->mouse_doubleclick_event = lst_mdoubleclick;
   wgt->mouse_move_event = lst_mmove;
   wgt->mouse_wheel_event = lst_mwheel;
   wgt->render = lst_render;
   wgt->cleanup = lst_cleanup;
   wgt->dat.lst.options = items;
   wgt->dat.lst.noptions = nitems;
   // defitem is not checked here; lst_scroll(wgt, 0) below clamps it into range, or to -1 for an
   // empty list.
   wgt->dat.lst.selected = defitem;
   wgt->dat.lst.pos = 0;
   wgt->dat.lst.fptr = call;
   wgt->dat.lst.dfptr = rmcall;

   /* 3-4: whole rows and 2 pixels. */
   wgt->w = w;
   // The height is cut so whole rows fill it plus 2 pixels: rh 20 and h 105 give (105 - 2) % 20 =
   // 3, so h becomes 102.
   wgt->h = rh > 0 ? h - ((h - 2) % rh) : h;
   toolkit_setPos(wdw, wgt, x, y);

   /* 5. */
   wgt->dat.lst.height = (nitems * rh + 1 < wgt->h) ? 0 : nitems * rh;

   /* 6. */
   if (wdw->focused_widget < 0)
      toolkit_nextFocus(wdw);

   /* 7-8: the first selection is clamped and shown, and reported twice. */
   lst_scroll(wgt, 0);
   if (wgt->dat.lst.fptr != nullptr)
      wgt->dat.lst.fptr(wid, wgt->name.c_str());
}

// Walks the window's widget list by name, warning both when none matches and when the match is not
// a list.
Widget* lst_getWgt(unsigned int wid, const char* name) {
   Window* wdw = window_wget(wid);
   Widget* wgt = nullptr;
   if (wdw != nullptr && name != nullptr)
      for (Widget* w = wdw->widgets; w != nullptr; w = w->next)
         if (w->name == name) {
            wgt = w;
            break;
         }
   if (wgt == nullptr) {
      WARN_IN("lst_getWgt", _("Widget '%s' not found"), name != nullptr ? name : "(null)");
      return nullptr;
   }
   if (wgt->type != WIDGET_LIST) {
      WARN_IN("lst_getWgt", _("Widget '%s' is not a list"), name);
      return nullptr;
   }
   return wgt;
}

// Brings the selected row into view from below.
static void lst_visible(Widget* lst) {
   int rh = lst_rowHeight();
   int d = lst->dat.lst.selected - lst->dat.lst.pos;
   // bottom is the distance from the list's top to the selected row's lower edge. Example: rh 20,
   // h 102, selected 5, pos 0 give bottom 120, so pos grows by (120 - 102 + 8) / 20 = 1.
   int bottom = (d + 1) * rh;
   if (rh > 0 && bottom + 7 >= lst->h)
      lst->dat.lst.pos += (bottom - lst->h + 8) / rh;
}

// Moves the selection n rows towards the first (n < 0: towards the last).
// An empty list stays at -1 whatever the move.
static void lst_scroll(Widget* lst, int n) {
   WidgetListData* l = &lst->dat.lst;
   // An empty list forces selected -1 and pos 0 whatever n is, and the callback still runs.
   if (l->noptions <= 0) {
      l->selected = -1;
      l->pos = 0;
   } else {
      int sel = l->selected - n;
      // Moving before the first row selects row 0 and scrolls back to the top.
      if (sel < 0) {
         l->selected = 0;
         if (l->pos > 0)
            l->pos = 0;
         else
            lst_visible(lst);
      } else {
         // Moves past the last row clamp to it. A selection above the view becomes the top row;
         // otherwise lst_visible scrolls down to it.
         l->selected = sel < l->noptions ? sel : l->noptions - 1;
         if (l->selected < l->pos)
            l->pos = l->selected;
         else
            lst_visible(lst);
      }
   }
   // Every call reports to the callback, including n = 0 calls made only to clamp, so setting the
   // position from code triggers it too.
   if (l->fptr != nullptr)
      l->fptr(lst->wdw, lst->name.c_str());
}

const char* toolkit_getList(unsigned int wid, const char* name) {
   Widget* wgt = lst_getWgt(wid, name);
   if (wgt == nullptr)
      return nullptr;
   const WidgetListData* l = &wgt->dat.lst;
   // An out-of-range selection, including the -1 of an empty list, gives null. Otherwise the
   // string stays owned by the list.
   if (l->selected < 0 || l->selected >= l->noptions)
      return nullptr;
   return l->options[l->selected];
}

int toolkit_getListPos(unsigned int wid, const char* name) {
   Widget* wgt = lst_getWgt(wid, name);
   return wgt != nullptr ? wgt->dat.lst.selected : -1;
}

void toolkit_setListPos(unsigned int wid, const char* name, int pos) {
   Widget* wgt = lst_getWgt(wid, name);
   if (wgt == nullptr)
      return;
   WidgetListData* l = &wgt->dat.lst;
   // The position is clamped first, then lst_scroll brings it into view and calls the callback.
   if (l->noptions <= 0)
      l->selected = -1;
   else
      l->selected = pos < 0 ? 0 : (pos >= l->noptions ? l->noptions - 1 : pos);
   lst_scroll(wgt, 0);
}

void toolkit_setList(unsigned int wid, const char* name, const char* value) {
   Widget* wgt = lst_getWgt(wid, name);
   if (wgt == nullptr || value == nullptr)
      return;
   // The first row equal to value is selected. With no match, the selection stays and no callback
   // runs.
   for (int i = 0; i < wgt->dat.lst.noptions; i++)
      if (strcmp(wgt->dat.lst.options[i], value) == 0) {
         wgt->dat.lst.selected = i;
         lst_scroll(wgt, 0);
         return;
      }
}

int toolkit_getListOffset(unsigned int wid, const char* name) {
   Widget* wgt = lst_getWgt(wid, name);
   return wgt != nullptr ? wgt->dat.lst.pos : -1;
}

void toolkit_setListOffset(unsigned int wid, const char* name, int off) {
   Widget* wgt = lst_getWgt(wid, name);
   if (wgt == nullptr)
      return;
   int rh = lst_rowHeight();
   // Clamped so the last page is full: 12 rows, h 102 and rh 20 give 5 visible rows and a largest
   // offset of 7.
   int max = wgt->dat.lst.noptions - (rh > 0 ? wgt->h / rh : 0);
   if (max < 0)
      max = 0;
   wgt->dat.lst.pos = off < 0 ? 0 : (off > max ? max : off);
}

static int lst_key(Widget* lst, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   switch (key) {
      case SDLK_UP:
         lst_scroll(lst, 1);
         return 1;
      case SDLK_DOWN:
         lst_scroll(lst, -1);
         return 1;
      case SDLK_PAGEUP:
         lst_scroll(lst, 8);
         return 1;
      case SDLK_PAGEDOWN:
         lst_scroll(lst, -8);
         return 1;
      case SDLK_HOME:
         // Scrolling by more than the row count pushes the selection past either end, where
         // lst_scroll clamps it to the first or last row.
         lst_scroll(lst, lst->dat.lst.noptions + 1);
         return 1;
      case SDLK_END:
         lst_scroll(lst, -(lst->dat.lst.noptions + 1));
         return 1;
      default:
         return 0;
   }
}

// The knob's bottom in widget coordinates.
static double lst_knobBottom(const Widget* lst) {
   int rh = lst_rowHeight();
   // The knob is 30 pixels tall, and y grows upward. Its bottom runs from h - 30 at offset 0 down
   // to 0 when rh × pos reaches height - h + 2.
   return (lst->h - 30) * (1. - (double)rh * lst->dat.lst.pos / (lst->dat.lst.height - lst->h + 2));
}

static int lst_mclick(Widget* lst, int button, int x, int y) {
   if (button != SDL_BUTTON_LEFT)
      return 0;
   WidgetListData* l = &lst->dat.lst;
   int rh = lst_rowHeight();
   // With a scroll bar, the rightmost LIST_SCROLLBAR pixels belong to it; clicks left of that pick
   // a row.
   int textw = l->height > 0 ? lst->w - LIST_SCROLLBAR : lst->w;
   if (x < textw) {
      // h - y is the distance from the top, so rows count down from pos. Example: h 102, rh 20, y
      // 95 give row pos + 0.
      int row = rh > 0 ? (lst->h - y) / rh + l->pos : -1;
      if (row >= 0 && row < l->noptions) {
         l->selected = row;
         lst_scroll(lst, 0);
      }
      return 1;
   }
   // A click below the knob moves five rows towards the last, and above it five towards the first.
   // A click on the knob starts a drag.
   double kb = lst_knobBottom(lst);
   if (y < kb)
      lst_scroll(lst, -5);
   else if (y > kb + 30)
      lst_scroll(lst, 5);
   else
      lst->status = WIDGET_STATUS_SCROLLING;
   return 1;
}

static int lst_mdoubleclick(Widget* lst, int button, int x, int y) {
   int before = lst->dat.lst.selected;
   lst_mclick(lst, button, x, y);
   // The second callback runs only when the double click lands on the row already selected.
   if (lst->dat.lst.selected != before)
      return 1;
   if (lst->dat.lst.dfptr != nullptr)
      lst->dat.lst.dfptr(lst->wdw, lst->name.c_str());
   return 1;
}

static int lst_mmove(Widget* lst, int x, int y, int rx, int ry) {
   (void)x;
   (void)rx;
   (void)ry;
   // Only a drag started on the knob moves the view. Lists 30 pixels tall or less are skipped,
   // since their track has no length.
   if (lst->status != WIDGET_STATUS_SCROLLING || lst->h <= 30)
      return 0;
   WidgetListData* l = &lst->dat.lst;
   int rh = lst_rowHeight();
   // t, the distance from the top, is clamped to the track and mapped to an offset, rounded up.
   // Example: h 102, height 240, rh 20, t 87 give 138 × 72 / 72 / 20 = 6.9, so pos 7. The
   // selection is untouched and no callback runs.
   int t = lst->h - y;
   if (t < 15)
      t = 15;
   if (t > lst->h - 15)
      t = lst->h - 15;
   double p = (double)(l->height - lst->h) * (t - 15) / (lst->h - 30) / rh;
   int pos = (int)ceil(p);
   l->pos = pos < 0 ? 0 : (pos > l->noptions ? l->noptions : pos);
   return 1;
}

static int lst_mwheel(Widget* lst, SDL_MouseWheelEvent event) {
   // One row per wheel event whatever its size; the event counts as handled even when y is 0.
   if (event.y > 0)
      lst_scroll(lst, 1);
   else if (event.y < 0)
      lst_scroll(lst, -1);
   return 1;
}

static void lst_render(Widget* lst, double bx, double by) {
   const WidgetListData* l = &lst->dat.lst;
   int x = (int)(bx + lst->x), y = (int)(by + lst->y);
   int rh = lst_rowHeight();

   /* 1: background and frame. */
   glClear(GL_DEPTH_BUFFER_BIT);
   toolkit_drawRect(x, y, lst->w, lst->h, &cBlack, nullptr);
   toolkit_drawOutline(x, y, lst->w, lst->h, 0, toolkit_colLight, nullptr);
   toolkit_drawOutline(x, y, lst->w, lst->h, 1, toolkit_colDark, nullptr);

   /* 2: scroll bar. */
   int textw = lst->w;
   if (l->height > 0) {
      // The bar's value uses the knob's ratio: 1 at offset 0, falling as the view scrolls down.
      toolkit_drawScrollbar(x + lst->w - 11, y, 12, lst->h,
                            1. - (double)rh * l->pos / (l->height - lst->h + 2));
      textw -= 11;
   }

   /* 3: selection bar. */
   int v = y + lst->h - 1 - rh * (l->selected - l->pos + 1);
   if (l->selected >= 0 && v > y && v < y + lst->h - rh)
      toolkit_drawRect(x + 1, v, textw - 1, rh, &cDarkBlue, nullptr);

   /* 4: the rows. */
   int ty = y + lst->h - gl_smallFont.h - 4;
   for (int i = l->pos; i < l->noptions; i++) {
      gl_printMaxRaw(&gl_smallFont, textw - 4, x + 6, ty, &cFontWhite, l->options[i]);
      ty -= rh;
      if (ty + 2 < y)
         break;
   }
}

static void lst_cleanup(Widget* lst) {
   // After freeing, the pointer and count are reset, so a later cleanup or lookup sees an empty
   // list.
   lst_freeItems(lst->dat.lst.options, lst->dat.lst.noptions);
   lst->dat.lst.options = nullptr;
   lst->dat.lst.noptions = 0;
}
