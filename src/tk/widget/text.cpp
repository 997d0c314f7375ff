// Text labels: one centred line when it fits, else a block wrapped to the widget.
#include "tk/widget/text.hpp"

#include "font.hpp"
#include "log.hpp"
#include "toolkit.hpp"

static void txt_render(Widget* txt, double bx, double by);
static void txt_cleanup(Widget* txt);

void window_addText(unsigned int wid, int x, int y, int w, int h, int centered, const char* name,
                    const glFont* font, const glColour* colour, const char* string) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   wgt->type = WIDGET_TEXT;
   wgt->render = txt_render;
   wgt->cleanup = txt_cleanup;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
   // A null font falls back to the default font and a null colour to the default font colour. The
   // colour is copied by value.
   wgt->dat.txt.font = font != nullptr ? font : &gl_defFont;
   wgt->dat.txt.colour = colour != nullptr ? *colour : cFontWhite;
   wgt->dat.txt.centered = centered;
   // A null string becomes the empty label, which txt_render skips.
   wgt->dat.txt.text = string != nullptr ? string : "";
}

void window_modifyText(unsigned int wid, const char* name, const char* newstring) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return;
   if (wgt->type != WIDGET_TEXT) {
      WARN(_("Not modifying text on non-text widget '%s'."), name);
      return;
   }
   // The new text replaces the old copy. A null string empties the label, so nothing is drawn
   // until it is set again.
   wgt->dat.txt.text = newstring != nullptr ? newstring : "";
}

static void txt_render(Widget* txt, double bx, double by) {
   const std::string& s = txt->dat.txt.text;
   if (s.empty())
      return;
   double x = bx + txt->x, y = by + txt->y;
   const glFont* font = txt->dat.txt.font;
   // Centring needs both the flag and a single line no wider than the widget. Example: height 30
   // with a 16-pixel font puts the line at y + 7. Anything else is wrapped inside w by h from the
   // widget's origin.
   if (txt->dat.txt.centered && gl_printWidthRaw(font, s.c_str()) <= txt->w)
      gl_printMidRaw(font, txt->w, x, y + (txt->h - font->h) / 2., &txt->dat.txt.colour, s.c_str());
   else
      gl_printTextRaw(font, txt->w, txt->h, x, y, 0, &txt->dat.txt.colour, s.c_str());
}

static void txt_cleanup(Widget* txt) {
   // Only the string needs releasing; the font is not owned.
   txt->dat.txt.text.clear();
}
