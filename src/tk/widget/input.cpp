// Text input fields (the least form so far: the text is kept and read back;
// typing, editing keys and drawing are not built yet).
#include "tk/widget/input.hpp"

#include "log.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"

static void inp_cleanup(Widget* inp);

void window_addInput(unsigned int wid, int x, int y, int w, int h, const char* name, int max, int oneline,
                     const glFont* font) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   wgt->type = WIDGET_INPUT;
   wgt->cleanup = inp_cleanup;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
   wgt->dat.inp.char_max = (size_t)(max > 0 ? max : 0) + 1;
   wgt->dat.inp.oneline = oneline;
   wgt->dat.inp.font = font;
}

// The input widget of that name; other kinds warn with the caller's text.
static Widget* inp_get(unsigned int wid, const char* name, const char* func, const char* msg) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr)
      return nullptr;
   if (wgt->type != WIDGET_INPUT) {
      WARN_IN(func, msg, name);
      return nullptr;
   }
   return wgt;
}

const char* window_getInput(unsigned int wid, const char* name) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to get input from non-input widget '%s'."));
   return wgt != nullptr ? wgt->dat.inp.input.c_str() : nullptr;
}

void window_setInput(unsigned int wid, const char* name, const char* msg) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to set input on non-input widget '%s'."));
   if (wgt == nullptr)
      return;
   std::string& s = wgt->dat.inp.input;
   s = msg != nullptr ? msg : "";
   // At most char_max - 1 characters, cut at a character boundary.
   size_t chars = 0;
   int pos = 0;
   while ((size_t)pos < s.size() && chars < wgt->dat.inp.char_max - 1) {
      u8_inc(s.c_str(), &pos);
      chars++;
   }
   if ((size_t)pos < s.size())
      s.resize((size_t)pos);
   if (wgt->dat.inp.fptr != nullptr)
      wgt->dat.inp.fptr(wid, name);
}

static void inp_cleanup(Widget* inp) {
   inp->dat.inp.input.clear();
}
