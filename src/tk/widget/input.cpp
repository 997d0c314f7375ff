// Text input fields. Typed text arrives as SDL text events while the field has
// focus (text input runs only then); editing keys arrive through the key slot.
// The limit counts characters, the cursor and the view are byte offsets that
// always sit on character boundaries.
#include "tk/widget/input.hpp"

#include <cstring>
#include <vector>

#include "font.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"

// Word separators of the Ctrl moves and deletes.
static const char inp_separators[] = ";:.-_ \n";

static int inp_key(Widget* inp, SDL_Keycode key, SDL_Keymod mod);
static int inp_text(Widget* inp, const char* text);
static void inp_render(Widget* inp, double bx, double by);
static void inp_focusGain(Widget* inp);
static void inp_focusLose(Widget* inp);
static void inp_cleanup(Widget* inp);

// A negative max becomes 0, so the field then accepts no characters. A null font falls back to the
// default font. Focus is left where it is.
void window_addInput(unsigned int wid, int x, int y, int w, int h, const char* name, int max, int oneline,
                     const glFont* font) {
   Window* wdw = window_wget(wid);
   Widget* wgt = window_newWidget(wdw, name);
   if (wgt == nullptr)
      return;
   if (max < 0)
      max = 0;
   wgt->type = WIDGET_INPUT;
   wgt->flags |= WGT_FLAG_CANFOCUS;
   wgt->key_event = inp_key;
   wgt->text_event = inp_text;
   wgt->render = inp_render;
   wgt->focus_gain = inp_focusGain;
   wgt->focus_lose = inp_focusLose;
   wgt->cleanup = inp_cleanup;
   wgt->w = w;
   wgt->h = h;
   toolkit_setPos(wdw, wgt, x, y);
   WidgetInputData* d = &wgt->dat.inp;
   // Both limits carry one extra unit. With max 10, char_max is 11 and byte_max 41, and the checks
   // compare against char_max - 1 and byte_max - 1. That allows at most 10 characters in at most
   // 40 bytes, four being the longest UTF-8 character.
   d->char_max = (size_t)max + 1;
   d->byte_max = 4 * (size_t)max + 1;
   d->oneline = oneline;
   d->font = font != nullptr ? font : &gl_defFont;
   d->input.clear();
   d->view = d->pos = 0;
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

/*
 * UTF-8 helpers.
 */

// Decodes the character at s[*i] and moves past it; -1 (one byte skipped) for a
// malformed sequence.
static long inp_decode(const char* s, size_t len, size_t* i) {
   unsigned char c = (unsigned char)s[*i];
   int n;
   long cp;
   if (c < 0x80) {
      (*i)++;
      return c;
   } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
   } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
   } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
   } else {
      (*i)++;
      return -1;
   }
   // The n continuation bytes must lie before len. A lead byte too close to the end is treated as
   // malformed and only it is skipped, so decoding resumes at the next byte.
   if (*i + n >= len) {
      (*i)++;
      return -1;
   }
   for (int k = 1; k <= n; k++) {
      unsigned char cc = (unsigned char)s[*i + k];
      // A byte not of the form 10xxxxxx ends the sequence early and only the lead byte is
      // consumed. Example: é is C3 A9, so cp starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
      if ((cc & 0xC0) != 0x80) {
         (*i)++;
         return -1;
      }
      cp = (cp << 6) | (cc & 0x3F);
   }
   *i += n + 1;
   return cp;
}

// Counts characters by counting every byte that is not a continuation byte (10xxxxxx), so even
// malformed text gets a count without decoding.
static size_t inp_chars(const std::string& s) {
   size_t n = 0;
   for (unsigned char c : s)
      if ((c & 0xC0) != 0x80)
         n++;
   return n;
}

// The offset just after the character at pos, worked out by u8_inc on an int copy and never past
// the end of the string.
static size_t inp_next(const std::string& s, size_t pos) {
   int i = (int)pos;
   u8_inc(s.c_str(), &i);
   return (size_t)i > s.size() ? s.size() : (size_t)i;
}

static size_t inp_prev(const std::string& s, size_t pos) {
   int i = (int)pos;
   u8_dec(s.c_str(), &i);
   return (size_t)i;
}

static int inp_isSep(char c) {
   // strchr also matches the terminating null, so '\0' is excluded here. Otherwise the end of the
   // text would count as a separator.
   return c != '\0' && strchr(inp_separators, c) != nullptr;
}

// Pixel width of the bytes [from, to) in the field's font, or 0 for an empty or reversed range.
// The substring is copied so printing stops at to.
static int inp_width(const Widget* inp, const std::string& s, size_t from, size_t to) {
   if (to <= from)
      return 0;
   std::string part = s.substr(from, to - from);
   return gl_printWidthRaw(inp->dat.inp.font, part.c_str());
}

// Keeps the cursor visible in a one-line field and shows as much as fits.
static void inp_clampView(Widget* inp) {
   WidgetInputData* d = &inp->dat.inp;
   if (!d->oneline)
      return;
   const std::string& s = d->input;
   // Usable width: text whose width reaches room counts as not fitting.
   int room = inp->w - 9;
   if (d->pos < d->view)
      d->view = d->pos;
   // Drops characters from the left until the text from view to the cursor is narrower than room,
   // so the cursor stays on screen after moving right or typing.
   while (d->view < d->pos && inp_width(inp, s, d->view, d->pos) >= room)
      d->view = inp_next(s, d->view);
   // Then pulls view back while everything from the previous character to the end still fits, so
   // deleting near the end reveals text on the left. Example: room 91, five characters 20 wide
   // each before the end: 100 ≥ 91, so view stays.
   while (d->view > 0 && inp_width(inp, s, inp_prev(s, d->view), s.size()) < room)
      d->view = inp_prev(s, d->view);
}

// Passes the window id and widget name to the change callback; nothing happens without one.
static void inp_changed(Widget* inp) {
   if (inp->dat.inp.fptr != nullptr)
      inp->dat.inp.fptr(inp->wdw, inp->name.c_str());
}

/*
 * Typing and editing.
 */

static int inp_text(Widget* inp, const char* text) {
   // Each character of the event is checked on its own. Malformed bytes, '#', filtered characters
   // and anything past the character or byte limit are dropped; the rest go in at the cursor. The
   // callback runs once per non-empty event, even when everything was dropped.
   WidgetInputData* d = &inp->dat.inp;
   if (text == nullptr || text[0] == '\0')
      return 0;
   size_t len = strlen(text);
   size_t flen = d->filter.size();
   for (size_t i = 0; i < len;) {
      long cp = inp_decode(text, len, &i);
      if (cp < 0 || cp == '#')
         continue;
      int refused = 0;
      // The filter is decoded the same way, so a multi-byte character in it refuses exactly that
      // code point.
      for (size_t k = 0; k < flen && !refused;)
         refused = inp_decode(d->filter.c_str(), flen, &k) == cp;
      if (refused)
         continue;
      if (inp_chars(d->input) >= d->char_max - 1)
         continue;
      char buf[4];
      // Re-encoding gives the byte count n, which is checked against the byte limit before
      // inserting.
      int n = u8_toutf8(buf, sizeof(buf), (uint32_t)cp);
      if (n <= 0 || d->input.size() + (size_t)n > d->byte_max - 1)
         continue;
      d->input.insert(d->pos, buf, (size_t)n);
      d->pos += (size_t)n;
      // The view is recomputed after each character, so a long paste still ends with the cursor
      // visible.
      inp_clampView(inp);
   }
   inp_changed(inp);
   return 1;
}

// Start of the word before the cursor: back over separators, then over the rest.
static size_t inp_wordBack(const std::string& s, size_t pos) {
   while (pos > 0 && inp_isSep(s[inp_prev(s, pos)]))
      pos = inp_prev(s, pos);
   while (pos > 0 && !inp_isSep(s[inp_prev(s, pos)]))
      pos = inp_prev(s, pos);
   return pos;
}

// Start of the next word: over the rest of this word, then over separators.
static size_t inp_wordForward(const std::string& s, size_t pos) {
   while (pos < s.size() && !inp_isSep(s[pos]))
      pos = inp_next(s, pos);
   while (pos < s.size() && inp_isSep(s[pos]))
      pos = inp_next(s, pos);
   return pos;
}

// The wrapped lines of a multi-line field as drawn: [start, end) byte ranges.
struct InpLine {
   size_t start, end;
};
static std::vector<InpLine> inp_lines(const Widget* inp) {
   std::vector<InpLine> lines;
   glPrintLineIterator iter;
   // Wraps at w - 10, the width the renderer gives gl_printTextRaw, so these ranges match the
   // drawn lines.
   gl_printLineIteratorInit(&iter, inp->dat.inp.font, inp->dat.inp.input.c_str(), inp->w - 10);
   while (gl_printLineIteratorNext(&iter))
      lines.push_back({(size_t)iter.line_start, (size_t)iter.line_end});
   // Empty text still yields one empty line, so lines[0] can always be indexed.
   if (lines.empty())
      lines.push_back({0, 0});
   return lines;
}

// The line holding the cursor: the last one starting at or before it.
static size_t inp_cursorLine(const std::vector<InpLine>& lines, size_t pos) {
   size_t n = 0;
   for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].start <= pos)
         n = i;
   return n;
}

// Up and Down in a multi-line field: the same printed offset on the next line.
static void inp_moveLine(Widget* inp, int dir) {
   WidgetInputData* d = &inp->dat.inp;
   const std::string& s = d->input;
   std::vector<InpLine> lines = inp_lines(inp);
   size_t cur = inp_cursorLine(lines, d->pos);
   // Up on the first line goes to the start of the text, and Down on the last line goes to the
   // end.
   if (dir < 0 && cur == 0) {
      d->pos = 0;
      return;
   }
   if (dir > 0 && cur + 1 >= lines.size()) {
      d->pos = s.size();
      return;
   }
   // target is the cursor's pixel offset within its line, and characters on the adjacent line are
   // taken while their width stays within it. Example: cursor 30 pixels in, characters 12 wide:
   // after 24, the next step would give 36 > 30, so the cursor lands two characters in.
   int target = inp_width(inp, s, lines[cur].start, d->pos);
   const InpLine& l = lines[cur + dir];
   size_t p = l.start;
   while (p < l.end) {
      size_t q = inp_next(s, p);
      // q > l.end stops at the line's end rather than stepping into the following line.
      if (q > l.end || inp_width(inp, s, l.start, q) > target)
         break;
      p = q;
   }
   d->pos = p;
}

static int inp_key(Widget* inp, SDL_Keycode key, SDL_Keymod mod) {
   WidgetInputData* d = &inp->dat.inp;
   std::string& s = d->input;
   // Ctrl turns single-character moves and deletes into word moves and deletes.
   int ctrl = (mod & (KMOD_LCTRL | KMOD_RCTRL)) != 0;
   switch (key) {
      case SDLK_BACKSPACE: {
         if (d->pos == 0)
            return 1;
         // Erases from the word start or previous character boundary up to the cursor, then puts
         // the cursor there.
         size_t from = ctrl ? inp_wordBack(s, d->pos) : inp_prev(s, d->pos);
         s.erase(from, d->pos - from);
         d->pos = from;
         inp_clampView(inp);
         inp_changed(inp);
         return 1;
      }
      case SDLK_DELETE: {
         if (d->pos >= s.size())
            return 1;
         // The cursor stays put while the text after it shrinks.
         size_t to = ctrl ? inp_wordForward(s, d->pos) : inp_next(s, d->pos);
         s.erase(d->pos, to - d->pos);
         inp_clampView(inp);
         inp_changed(inp);
         return 1;
      }
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
         // A one-line field leaves Return to the window's accept callback.
         if (d->oneline)
            return 0;
         // With a limit of 10 (char_max 11), a newline is accepted only while the text holds at
         // most 8 characters.
         if (inp_chars(s) + 2 < d->char_max && s.size() + 1 <= d->byte_max - 1) {
            s.insert(d->pos, 1, '\n');
            d->pos++;
            inp_changed(inp);
         }
         return 1;
      case SDLK_TAB:
      case SDLK_ESCAPE:
      case SDLK_PAGEUP:
      case SDLK_PAGEDOWN:
         // Returning 0 passes these keys on to the window.
         return 0;
      case SDLK_HOME:
         d->pos = 0;
         inp_clampView(inp);
         return 1;
      case SDLK_END:
         d->pos = s.size();
         inp_clampView(inp);
         return 1;
      case SDLK_RIGHT:
         if (d->pos < s.size())
            d->pos = ctrl ? inp_wordForward(s, d->pos) : inp_next(s, d->pos);
         inp_clampView(inp);
         return 1;
      case SDLK_LEFT:
         if (d->pos > 0)
            d->pos = ctrl ? inp_wordBack(s, d->pos) : inp_prev(s, d->pos);
         inp_clampView(inp);
         return 1;
      case SDLK_UP:
      case SDLK_DOWN:
         if (d->oneline)
            return 0;
         // Up is -1 and Down +1: the step inp_moveLine applies to the line index.
         inp_moveLine(inp, key == SDLK_UP ? -1 : 1);
         return 1;
      default:
         // Typed keys stay in the field: they never press hotkeys meanwhile.
         return 1;
   }
}

/*
 * Setters.
 */

const char* window_getInput(unsigned int wid, const char* name) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to get input from non-input widget '%s'."));
   // Points into the widget's string, which stays valid only until the text next changes.
   return wgt != nullptr ? wgt->dat.inp.input.c_str() : nullptr;
}

void window_setInput(unsigned int wid, const char* name, const char* msg) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to set input on non-input widget '%s'."));
   if (wgt == nullptr)
      return;
   WidgetInputData* d = &wgt->dat.inp;
   if (msg != nullptr) {
      // Whole characters only, within both the character limit and the buffer,
      // so the cursor never lands inside a character.
      size_t len = strlen(msg), end = 0, chars = 0;
      // Example: max 3 (char_max 4) and msg "abcd" stops after "abc". The cursor then goes to the
      // end of the copied text.
      while (end < len && chars < d->char_max - 1) {
         size_t next = end;
         // A malformed or cut-short character ends the copy.
         if (inp_decode(msg, len, &next) < 0 || next > d->byte_max - 1)
            break;
         end = next;
         chars++;
      }
      d->input.assign(msg, end);
      d->pos = end;
      // view is pulled inside the possibly shorter new text before inp_clampView measures from it.
      if (d->view > d->input.size())
         d->view = d->input.size();
      inp_clampView(wgt);
   } else {
      d->input.clear();
      d->view = d->pos = 0;
   }
   // The callback runs on every call, including when the text is emptied.
   inp_changed(wgt);
}

void window_setInputFilter(unsigned int wid, const char* name, const char* filter) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to set input filter on non-input widget '%s'."));
   if (wgt != nullptr)
      wgt->dat.inp.filter = filter != nullptr ? filter : "";
}

void window_setInputCallback(unsigned int wid, const char* name, WidgetCallback fptr) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to set callback on non-input widget '%s'."));
   if (wgt != nullptr)
      wgt->dat.inp.fptr = fptr;
}

void inp_setEmptyText(unsigned int wid, const char* name, const char* str) {
   Widget* wgt = inp_get(wid, name, __func__, _("Trying to set empty text on non-input widget '%s'."));
   if (wgt != nullptr)
      wgt->dat.inp.empty_text = str != nullptr ? str : "";
}

/*
 * Focus: SDL text input runs only while a field has focus.
 */

static void inp_focusGain(Widget* inp) {
   SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
   SDL_EventState(SDL_TEXTEDITING, SDL_ENABLE);
   Window* wdw = window_wget(inp->wdw);
   if (wdw != nullptr) {
      // The field's box in window pixels, top-left origin, for input-method windows.
      double x = wdw->x + inp->x + 5, y = wdw->y + inp->y;
      SDL_Rect r;
      // Toolkit coordinates are scaled back to window pixels. y is flipped against real_h because
      // the toolkit measures y upward from the bottom while SDL measures from the top.
      r.x = (int)((x + gl_screen.x) / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
      r.y = (int)((gl_screen.real_h - (y + inp->h + gl_screen.y) / gl_screen.mouse_scale_y) *
                  gl_screen.window_scale_y);
      r.w = (int)(inp->w / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
      r.h = (int)(inp->h / gl_screen.mouse_scale_y * gl_screen.window_scale_y);
      SDL_SetTextInputRect(&r);
   }
   SDL_StartTextInput();
}

static void inp_focusLose(Widget* inp) {
   (void)inp;
   SDL_StopTextInput();
   SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
   SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
}

/*
 * Drawing.
 */

static void inp_render(Widget* inp, double bx, double by) {
   const WidgetInputData* d = &inp->dat.inp;
   double x = bx + inp->x, y = by + inp->y;
   const glFont* font = d->font;
   int fh = font->h;
   const std::string& s = d->input;

   /* 1. */
   toolkit_drawRect((int)x - 4, (int)y - 4, inp->w + 8, inp->h + 8, &cBlack, nullptr);

   /* 2: text or placeholder. */
   int placeholder = s.empty() && !d->empty_text.empty();
   // A one-line field prints from view, a multi-line one from the start. The placeholder shows
   // only while the text is empty and a placeholder is set.
   const char* text = placeholder ? d->empty_text.c_str() : s.c_str() + (d->oneline ? d->view : 0);
   if (d->oneline)
      gl_printMaxRaw(font, inp->w - 10, x + 5, y + (inp->h - fh) / 2., placeholder ? &cFontGrey : &cFontWhite,
                     text);
   else
      gl_printTextRaw(font, inp->w - 10, inp->h, x + 5, y - fh / 2., 0, &cFontWhite, text);

   /* 3: the cursor. */
   if (wgt_isFlag(inp, WGT_FLAG_FOCUSED)) {
      if (d->oneline) {
         // The x offset is the width from view to pos, matching the slice printed from view.
         int cx = (int)(x + 5 + inp_width(inp, s, d->view, d->pos));
         toolkit_drawRect(cx, (int)(y + (inp->h - fh - 4) / 2.), 1, fh + 4, &cFontWhite, nullptr);
      } else {
         std::vector<InpLine> lines = inp_lines(inp);
         size_t n = inp_cursorLine(lines, d->pos);
         int cx = (int)(x + 5 + inp_width(inp, s, lines[n].start, d->pos));
         int cy = (int)(y + inp->h - 3 - (double)(n + 1) * 1.5 * fh);
         toolkit_drawRect(cx, cy, 1, fh + 4, &cFontWhite, nullptr);
      }
   }

   /* 4. */
   toolkit_drawOutline((int)x - 2, (int)y - 2, inp->w + 4, inp->h + 4, 1, toolkit_col, nullptr);
}

static void inp_cleanup(Widget* inp) {
   // Only the strings are emptied; the callback and font pointers stay as they are.
   inp->dat.inp.input.clear();
   inp->dat.inp.filter.clear();
   inp->dat.inp.empty_text.clear();
}
