// Image arrays: a grid of cells (image, caption, quantity, slot label, layers,
// background, tooltip) laid out in as many columns as fit, the horizontal slack
// shared out as spacing on both axes. One cell is selected; keys, clicks, the
// wheel and the scroll bar move the selection or the view.
#include "tk/widget/imagearray.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "array.hpp"
#include "font.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"

// Width in pixels of the strip at the right edge that holds the scroll bar; no cell is ever hit
// there.
#define IAR_SCROLLBAR 10 // the rightmost pixels hold the scroll bar

static int iar_key(Widget* iar, SDL_Keycode key, SDL_Keymod mod);
static int iar_mmove(Widget* iar, int x, int y, int rx, int ry);
static int iar_mclick(Widget* iar, int button, int x, int y);
static int iar_mdoubleclick(Widget* iar, int button, int x, int y);
static int iar_mwheel(Widget* iar, SDL_MouseWheelEvent event);
static void iar_render(Widget* iar, double bx, double by);
static void iar_renderOverlay(Widget* iar, double bx, double by);
static void iar_cleanup(Widget* iar);

/*
 * Cells own their textures' shares and their layer array.
 */

static void iar_releaseCell(ImageArrayCell* c) {
   // After release the cell holds no image pointer and no layers, so a moved-from cell or a second
   // release finds nothing left to free.
   gl_freeTexture(c->image);
   c->image = nullptr;
   for (int i = 0; i < c->nlayers; i++)
      gl_freeTexture(c->layers[i]);
   array_free(c->layers);
   c->layers = nullptr;
   c->nlayers = 0;
}

// The move takes over the textures and the layer array. The source is emptied so that its
// destructor releases none of them.
ImageArrayCell::ImageArrayCell(ImageArrayCell&& o) noexcept
   : image(o.image), caption(std::move(o.caption)), alt(std::move(o.alt)), quantity(o.quantity), bg(o.bg),
     slottype(std::move(o.slottype)), layers(o.layers), nlayers(o.nlayers), fit_src(std::move(o.fit_src)),
     fit(std::move(o.fit)), fit_w(o.fit_w), fit_h(o.fit_h) {
   o.image = nullptr;
   o.layers = nullptr;
   o.nlayers = 0;
}

ImageArrayCell& ImageArrayCell::operator=(ImageArrayCell&& o) noexcept {
   if (this != &o) {
      // The target's own textures are released first. The self-move check keeps it from releasing
      // what it is about to take.
      iar_releaseCell(this);
      image = o.image;
      caption = std::move(o.caption);
      alt = std::move(o.alt);
      quantity = o.quantity;
      bg = o.bg;
      slottype = std::move(o.slottype);
      layers = o.layers;
      nlayers = o.nlayers;
      fit_src = std::move(o.fit_src);
      fit = std::move(o.fit);
      fit_w = o.fit_w;
      fit_h = o.fit_h;
      o.image = nullptr;
      o.layers = nullptr;
      o.nlayers = 0;
   }
   return *this;
}

ImageArrayCell::~ImageArrayCell() {
   iar_releaseCell(this);
}

/*
 * Layout.
 */

static int iar_fontH(void) {
   return gl_smallFont.h;
}

// The slack of the row shared out between the columns.
static double iar_spacing(const Widget* iar) {
   const WidgetImageArrayData* d = &iar->dat.iar;
   // Column pitch is the image width plus 10 pixels of frame.
   int cp = d->iw + 10;
   if (cp <= 0 || iar->w - 10 < 0)
      return 0.;
   // The width left over after whole columns is split into xelem + 1 gaps. For w 435 and iw 90,
   // the pitch is 100 and 425 % 100 = 25, spread over 5 gaps, so each gap is 5 pixels.
   return (double)((iar->w - 10) % cp) / (d->xelem + 1);
}

static double iar_rowPitch(const Widget* iar) {
   // Rows use the image height, a caption line and 12 pixels of frame, plus the same spacing as
   // the columns.
   return iar->dat.iar.ih + iar_fontH() + 12 + iar_spacing(iar);
}

static double iar_maxPos(const Widget* iar) {
   // This is the content height (every row plus one top spacing) less the visible height. ih 80, a
   // 12-pixel font, spacing 5 and 3 rows give 109 × 3 + 5 − 200 = 132. Tiny or negative results
   // mean no scrolling.
   double m = iar_rowPitch(iar) * iar->dat.iar.yelem + iar_spacing(iar) - iar->h;
   return m < 0.00001 ? 0. : m;
}

// The cell under a point in widget coordinates, -1 over the spacing, the scroll
// bar or past the last cell.
static int iar_cellAt(const Widget* iar, double x, double y) {
   const WidgetImageArrayData* d = &iar->dat.iar;
   if (d->xelem <= 0 || x < 0. || x >= iar->w - IAR_SCROLLBAR)
      return -1;
   double s = iar_spacing(iar);
   double cp = d->iw + 10, rp = d->ih + iar_fontH() + 12;
   // y grows upward, so this is the distance down from the top of the content, with pos being how
   // far the view has scrolled down.
   double dist = iar->h + d->pos - y;
   if (dist < 0.)
      return -1;
   int c = (int)(x / (cp + s));
   int r = (int)(dist / (rp + s));
   if (c >= d->xelem)
      return -1;
   // Each cell starts one gap into its column and ends 4 pixels before the next column. With pitch
   // 100 and spacing 5, column 0 accepts x from 5 to 101.
   if (x < cp * c + (c + 1) * s || x > (cp + s) * (c + 1) - 4)
      return -1;
   // The same test is applied down the rows, so points between cells hit nothing.
   if (dist < r * rp + s * (r + 1) || dist > (rp + s) * (r + 1) - 4)
      return -1;
   int i = c + d->xelem * r;
   // The last row may be partly filled; positions past the last cell give -1.
   return i < d->nelements ? i : -1;
}

// The hovered cell from the last pointer position, when it is inside.
static void iar_updateAlt(Widget* iar) {
   WidgetImageArrayData* d = &iar->dat.iar;
   // altx and alty are -1 after a reset, so no cell counts as hovered until the pointer moves.
   if (d->altx >= 0 && d->alty >= 0 && d->altx < iar->w && d->alty < iar->h)
      d->alt = iar_cellAt(iar, d->altx, d->alty);
   else
      d->alt = -1;
}

static void iar_runFptr(Widget* iar) {
   if (iar->dat.iar.fptr != nullptr)
      iar->dat.iar.fptr(iar->wdw, iar->name.c_str());
}

// Scrolls n rows towards the top (n < 0: towards the bottom).
static void iar_scroll(Widget* iar, int n) {
   WidgetImageArrayData* d = &iar->dat.iar;
   // pos 0 is the top, and a positive n lowers pos. The result is clamped to [0, maxPos], so n 0
   // only clamps.
   d->pos -= n * iar_rowPitch(iar);
   d->pos = std::max(0., std::min(iar_maxPos(iar), d->pos));
   // The selection callback runs on every scroll, including drag steps. The hovered cell is
   // recomputed because the cells moved under a still pointer.
   iar_runFptr(iar);
   iar_updateAlt(iar);
}

static void iar_centerSelected(Widget* iar) {
   WidgetImageArrayData* d = &iar->dat.iar;
   double max = iar_maxPos(iar);
   if (max == 0. || d->selected < 0 || d->xelem <= 0)
      return;
   double rp = iar_rowPitch(iar);
   int r = d->selected / d->xelem;
   // g is the least pos that shows the bottom of row r; with rp 109, spacing 5, h 200 and r 3 it
   // is 241. A smaller pos scrolls down to g; otherwise a view below the row's top scrolls up to r
   // × rp.
   double g = iar_spacing(iar) - iar->h + (r + 1) * rp;
   if (d->pos < g)
      d->pos = g;
   else
      d->pos = std::min(r * rp, d->pos);
   d->pos = std::max(0., std::min(max, d->pos));
   iar_updateAlt(iar);
}

void window_addImageArray(unsigned int wid, int x, int y, int w, int h, const char* name, int iw, int ih,
                          ImageArrayCell* img, int nelem, WidgetCallback call, WidgetCallback rmcall,
                          WidgetCallback dblcall) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   // The cell array is freed here, so the caller gives up the array whether or not the widget was
   // made.
   if (wgt == nullptr) {
      array_free(img);
      return;
   }
   if (img == nullptr || nelem < 0)
      nelem = 0;
   wgt->type = WIDGET_IMAGEARRAY;
   wgt->flags |= WGT_FLAG_CANFOCUS | WGT_FLAG_ALWAYSMMOVE;
   wgt->key_event = iar_key;
   wgt->mouse_move_event = iar_mmove;
   wgt->mouse_click_event = iar_mclick;
   wgt->mouse_doubleclick_event = iar_mdoubleclick;
   wgt->mouse_wheel_event = iar_mwheel;
   wgt->render = iar_render;
   wgt->render_overlay = iar_renderOverlay;
   wgt->cleanup = iar_cleanup;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);

   WidgetImageArrayData* d = &wgt->dat.iar;
   d->images = img;
   d->nelements = nelem;
   d->iw = iw;
   d->ih = ih;
   d->selected = 0;
   d->alt = -1;
   d->altx = d->alty = -1;
   d->pos = 0.;
   d->fptr = call;
   d->rmptr = rmcall;
   d->dblptr = dblcall;
   // This counts the columns that fit in the width less 10: w 435 and iw 90 give 4.
   d->xelem = (iw + 10 > 0 && w > 10) ? (w - 10) / (iw + 10) : 0;
   // Rows round up: 9 cells in 4 columns give 3. 0 cells give 1, because −1 / 4 truncates to 0.
   d->yelem = d->xelem > 0 ? (nelem - 1) / d->xelem + 1 : 0;

   if (wdw->focused_widget < 0)
      toolkit_nextFocus(wdw);
}

void toolkit_resetImageArray(unsigned int wid, const char* name, ImageArrayCell* img, int nelem) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt == nullptr) {
      array_free(img);
      return;
   }
   WidgetImageArrayData* d = &wgt->dat.iar;
   // Passing the current array again keeps it instead of freeing it while it is still in use.
   if (img != d->images) {
      array_free(d->images);
      d->images = img;
   }
   d->nelements = (img == nullptr || nelem < 0) ? 0 : nelem;
   // Selection, hover and scroll are reset without running the callback. The column count stays
   // because the width has not changed.
   d->selected = 0;
   d->alt = -1;
   d->altx = d->alty = -1;
   d->pos = 0.;
   d->yelem = d->xelem > 0 ? (d->nelements - 1) / d->xelem + 1 : 0;
}

Widget* iar_getWidget(unsigned int wid, const char* name) {
   Window* wdw = window_wget(wid);
   Widget* wgt = nullptr;
   // The window's widget list is searched in order, and the std::string names are compared by
   // content with the C string.
   if (wdw != nullptr && name != nullptr)
      for (Widget* w = wdw->widgets; w != nullptr; w = w->next)
         if (w->name == name) {
            wgt = w;
            break;
         }
   if (wgt == nullptr) {
      WARN_IN("iar_getWidget", _("Widget '%s' not found"), name != nullptr ? name : "(null)");
      return nullptr;
   }
   if (wgt->type != WIDGET_IMAGEARRAY) {
      WARN_IN("iar_getWidget", _("Widget '%s' is not an image array."), name);
      return nullptr;
   }
   return wgt;
}

int toolkit_getImageArrayPos(unsigned int wid, const char* name) {
   Widget* wgt = iar_getWidget(wid, name);
   return wgt != nullptr ? wgt->dat.iar.selected : -1;
}

const char* toolkit_getImageArray(unsigned int wid, const char* name) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt == nullptr)
      return nullptr;
   const WidgetImageArrayData* d = &wgt->dat.iar;
   // An unset selection (-1) or an empty array gives null. The pointer is valid only as long as
   // that cell's caption is.
   if (d->selected < 0 || d->selected >= d->nelements)
      return nullptr;
   return d->images[d->selected].caption.c_str();
}

void toolkit_setImageArrayPos(unsigned int wid, const char* name, int pos) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt == nullptr)
      return;
   WidgetImageArrayData* d = &wgt->dat.iar;
   // The position is clamped into the cells; an empty array still gets 0.
   d->selected = std::max(0, std::min(pos, d->nelements - 1));
   // The callback runs before the view scrolls to the new selection.
   iar_runFptr(wgt);
   iar_centerSelected(wgt);
}

double toolkit_getImageArrayOffset(unsigned int wid, const char* name) {
   Widget* wgt = iar_getWidget(wid, name);
   return wgt != nullptr ? wgt->dat.iar.pos : -1.;
}

void toolkit_setImageArrayOffset(unsigned int wid, const char* name, double off) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt == nullptr)
      return;
   // The offset is clamped into [0, maxPos], and no callback runs.
   wgt->dat.iar.pos = std::max(0., std::min(iar_maxPos(wgt), off));
   iar_updateAlt(wgt);
}

void toolkit_setImageArray(unsigned int wid, const char* name, const char* elem) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt == nullptr || elem == nullptr)
      return;
   // The first cell with that caption is selected, without a callback or scrolling. If nothing
   // matches, the selection stays as it was.
   for (int i = 0; i < wgt->dat.iar.nelements; i++)
      if (wgt->dat.iar.images[i].caption == elem) {
         wgt->dat.iar.selected = i;
         return;
      }
}

void toolkit_unsetSelection(unsigned int wid, const char* name) {
   // With -1 no cell is outlined as selected, and a Right press then selects cell 0.
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt != nullptr)
      wgt->dat.iar.selected = -1;
}

void toolkit_setImageArrayAccept(unsigned int wid, const char* name, WidgetCallback fptr) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt != nullptr)
      wgt->dat.iar.accept = fptr;
}

void toolkit_saveImageArrayData(unsigned int wid, const char* name, ImageArrayData* data) {
   Widget* wgt = iar_getWidget(wid, name);
   if (wgt == nullptr || data == nullptr)
      return;
   data->selected = wgt->dat.iar.selected;
   data->pos = wgt->dat.iar.pos;
}

/*
 * Events.
 */

static int iar_key(Widget* iar, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   WidgetImageArrayData* d = &iar->dat.iar;
   int sel = d->selected;
   switch (key) {
      case SDLK_RIGHT:
         sel++;
         break;
      case SDLK_LEFT:
         sel--;
         break;
      // Down and Up move by one row of xelem cells.
      case SDLK_DOWN:
         sel += d->xelem;
         break;
      case SDLK_UP:
         sel -= d->xelem;
         break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
         // Without an accept callback, Return is left to the window.
         if (d->accept == nullptr)
            return 0;
         d->accept(iar->wdw, iar->name.c_str());
         return 1;
      default:
         return 0;
   }
   // Out-of-range moves clamp rather than stay put: Up from cell 2 with 4 columns gives -2, which
   // becomes 0.
   d->selected = std::max(0, std::min(sel, d->nelements - 1));
   iar_runFptr(iar);
   iar_centerSelected(iar);
   return 1;
}

// A left press: the cell under it, else the scroll bar.
static void iar_press(Widget* iar, int x, int y) {
   WidgetImageArrayData* d = &iar->dat.iar;
   int cell = iar_cellAt(iar, x, y);
   if (cell >= 0) {
      d->selected = cell;
      iar_runFptr(iar);
      return;
   }
   // A press in the spacing does nothing; only the strip to the right of w − 10 is the scroll bar.
   if (x <= iar->w - IAR_SCROLLBAR)
      return;
   double max = iar_maxPos(iar);
   // kt is the top of a 30-pixel knob in upward y: pos 0 puts it at h, and pos max puts it at 30.
   // With h 200 and pos at half of max, kt is 115. A press at y below 85 scrolls two rows down,
   // one above 115 scrolls two rows up, and one in between starts a drag.
   double kt = max > 0. ? iar->h - (iar->h - 30) * d->pos / max : iar->h;
   if (y < kt - 30)
      iar_scroll(iar, -2);
   else if (y > kt)
      iar_scroll(iar, 2);
   else
      iar->status = WIDGET_STATUS_SCROLLING;
}

static void iar_pointer(Widget* iar, int x, int y) {
   iar->dat.iar.altx = x;
   iar->dat.iar.alty = y;
   iar_updateAlt(iar);
}

static int iar_mclick(Widget* iar, int button, int x, int y) {
   switch (button) {
      case SDL_BUTTON_LEFT:
         iar_press(iar, x, y);
         return 1;
      case SDL_BUTTON_RIGHT:
         // A right press selects like a left one, then runs the right-click callback and updates
         // the hover.
         iar_press(iar, x, y);
         if (iar->dat.iar.rmptr != nullptr)
            iar->dat.iar.rmptr(iar->wdw, iar->name.c_str());
         iar_pointer(iar, x, y);
         return 1;
      // Buttons 4 and 5 scroll one row up and one row down.
      case 4:
         iar_scroll(iar, 1);
         return 1;
      case 5:
         iar_scroll(iar, -1);
         return 1;
      default:
         return 0;
   }
}

static int iar_mdoubleclick(Widget* iar, int button, int x, int y) {
   iar_pointer(iar, x, y);
   // A double-click fires only on the cell already selected, normally selected by the first click
   // of the pair; otherwise it is handled as a single click.
   if (button == SDL_BUTTON_LEFT && iar->dat.iar.dblptr != nullptr &&
       iar_cellAt(iar, x, y) == iar->dat.iar.selected && iar->dat.iar.selected >= 0) {
      iar->dat.iar.dblptr(iar->wdw, iar->name.c_str());
      return 1;
   }
   return iar_mclick(iar, button, x, y);
}

static int iar_mmove(Widget* iar, int x, int y, int rx, int ry) {
   (void)rx;
   (void)ry;
   if (iar->status == WIDGET_STATUS_SCROLLING) {
      // Heights of 30 or less leave the knob no travel, so pos stays where it is.
      if (iar->h > 30) {
         // The pointer sets the knob centre, kept 15 pixels from either end, and that maps
         // linearly onto pos. h 200 and y 100 give t 100, so pos becomes (85 / 170) × max, half of
         // max.
         int t = std::max(15, std::min(iar->h - 15, iar->h - y));
         iar->dat.iar.pos = (t - 15) * iar_maxPos(iar) / (iar->h - 30);
      }
      // Scrolling by zero clamps pos, runs the callback and updates the hover.
      iar_scroll(iar, 0);
      return 1;
   }
   iar_pointer(iar, x, y);
   // Plain moves only track the hover and are not consumed.
   return 0;
}

static int iar_mwheel(Widget* iar, SDL_MouseWheelEvent event) {
   // The view moves one row per wheel event, whatever the event's size, and the event is always
   // consumed.
   if (event.y > 0)
      iar_scroll(iar, 1);
   else if (event.y < 0)
      iar_scroll(iar, -1);
   return 1;
}

/*
 * Drawing.
 */

// A texture fitted into the box, centred, untinted.
static void iar_blit(const glTexture* tex, double x, double y, double w, double h) {
   if (tex == nullptr || tex->w <= 0. || tex->h <= 0.)
      return;
   double s = std::min(h / tex->h, w / tex->w);
   double tw = tex->w * s, th = tex->h * s;
   gl_blitTexture(tex, x + (w - tw) / 2., y + (h - th) / 2., tw, th, 0., 0., 1., 1., &cWhite, 0.);
}

// A caption as it fits a cell of width w: whole, or cut with an ellipsis, so a
// name is never cut without a sign.
std::string iar_captionFit(const glFont* font, const std::string& caption, int w) {
   // A caption that already fits is returned as is.
   if (gl_printWidthRaw(font, caption.c_str()) <= w)
      return caption;
   const char* s = caption.c_str();
   int end = (int)caption.size();
   while (end > 0) {
      // The cut steps back one whole UTF-8 character at a time, so a multibyte character is never
      // split.
      u8_dec(s, &end);
      int keep = end;
      // Spaces before the cut are dropped, so "Heavy Laser" shortens through "Heavy L…" to
      // "Heavy…" rather than "Heavy …".
      while (keep > 0 && s[keep - 1] == ' ')
         keep--;
      std::string cut = caption.substr(0, keep) + "\u2026";
      if (gl_printWidthRaw(font, cut.c_str()) <= w)
         return cut;
   }
   // Reached when even one character plus the ellipsis is too wide.
   return "\u2026";
}

static void iar_renderCell(const Widget* iar, int i, double x, double y) {
   const WidgetImageArrayData* d = &iar->dat.iar;
   const ImageArrayCell* c = &d->images[i];
   int fh = iar_fontH();
   int iw = d->iw, ih = d->ih;
   toolkit_drawRect((int)x + 2, (int)y + 2, iw + 5, ih + fh + 7, &c->bg, nullptr);
   // The image sits above a caption strip fh + 7 high, and layers are fitted into the same box.
   iar_blit(c->image, x + 5, y + fh + 7, iw, ih);
   for (int l = 0; l < c->nlayers; l++)
      iar_blit(c->layers[l], x + 5, y + fh + 7, iw, ih);
   // The fitted caption is cached in the cell and rebuilt only when the width, the font height or
   // the caption changes.
   if (c->fit_w != iw || c->fit_h != gl_smallFont.h || c->fit_src != c->caption) {
      c->fit_src = c->caption;
      c->fit = iar_captionFit(&gl_smallFont, c->caption, iw);
      c->fit_w = iw;
      c->fit_h = gl_smallFont.h;
   }
   gl_printMidRaw(&gl_smallFont, iw, (int)x + 5, (int)y + 5, &cFontWhite, c->fit.c_str());
   // The quantity is shown only when it is positive.
   if (c->quantity > 0) {
      char buf[16];
      snprintf(buf, sizeof(buf), "%d", c->quantity);
      gl_printMaxRaw(&gl_smallFont, iw, (int)x + 5, (int)y + ih + 4, &cFontWhite, buf);
   }
   if (!c->slottype.empty())
      gl_printMaxRaw(&gl_smallFont, iw, (int)x + iw - 10, (int)y + ih + 4, &cFontWhite, c->slottype.c_str());
   int sel = i == d->selected;
   // The selected cell gets white and light-grey outlines; the others get the toolkit's colours.
   toolkit_drawOutline((int)x + 2, (int)y + 2, iw + 6, ih + fh + 8, 1, sel ? &cWhite : toolkit_colLight, nullptr);
   toolkit_drawOutline((int)x + 2, (int)y + 2, iw + 6, ih + fh + 8, 2, sel ? &cGrey60 : toolkit_col, nullptr);
}

static void iar_render(Widget* iar, double bx, double by) {
   const WidgetImageArrayData* d = &iar->dat.iar;
   double x0 = bx + iar->x, y0 = by + iar->y;
   double max = iar_maxPos(iar);
   double s = iar_spacing(iar);
   double rp = iar_rowPitch(iar);
   int fh = iar_fontH();

   /* 1-2: background and scroll bar. */
   toolkit_drawRect((int)x0, (int)y0, iar->w, iar->h, &cBlack, nullptr);
   // The scroll bar is given 1 at the top (pos 0) and 0 at the bottom.
   toolkit_drawScrollbar((int)x0 + iar->w - IAR_SCROLLBAR, (int)y0, IAR_SCROLLBAR, iar->h,
                         max > 0. ? 1. - d->pos / max : 1.);

   /* 3: clip to the widget. */
   glScissor((GLint)((x0 + gl_screen.x) / gl_screen.mouse_scale_x),
             (GLint)((y0 + gl_screen.y) / gl_screen.mouse_scale_y), (GLsizei)(iar->w / gl_screen.mouse_scale_x),
             (GLsizei)(iar->h / gl_screen.mouse_scale_y));
   // Cells are cut to the widget so that partly scrolled rows do not spill outside it.
   glEnable(GL_SCISSOR_TEST);

   /* 4: rows top to bottom. */
   double ry = y0 + iar->h - (d->ih + fh + 12) - s + d->pos;
   // The first row's base is one cell height and one spacing below the top, raised by pos; each
   // further row is one pitch lower.
   for (int r = 0; r < d->yelem; r++, ry -= rp) {
      // Rows wholly outside the view are skipped.
      if (ry > y0 + iar->h || ry + rp < y0)
         continue;
      // After a starting half gap, each cell gets half a gap before and after it. With spacing 5,
      // column 0 starts at 4.5 and column 1 at 109.5.
      double cx = x0 + floor(s / 2.);
      for (int c = 0; c < d->xelem; c++) {
         int i = r * d->xelem + c;
         if (i >= d->nelements)
            break;
         cx += s / 2.;
         iar_renderCell(iar, i, cx, ry);
         cx += d->iw + 10 + s / 2.;
      }
   }

   /* 5. */
   glDisable(GL_SCISSOR_TEST);
   // The scissor box is reset to the whole real screen.
   glScissor(0, 0, gl_screen.real_w, gl_screen.real_h);
}

static void iar_renderOverlay(Widget* iar, double bx, double by) {
   const WidgetImageArrayData* d = &iar->dat.iar;
   // The tooltip needs a hovered cell and a known pointer position, and it is drawn at the
   // pointer.
   if (d->alt < 0 || d->alt >= d->nelements || d->altx == -1 || d->alty == -1)
      return;
   const ImageArrayCell* c = &d->images[d->alt];
   if (c->alt.empty())
      return;
   toolkit_drawAltText((int)(bx + iar->x + d->altx), (int)(by + iar->y + d->alty), c->alt.c_str());
}

static void iar_cleanup(Widget* iar) {
   // The count drops to 0 along with the array, so later calls see no cells.
   array_free(iar->dat.iar.images);
   iar->dat.iar.images = nullptr;
   iar->dat.iar.nelements = 0;
}
