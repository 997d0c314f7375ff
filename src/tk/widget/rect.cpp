// Coloured rectangles, filled and framed.
#include "tk/widget/rect.hpp"

#include "toolkit.hpp"

static void rct_render(Widget* rct, double bx, double by);

void window_addRect(unsigned int wid, int x, int y, int w, int h, const char* name, const glColour* colour,
                    int border) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   wgt->type = WIDGET_RECT;
   wgt->render = rct_render;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
   wgt->dat.rct.colour = colour != nullptr ? *colour : cWhite;
   // fill is set to 1 for every rectangle made here, so each one is painted in its colour and
   // border alone decides whether a frame is added.
   wgt->dat.rct.fill = 1;
   wgt->dat.rct.border = border;
}

static void rct_render(Widget* rct, double bx, double by) {
   int x = (int)(bx + rct->x), y = (int)(by + rct->y);
   if (rct->dat.rct.fill)
      toolkit_drawRect(x, y, rct->w, rct->h, &rct->dat.rct.colour, nullptr);
   if (rct->dat.rct.border) {
      // Two outlines make the frame: a light line on the rectangle's own edge (offset 0), then a
      // dark one a pixel further out (offset 1).
      toolkit_drawOutline(x, y, rct->w, rct->h, 0, toolkit_colLight, nullptr);
      toolkit_drawOutline(x, y, rct->w, rct->h, 1, toolkit_colDark, nullptr);
   }
}
