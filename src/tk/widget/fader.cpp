// Faders: a knob on a track; the pointer, a drag or the arrow keys set a value
// between the fader's bounds. Wider than high is horizontal, else vertical.
#include "tk/widget/fader.hpp"

#include <algorithm>

#include "log.hpp"
#include "toolkit.hpp"

// The knob's travel along the track is the fader's length minus this.
#define FADER_KNOB 15. // knob length along the track

static int fad_key(Widget* fad, SDL_Keycode key, SDL_Keymod mod);
static int fad_mmove(Widget* fad, int x, int y, int rx, int ry);
static int fad_mclick(Widget* fad, int button, int x, int y);
static void fad_scrollDone(Widget* fad);
static void fad_render(Widget* fad, double bx, double by);

// When max is below min this always yields min, since the inner result can never exceed max.
static double fad_clamp(const Widget* fad, double v) {
   return std::max(fad->dat.fad.min, std::min(fad->dat.fad.max, v));
}

void window_addFader(unsigned int wid, int x, int y, int w, int h, const char* name, double min, double max,
                     double def, WidgetCallback call) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   wgt->type = WIDGET_FADER;
   // Focusable so that the arrow keys reach fad_key.
   wgt->flags |= WGT_FLAG_CANFOCUS;
   wgt->key_event = fad_key;
   wgt->mouse_move_event = fad_mmove;
   wgt->mouse_click_event = fad_mclick;
   wgt->scroll_done = fad_scrollDone;
   wgt->render = fad_render;
   wgt->dat.fad.min = min;
   wgt->dat.fad.max = max;
   // Clamped directly, so creation never runs the callback, which is not stored yet either.
   wgt->dat.fad.value = fad_clamp(wgt, def);
   wgt->dat.fad.fptr = call;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
   if (wdw->focused_widget < 0)
      toolkit_nextFocus(wdw);
}

// The fader of that name; another kind warns with the caller's text.
static Widget* fad_get(unsigned int wid, const char* name, const char* func, const char* msg) {
   Widget* wgt = window_getwgt(wid, name);
   // A missing widget gives null with no warning here; only a widget of another kind warns, naming
   // the public function that asked.
   if (wgt == nullptr)
      return nullptr;
   if (wgt->type != WIDGET_FADER) {
      WARN_IN(func, msg, name);
      return nullptr;
   }
   return wgt;
}

static void fad_setValue(Widget* fad, double value) {
   // Every change clamps and then calls back, even when the clamped value equals the old one.
   fad->dat.fad.value = fad_clamp(fad, value);
   if (fad->dat.fad.fptr != nullptr)
      fad->dat.fad.fptr(fad->wdw, fad->name.c_str());
}

double window_getFaderValue(unsigned int wid, const char* name) {
   Widget* wgt = fad_get(wid, name, __func__, _("Trying to get fader value from non-fader widget '%s'."));
   return wgt != nullptr ? wgt->dat.fad.value : 0.;
}

void window_faderValue(unsigned int wid, const char* name, double value) {
   Widget* wgt = fad_get(wid, name, __func__, _("Not setting fader value on non-fader widget '%s'."));
   // The value is a fraction of the range: 0.5 on a fader from 10 to 30 sets 20. Fractions outside
   // 0..1 end up clamped.
   if (wgt != nullptr)
      fad_setValue(wgt, wgt->dat.fad.min + value * (wgt->dat.fad.max - wgt->dat.fad.min));
}

void window_faderSetBoundedValue(unsigned int wid, const char* name, double value) {
   Widget* wgt = fad_get(wid, name, __func__, _("Not setting fader value on non-fader widget '%s'."));
   if (wgt != nullptr)
      fad_setValue(wgt, value);
}

void window_faderScrollDone(unsigned int wid, const char* name, WidgetCallback func) {
   Widget* wgt =
      fad_get(wid, name, __func__, _("Not setting scroll done function callback for non-fader widget '%s'."));
   if (wgt != nullptr)
      wgt->dat.fad.scrolldone = func;
}

static int fad_horizontal(const Widget* fad) {
   // A square fader counts as vertical.
   return fad->h < fad->w;
}

// The value under a pointer position in widget coordinates.
static void fad_setFromPointer(Widget* fad, int x, int y) {
   // The knob's centre follows the pointer over a travel of length minus knob. On a 115-wide
   // horizontal fader t is 100, and x 57 gives (57 − 7.5) / 100 = 0.495 of the range.
   double t = (fad_horizontal(fad) ? fad->w : fad->h) - FADER_KNOB;
   double p = fad_horizontal(fad) ? x : y;
   // A fader no longer than its knob has no travel and maps every position to min.
   double f = t > 0. ? (p - FADER_KNOB / 2.) / t : 0.;
   f = std::max(0., std::min(1., f));
   fad_setValue(fad, fad->dat.fad.min + f * (fad->dat.fad.max - fad->dat.fad.min));
}

static int fad_key(Widget* fad, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   double step;
   switch (key) {
      case SDLK_RIGHT:
      case SDLK_UP:
         // Each press moves 5% of the range, and both arrow pairs work in either orientation.
         step = .05;
         break;
      case SDLK_LEFT:
      case SDLK_DOWN:
         step = -.05;
         break;
      default:
         return 0;
   }
   double range = fad->dat.fad.max - fad->dat.fad.min;
   // The value becomes a fraction, takes the step and is turned back into a value. At max, Right
   // gives 1.05, which fad_setValue clamps; a zero range gives min.
   double f = range != 0. ? (fad->dat.fad.value - fad->dat.fad.min) / range : 0.;
   fad_setValue(fad, fad->dat.fad.min + (f + step) * range);
   return 1;
}

static int fad_mmove(Widget* fad, int x, int y, int rx, int ry) {
   (void)rx;
   (void)ry;
   // Pointer motion only matters during a drag started by fad_mclick.
   if (fad->status != WIDGET_STATUS_SCROLLING)
      return 0;
   fad_setFromPointer(fad, x, y);
   return 1;
}

// A left press starts a drag; the press itself is left to the toolkit.
static int fad_mclick(Widget* fad, int button, int x, int y) {
   if (button != SDL_BUTTON_LEFT)
      return 0;
   fad->status = WIDGET_STATUS_SCROLLING;
   fad_setFromPointer(fad, x, y);
   // Returning 0 leaves the press unconsumed even though the drag has started.
   return 0;
}

static void fad_scrollDone(Widget* fad) {
   if (fad->dat.fad.scrolldone != nullptr)
      fad->dat.fad.scrolldone(fad->wdw, fad->name.c_str());
}

static void fad_render(Widget* fad, double bx, double by) {
   double x = bx + fad->x, y = by + fad->y;
   double range = fad->dat.fad.max - fad->dat.fad.min;
   double f = range != 0. ? (fad->dat.fad.value - fad->dat.fad.min) / range : 0.;
   if (fad_horizontal(fad)) {
      double t = fad->w - FADER_KNOB;
      // The track starts half a knob in and is t long, so it spans exactly the positions of the
      // knob's centre. It is 5 pixels thick and centred across the fader.
      toolkit_drawRect((int)(x + 7.5), (int)(y + (fad->h - 5) / 2.), (int)t, 5, toolkit_colLight, nullptr);
      // The knob's start comes from the fraction, matching fad_setFromPointer: f 0.495 with t 100
      // puts it 49.5 pixels in before truncation.
      int kx = (int)(x + f * t);
      toolkit_drawRect(kx, (int)y, 15, fad->h, &cGrey40, nullptr);
      toolkit_drawOutline(kx + 1, (int)y, 14, fad->h - 1, 1, toolkit_colDark, nullptr);
   } else {
      double t = fad->h - FADER_KNOB;
      toolkit_drawRect((int)(x + (fad->w - 5) / 2.), (int)(y + 7.5), 5, (int)t, toolkit_colLight, nullptr);
      int ky = (int)(y + f * t);
      toolkit_drawRect((int)x, ky, fad->w, 15, &cGrey40, nullptr);
      toolkit_drawOutline((int)x + 1, ky, fad->w - 1, 14, 1, toolkit_colDark, nullptr);
   }
}
