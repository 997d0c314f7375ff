// Flight GUI. Stand-in: see gui.hpp.
#include "gui.hpp"

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "array.hpp"
#include "colour.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "player.hpp"
#include "velk.hpp"
#include "opengl_tex.hpp"

double gui_xoff = 0.;
double gui_yoff = 0.;
glTexture* gui_ico_hail = nullptr;

int gui_init(void) {
   // The hail icon that hailing pilots show beside them (5 x 2 frames).
   if (gui_ico_hail == nullptr)
      gui_ico_hail = gl_newSprite("gfx/gui/hail.webp", 5, 2, 0);
   return 0;
}
void gui_cleanup(void) {
   omsg_position(gl_screen.w / 2., gl_screen.h * 2. / 3., gl_screen.w * 2. / 3.);
}
void gui_free(void) {
   gui_cleanup();
   gl_freeTexture(gui_ico_hail);
   gui_ico_hail = nullptr;
   gui_clearMessages();
   omsg_cleanup();
   // The GUIs the player may choose live until the program ends.
   if (gui_list != nullptr) {
      for (int i = 0; i < array_size(gui_list); i++)
         free(gui_list[i]);
      array_free(gui_list);
      gui_list = nullptr;
   }
}
void gui_reload(void) {}
// Stand-in of the flight GUI's frame: the message log and the overlay messages.
void gui_render(double dt) {
   // The log's timers run on real time, frozen while paused (dt is 0 then).
   gui_renderMessages((dt_mod > 0.) ? dt / dt_mod : dt);
   omsg_render(dt);
}
void gui_renderReticles(double dt) {
   (void)dt;
}

int gui_env = -2;
int gui_getMessage = 1;

void gui_setTarget(void) {}
void gui_setSystem(void) {}
void gui_updateFaction(void) {}
void gui_setGeneric(const Pilot* p) {
   (void)p;
}

/*
 * The message log.
 */
Mesg mesg_stack[MESG_MAX];
int mesg_pointer = 0;
int mesg_viewpoint = -1;
int gui_mesg_x = 20, gui_mesg_y = 30, gui_mesg_w = 0, gui_mesg_lines = 5;

void gui_messageInit(int width, int x, int y) {
   gui_mesg_w = width;
   gui_mesg_x = x;
   gui_mesg_y = y;
}

// The log's width: set by the GUI script, else the screen width less 400.
static int gui_mesgWidth(void) {
   return (gui_mesg_w > 0) ? gui_mesg_w : gl_screen.w - 400;
}

void gui_clearMessages(void) {
   for (Mesg& m : mesg_stack) {
      free(m.text);
      m = Mesg{};
   }
}

static void gui_mesgPush(char* text, const glColour* colour) {
   mesg_pointer = (mesg_pointer + 1) % MESG_MAX;
   if (mesg_viewpoint != -1) // a scrolled-back view keeps its distance from the newest line
      mesg_viewpoint = (mesg_viewpoint + 1) % MESG_MAX;
   Mesg& m = mesg_stack[mesg_pointer];
   free(m.text);
   m.text = text;
   m.colour = colour;
   m.timer = 45.;
}

// Appends a text, wrapped to the log's width; continuation lines start with a
// tab and carry the last colour escape before them.
static void gui_mesgAdd(const char* str) {
   int w = gui_mesgWidth();
   if (gl_fontGetStash(nullptr) == nullptr) { // no font (no display): one line as it is
      gui_mesgPush(strdup(str), nullptr);
      return;
   }
   glPrintLineIterator iter;
   gl_printLineIteratorInit(&iter, nullptr, str, (str[0] == '\t') ? w - 45 : w - 15);
   const glColour* col = nullptr;
   int scanned = 0; // bytes searched for colour escapes so far
   while (gl_printLineIteratorNext(&iter)) {
      int n = iter.line_end - iter.line_start;
      if (iter.line_start == 0) {
         gui_mesgPush(strndup(str, n), nullptr);
      } else {
         for (; scanned + 1 < iter.line_start; scanned++)
            if (str[scanned] == '#') {
               const glColour* c = gl_fontGetColour((unsigned char)str[scanned + 1]);
               if (c != nullptr)
                  col = c;
            }
         char* line = (char*)malloc(n + 2);
         line[0] = '\t';
         memcpy(line + 1, str + iter.line_start, n);
         line[n + 1] = '\0';
         gui_mesgPush(line, col);
      }
      iter.width = w - 45;
   }
}

void player_messageRaw(const char* str) {
   if (!gui_getMessage) // the pre-simulation of a system entry sends nothing to the log
      return;
   gui_mesgAdd(str);
}

void player_message(const char* fmt, ...) {
   if (!gui_getMessage)
      return;
   va_list ap;
   va_start(ap, fmt);
   char* buf = nullptr;
   int n = vasprintf(&buf, fmt, ap);
   va_end(ap);
   if (n < 0)
      return;
   gui_mesgAdd(buf);
   free(buf);
}

// Lines the view is back from the newest one.
static int gui_mesgOffset(void) {
   int o = mesg_pointer - mesg_viewpoint;
   return (o < 0) ? o + MESG_MAX : o;
}

void gui_messageScrollUp(void) {
   if (mesg_viewpoint == -1) { // the first press only pins the view
      mesg_viewpoint = mesg_pointer;
      return;
   }
   int o = gui_mesgOffset();
   int d = std::min(5, MESG_MAX - 2 * gui_mesg_lines - o);
   mesg_viewpoint = ((mesg_viewpoint - d) % MESG_MAX + MESG_MAX) % MESG_MAX;
}

void gui_messageScrollDown(void) {
   if (mesg_viewpoint == -1)
      return;
   if (mesg_viewpoint == mesg_pointer) {
      mesg_viewpoint = -1;
      return;
   }
   mesg_viewpoint = (mesg_viewpoint + std::min(gui_mesgOffset(), 5)) % MESG_MAX;
}

void gui_renderMessages(double r) {
   int w = gui_mesgWidth();
   double x = gui_mesg_x, y = gui_mesg_y, h = 0.;
   int base = (mesg_viewpoint != -1) ? mesg_viewpoint : mesg_pointer;
   int has_font = gl_fontGetStash(nullptr) != nullptr;
   static const glColour back = {0., 0., 0., 0.6};
   for (int i = 0; i < gui_mesg_lines; i++) {
      Mesg& m = mesg_stack[((base - i) % MESG_MAX + MESG_MAX) % MESG_MAX];
      if (mesg_viewpoint == -1) {
         if (m.timer < 0.)
            continue;
         m.timer -= r;
      }
      if (m.text == nullptr)
         continue;
      if (!has_font)
         continue; // timers still run without a display
      double dy;
      if (m.text[0] == '\0')
         dy = 6.;
      else {
         int n = 0;
         glPrintLineIterator it;
         gl_printLineIteratorInit(&it, nullptr, m.text, w);
         while (gl_printLineIteratorNext(&it))
            n++;
         n = std::max(n, 1);
         dy = (n - 1) * std::floor(1.5 * gl_defFont.h) + gl_defFont.h + 7;
      }
      gl_renderRect(x - 4, y - 1, w - 13, dy, &back);
      if (m.text[0] == '\t') {
         if (m.colour != nullptr) {
            font_lastCol = m.colour;
            font_restoreLast = 1;
         }
         gl_printMaxRaw(nullptr, w - 45, x + 30, y + 3, &cFontWhite, m.text + 1);
      } else
         gl_printMaxRaw(nullptr, w - 15, x, y + 3, &cFontWhite, m.text);
      y += dy;
      h += dy;
   }
   if (mesg_viewpoint != -1 && has_font) {
      static const glColour track = {1., 1., 1., 0.2}, thumb = {1., 1., 1., 0.5};
      double hs = h * gui_mesg_lines / MESG_MAX;
      gl_renderRect(x + w - 10, gui_mesg_y, 10, h, &track);
      gl_renderRect(x + w - 10, gui_mesg_y + hs / 2 + (h - hs) * gui_mesgOffset() / (MESG_MAX - gui_mesg_lines), 10,
                    hs, &thumb);
   }
}

std::string gui_loaded;
void gui_load(const char* name) {
   gui_loaded = (name != nullptr) ? name : "";
}
void gui_endCooldown(void) {}

/*
 * Overlay messages.
 */
struct OMsg {
   unsigned int id = 0;
   std::vector<std::string> lines;
   double duration = 0.;
   int font = 0;
   glColour col{};
};
struct OMsgFont {
   int size = 0;
   glFont font{};
};
static std::vector<OMsg> omsg_array;
static std::vector<OMsgFont> omsg_font_array;
static unsigned int omsg_idgen = 0;
static double omsg_center_x = 0., omsg_center_y = 0., omsg_center_w = 0.;
std::vector<double> omsg_lastLineY;

void omsg_position(double center_x, double center_y, double width) {
   omsg_center_x = center_x;
   omsg_center_y = center_y;
   omsg_center_w = width;
}

static void omsg_setMsg(OMsg& m, const char* text) {
   m.lines.clear();
   const glFont* f = &omsg_font_array[m.font].font;
   if (gl_fontGetStash(f) == nullptr) { // no font (no display): one line
      m.lines.emplace_back(text);
      return;
   }
   glPrintLineIterator it;
   gl_printLineIteratorInit(&it, f, text, (int)omsg_center_w);
   while (gl_printLineIteratorNext(&it))
      m.lines.emplace_back(text + it.line_start, it.line_end - it.line_start);
}

unsigned int omsg_add(const char* msg, double duration, int fontsize, const glColour* col) {
   if (duration < 1e-10)
      duration = HUGE_VAL; // until removed
   int font = -1;
   for (size_t i = 0; i < omsg_font_array.size(); i++)
      if (omsg_font_array[i].size == fontsize)
         font = (int)i;
   if (font < 0) {
      OMsgFont f;
      f.size = fontsize;
      f.font.id = -1;
      f.font.h = fontsize;
      if (gl_fontGetStash(nullptr) != nullptr)
         gl_fontInit(&f.font, _(FONT_MONOSPACE_PATH), fontsize, FONT_PATH_PREFIX, 0);
      omsg_font_array.push_back(f);
      font = (int)omsg_font_array.size() - 1;
   }
   OMsg m;
   m.id = ++omsg_idgen;
   m.font = font;
   m.col = *col;
   m.duration = duration;
   omsg_array.push_back(m);
   omsg_setMsg(omsg_array.back(), msg);
   return m.id;
}

int omsg_change(unsigned int id, const char* msg, double duration) {
   for (OMsg& m : omsg_array)
      if (m.id == id) {
         omsg_setMsg(m, msg);
         m.duration = (duration < 1e-10) ? HUGE_VAL : duration;
         return 1;
      }
   return 0;
}

void omsg_rm(unsigned int id) {
   for (size_t i = 0; i < omsg_array.size(); i++)
      if (omsg_array[i].id == id) {
         omsg_array.erase(omsg_array.begin() + i);
         return;
      }
}

int omsg_count(void) {
   return (int)omsg_array.size();
}

void omsg_render(double dt) {
   omsg_lastLineY.clear();
   double x = omsg_center_x - omsg_center_w / 2.;
   double y = omsg_center_y;
   for (size_t i = 0; i < omsg_array.size();) {
      OMsg& m = omsg_array[i];
      const glFont* f = &omsg_font_array[m.font].font;
      glColour c = m.col;
      if (m.duration < 1.)
         c.a = m.duration; // fades over the last second
      gl_printRestoreClear();
      for (const std::string& l : m.lines) {
         y -= 1.5 * f->h;
         omsg_lastLineY.push_back(y);
         if (gl_fontGetStash(f) == nullptr)
            continue;
         if (font_lastCol != nullptr)
            gl_printRestoreLast();
         gl_printMidRaw(f, (int)omsg_center_w, x, y, &c, l.c_str());
      }
      m.duration -= dt;
      if (m.duration < 0.)
         omsg_array.erase(omsg_array.begin() + i);
      else
         i++;
   }
}

void omsg_cleanup(void) {
   for (OMsgFont& f : omsg_font_array)
      if (gl_fontGetStash(&f.font) != nullptr)
         gl_freeFont(&f.font);
   omsg_font_array.clear();
   omsg_array.clear();
}

// Stand-in until the radar is built.
void gui_setRadarRel(int mod) {
   (void)mod;
}

// Stand-in until the flight GUI is built.
void gui_setNav(void) {}
void gui_forceBlink(void) {}
