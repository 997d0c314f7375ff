// Push buttons: pressed by a left click released over them, by Return while
// focused, or by their hotkey (routing in the toolkit).
#include "tk/widget/button.hpp"

#include <cstdio>
#include <cstring>

#include "font.hpp"
#include "toolkit.hpp"

static int btn_key(Widget* btn, SDL_Keycode key, SDL_Keymod mod);
static int btn_mouse(Widget* btn, int button, int x, int y);
static void btn_render(Widget* btn, double bx, double by);
static void btn_cleanup(Widget* btn);

// Turns the first "&" before a printable character that names a key into the
// hotkey: the character drawn white, the "&" dropped. Returns the key, or 0.
static SDL_Keycode btn_hotkey(const char* caption, std::string* display) {
   // Each "&" is tried in turn. A terminating NUL, a space or a non-ASCII byte after it fails the
   // range test, so the scan moves on to the next "&" rather than giving up.
   for (const char* p = strchr(caption, '&'); p != nullptr; p = strchr(p + 1, '&')) {
      unsigned char c = (unsigned char)p[1];
      if (c < 33 || c > 126)
         continue;
      // Upper-case letters are folded because SDL keycodes for letter keys are the lower-case
      // characters, so "&S" and "&s" both give the key 's'.
      char lower = (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
      SDL_Keycode key = (SDL_Keycode)lower;
      // A character that SDL gives no key name for cannot be a hotkey and is passed over.
      const char* keyname = SDL_GetKeyName(key);
      if (keyname == nullptr || keyname[0] == '\0')
         continue;
      char buf[4096];
      // The display keeps the character's own case: "Load &Game" becomes "Load #wG#0ame" with key
      // 'g'. The text is built in buf before *display is replaced, which lets the caller pass the
      // widget's own caption as both source and destination.
      snprintf(buf, sizeof(buf), "%.*s#w%c#0%s", (int)(p - caption), caption, c, p + 2);
      *display = buf;
      return key;
   }
   return 0;
}

void window_addButtonKey(unsigned int wid, int x, int y, int w, int h, const char* name, const char* display,
                         WidgetCallback call, SDL_Keycode key) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;

   wgt->type = WIDGET_BUTTON;
   wgt_setFlag(wgt, WGT_FLAG_CANFOCUS);
   wgt->key_event = btn_key;
   wgt->mouse_click_event = btn_mouse;
   wgt->render = btn_render;
   wgt->cleanup = btn_cleanup;
   wgt->dat.btn.display = display != nullptr ? display : "";
   wgt->dat.btn.fptr = call;
   wgt->dat.btn.disabled = 0;
   // The given key is set first so that a marked caption character, found at the next step, takes
   // precedence over it.
   if (key != 0)
      wgt->dat.btn.key = key;
   SDL_Keycode marked = btn_hotkey(wgt->dat.btn.display.c_str(), &wgt->dat.btn.display);
   if (marked != 0)
      wgt->dat.btn.key = marked;

   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);

   // A button without a callback is greyed and cannot take focus, so Return never reaches it
   // through focus.
   if (call == nullptr) {
      wgt_rmFlag(wgt, WGT_FLAG_CANFOCUS);
      wgt->dat.btn.disabled = 1;
   }
   // -1 means nothing in the window has focus, so the toolkit is asked to move focus on now that
   // this widget exists.
   if (wdw->focused_widget == -1)
      toolkit_nextFocus(wdw);
}

void window_addButton(unsigned int wid, int x, int y, int w, int h, const char* name, const char* display,
                      WidgetCallback call) {
   window_addButtonKey(wid, x, y, w, h, name, display, call, 0);
}

void window_disableButton(unsigned int wid, const char* name) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr || wgt->type != WIDGET_BUTTON)
      return;
   wgt->dat.btn.disabled = 1;
   toolkit_focusSanitize(window_wget(wid));
}

void window_disableButtonSoft(unsigned int wid, const char* name) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr || wgt->type != WIDGET_BUTTON)
      return;
   // softdisable is set before the shared disable path runs, so the button ends up both greyed and
   // still firing on Return.
   wgt->dat.btn.softdisable = 1;
   window_disableButton(wid, name);
}

void window_enableButton(unsigned int wid, const char* name) {
   Widget* wgt = window_getwgt(wid, name);
   if (wgt == nullptr || wgt->type != WIDGET_BUTTON)
      return;
   // Restores the focus flag that window_addButtonKey clears for buttons created without a
   // callback.
   wgt_setFlag(wgt, WGT_FLAG_CANFOCUS);
   wgt->dat.btn.disabled = 0;
}

static int btn_key(Widget* btn, SDL_Keycode key, SDL_Keymod mod) {
   (void)mod;
   // Returning 0 leaves the key to the window.
   if (btn->dat.btn.disabled && !btn->dat.btn.softdisable)
      return 0;
   if (key != SDLK_RETURN && key != SDLK_KP_ENTER)
      return 0;
   // Return is consumed even when there is no callback to run.
   if (btn->dat.btn.fptr != nullptr)
      btn->dat.btn.fptr(btn->wdw, btn->name.c_str());
   return 1;
}

// The press itself is only consumed; the release fires (toolkit routing).
static int btn_mouse(Widget* btn, int button, int x, int y) {
   (void)btn;
   (void)button;
   (void)x;
   (void)y;
   return 1;
}

static void btn_render(Widget* btn, double bx, double by) {
   int x = (int)(bx + btn->x), y = (int)(by + btn->y);
   const glColour* bg;
   // The disabled look wins over the hover and press states.
   if (btn->dat.btn.disabled)
      bg = toolkit_col;
   else if (btn->status == WIDGET_STATUS_MOUSEOVER)
      bg = &cGrey30;
   else if (btn->status == WIDGET_STATUS_MOUSEDOWN)
      bg = &cGrey35;
   else
      bg = &cGrey25;
   toolkit_drawRect(x, y, btn->w, btn->h, bg, nullptr);
   toolkit_drawOutlineThick(x, y, btn->w, btn->h, 1, 2, &cGrey15, nullptr);
   // The caption is centred vertically: a 30-pixel button with a 12-pixel font draws it at y + 9.
   gl_printMidRaw(&gl_smallFont, btn->w, x, y + (btn->h - gl_smallFont.h) / 2.,
                  btn->dat.btn.disabled ? &cGrey50 : &cFontGrey, btn->dat.btn.display.c_str());
}

static void btn_cleanup(Widget* btn) {
   btn->dat.btn.display.clear();
}
