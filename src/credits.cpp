// The credits scroller: "AUTHORS" cut into commands (text lines and picture
// fades), a ring of screen lines that enter at the bottom and scroll up, and
// up to two pictures beside the text, faded per scrolled pixel so that a faster
// scroll fades faster too. Runs its own frame loop without the toolkit or world.
#include "credits.hpp"

#include <cmath>
#include <cstring>
#include <memory>

#include "conf.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "music.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "toolkit.hpp"
#include "vdata.hpp"
#include "velk.hpp"

#define INTRO_WRAP 720      // text width in pixels
#define INTRO_IMG_MAXW 300. // picture width at most
// At the default speed of 16 pixels per second, a fade from 0 to 1 takes 10 scrolled pixels, about
// 0.6 s; pressing Down raises the speed and so shortens it.
#define INTRO_FADE 0.1      // alpha per scrolled pixel
// N_ only marks the list for translation; it is translated where gl_fontInit is called, as
// _(INTRO_FONTS).
#define INTRO_FONTS N_("Cabin-SemiBold.otf,NanumBarunGothicBold.ttf,SourceCodePro-Semibold.ttf")

void (*intro_frameHook)(const IntroScroll* s) = nullptr;
int (*intro_drawFilter)(const IntroScroll* s) = nullptr;

/*
 * Commands.
 */

void intro_parse(IntroScroll* s, const char* buf, size_t len) {
   s->cmds.clear();
   s->has_side_gfx = 0;
   size_t p = 0;
   while (p < len) {
      size_t e = p;
      while (e < len && buf[e] != '\n')
         e++;
      size_t end = e;
      if (end > p && buf[end - 1] == '\r')
         end--;
      std::string line(buf + p, end - p);
      p = e + 1;

      IntroCmd cmd;
      // For "[fadein a.png]" (size 14), the path is substr(8, 14 - 9), that is "a.png".
      if (line.compare(0, 8, "[fadein ") == 0) {
         cmd.kind = INTRO_FADEIN;
         // The path is what stands between the blank and the closing "]";
         // a line with nothing there keeps an empty path (warned when run).
         cmd.text = line.size() > 9 ? line.substr(8, line.size() - 9) : std::string();
         s->has_side_gfx = 1;
      } else if (line.compare(0, 9, "[fadeout]") == 0)
         cmd.kind = INTRO_FADEOUT;
      else {
         cmd.kind = INTRO_TEXT;
         // Empty lines stay empty instead of going through translation.
         cmd.text = line.empty() ? line : std::string(_(line.c_str()));
      }
      s->cmds.push_back(std::move(cmd));
   }
}

/*
 * Pictures.
 */

static void intro_imageClear(IntroImage* img) {
   gl_freeTexture(img->tex);
   *img = IntroImage{};
}

static void intro_fadeIn(IntroScroll* s, const std::string& path) {
   if (path.empty()) {
      WARN_IN("intro_fade_image_in", _("Credits picture line without a path, skipped."));
      return;
   }
   glTexture* tex = gl_newImage(path.c_str(), 0);
   if (tex == nullptr || tex->w <= 0.) {
      WARN_IN("intro_fade_image_in", _("Credits picture '%s' could not be loaded, skipped."), path.c_str());
      gl_freeTexture(tex);
      return;
   }
   IntroImage img;
   img.tex = tex;
   // A 600x400 texture becomes 300x200; on a 1280x720 screen it sits at x = 640 - 520 = 120 and y
   // = (720 - 200) / 2 = 260.
   img.w = std::min(tex->w, INTRO_IMG_MAXW);
   img.h = tex->h * img.w / tex->w;
   img.x = std::floor(s->screen_w / 2.) - 520.;
   img.y = (s->screen_h - img.h) / 2.;
   img.c.a = 0.f;
   img.fade_rate = INTRO_FADE;

   // With no picture shown, the new one takes slot 0 and fades in at the positive rate set above.
   if (s->img[0].tex == nullptr) {
      s->img[0] = img;
      return;
   }
   if (s->img[1].tex != nullptr) {
      WARN_IN("intro_fade_image_in", _("Intro scrolling too fast!"));
      intro_imageClear(&s->img[1]);
   }
   s->img[1] = img;
   // When slot 0 is already fading out, the newcomer stays at alpha 0 until intro_fadeStep moves
   // it into slot 0.
   if (s->img[0].fade_rate < 0.)
      s->img[1].fade_rate = 0.; // waits until the first is gone
   else {
      s->img[0].fade_rate = -INTRO_FADE;
      // Alpha is set just under 1 because intro_fadeStep only steps slot 0 while its alpha is
      // below 1.
      s->img[0].c.a = 0.99f;
   }
}

static void intro_fadeOut(IntroScroll* s) {
   if (s->img[0].tex == nullptr) {
      WARN_IN("intro_display", _("Tried to fade out without an image."));
      return;
   }
   s->img[0].fade_rate = -INTRO_FADE;
   s->img[0].c.a = 0.99f;
}

static void intro_fadeStep(IntroScroll* s, double delta) {
   IntroImage* a = &s->img[0];
   IntroImage* b = &s->img[1];
   // A picture at full alpha is left alone here, so it stays shown until a fade-out sets its alpha
   // back to 0.99.
   if (a->tex != nullptr && a->c.a < 1.f)
      a->c.a += (float)(a->fade_rate * delta);
   if (b->tex != nullptr && b->fade_rate > 0.)
      b->c.a += (float)(b->fade_rate * delta);
   if (a->c.a > 1.f) {
      a->c.a = 1.f;
      a->fade_rate = 0.;
   }
   // Once slot 0 has faded below 0, the waiting picture moves up and starts fading in from the
   // alpha it had.
   if (a->c.a < 0.f) {
      gl_freeTexture(a->tex);
      if (b->tex != nullptr) {
         *a = *b;
         a->fade_rate = INTRO_FADE;
         *b = IntroImage{};
      } else
         *a = IntroImage{};
   }
}

void intro_release(IntroScroll* s) {
   intro_imageClear(&s->img[0]);
   intro_imageClear(&s->img[1]);
}

/*
 * Scrolling.
 */

void intro_start(IntroScroll* s, const glFont* font, int screen_w, int screen_h) {
   s->font = font;
   s->screen_w = screen_w;
   s->screen_h = screen_h;
   // With a 16-pixel font, lh = ceil(20.8) = 21; on a 720-pixel screen the ring gets floor(720 /
   // 21 + 1.5) = 35 slots.
   s->lh = std::ceil(1.3 * (font != nullptr ? font->h : gl_defFont.h));
   int n = (int)std::floor(screen_h / s->lh + 1.5);
   s->ring.assign(n, std::string());
   s->ring_used.assign(n, 0);
   s->ring_idx = 0;
   s->iter_text.clear();
   gl_printLineIteratorInit(&s->iter, font, s->iter_text.c_str(), INTRO_WRAP);
   s->iter.finished = 1; // the first step takes the first command
   s->next_cmd = 0;
   // Starting one line height in makes the first intro_advance pull a line at once.
   s->offset = s->lh;
   s->speed = 16.;
}

// The next screen line into *line: 0 when every command is used up.
static int intro_nextLine(IntroScroll* s, std::string* line) {
   // Picture commands yield no line, so the loop keeps taking commands until the iterator or a
   // text command produces one.
   for (;;) {
      if (gl_printLineIteratorNext(&s->iter)) {
         *line = s->iter_text.substr(s->iter.line_start, s->iter.line_end - s->iter.line_start);
         return 1;
      }
      if (s->next_cmd >= s->cmds.size())
         return 0;
      const IntroCmd& cmd = s->cmds[s->next_cmd++];
      switch (cmd.kind) {
         case INTRO_TEXT:
            if (cmd.text.empty()) { // an empty line is one blank line
               line->clear();
               return 1;
            }
            s->iter_text = cmd.text;
            gl_printLineIteratorInit(&s->iter, s->font, s->iter_text.c_str(), INTRO_WRAP);
            break;
         case INTRO_FADEIN:
            intro_fadeIn(s, cmd.text);
            break;
         case INTRO_FADEOUT:
            intro_fadeOut(s);
            break;
      }
   }
}

void intro_advance(IntroScroll* s, double delta) {
   s->offset += delta;
   // Each whole line height scrolled fills the oldest slot; after the commands run out, slots are
   // cleared instead, so intro_shown reaches 0 once every line has moved through the ring.
   while (s->offset >= s->lh && !s->ring.empty()) {
      std::string line;
      if (intro_nextLine(s, &line)) {
         s->ring[s->ring_idx] = std::move(line);
         s->ring_used[s->ring_idx] = 1;
      } else {
         s->ring[s->ring_idx].clear();
         s->ring_used[s->ring_idx] = 0;
      }
      // The index then points at the oldest slot again.
      s->ring_idx = (s->ring_idx + 1) % (int)s->ring.size();
      s->offset -= s->lh;
   }
   // Fades are stepped by scrolled pixels, not by time, so a stopped scroll also stops them.
   intro_fadeStep(s, delta);
}

int intro_key(IntroScroll* s, SDL_Keycode key) {
   switch (key) {
      case SDLK_ESCAPE:
         return 1;
      case SDLK_UP:
         // The speed stays within 0 to 100; from 96, Down gives 100 rather than 104.
         s->speed = s->speed < 8. ? 0. : s->speed - 8.;
         break;
      case SDLK_DOWN:
         s->speed = s->speed > 92. ? 100. : s->speed + 8.;
         break;
      case SDLK_SPACE:
      case SDLK_RETURN:
         // A jump of 100 pixels is several lines at once (about 4.8 with lh 21); Backspace can
         // make the offset negative, which delays the next line until it is scrolled back.
         s->offset += 100.;
         break;
      case SDLK_BACKSPACE:
         s->offset -= 100.;
         break;
      default:
         s->speed = 16.;
         break;
   }
   return 0;
}

int intro_textX(const IntroScroll* s) {
   // With side pictures the column starts 200 left of centre, to the right of a picture that ends
   // at centre - 220.
   return s->screen_w / 2 - (s->has_side_gfx ? 200 : 360);
}

int intro_shown(const IntroScroll* s) {
   int n = 0;
   for (char u : s->ring_used)
      n += u != 0;
   return n;
}

/*
 * The run.
 */

static void intro_render(const IntroScroll* s) {
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   double x = intro_textX(s);
   int n = (int)s->ring.size();
   for (int k = 0; k < n; k++) {
      // k = 0 is the oldest slot and gets the largest y, each newer slot one line height less;
      // adding offset moves every line smoothly between steps.
      int i = (s->ring_idx + k) % n;
      if (!s->ring_used[i])
         continue;
      double y = s->screen_h - s->lh + s->offset - k * s->lh;
      gl_printRaw(s->font, x, y, nullptr, -1., s->ring[i].c_str());
   }
   const IntroImage& a = s->img[0];
   const IntroImage& b = s->img[1];
   if (a.tex != nullptr)
      gl_blitTexture(a.tex, a.x, a.y, a.w, a.h, 0., 0., 1., 1., &a.c, 0.);
   // A picture waiting in slot 1 has alpha 0 and is not drawn.
   if (b.tex != nullptr && b.c.a > 0.f)
      gl_blitTexture(b.tex, b.x, b.y, b.w, b.h, 0., 0., 1., 1., &b.c, 0.);
}

int intro_display(void) {
   // 1. Commands, font, music.
   IntroScroll s;
   size_t len = 0;
   // If "AUTHORS" cannot be read, no commands are parsed and the loop ends after the first frame.
   std::unique_ptr<char, decltype(&free)> buf((char*)vdata_read("AUTHORS", &len), free);
   if (buf != nullptr)
      intro_parse(&s, buf.get(), len);
   glFont font{};
   // If the credits font fails to load, the default font is used and is not freed at the end.
   int font_ok = gl_fontInit(&font, _(INTRO_FONTS), conf.font_size_intro, FONT_PATH_PREFIX, 0) == 0;
   music_choose("credits");
   toolkit_clearHeldKey();

   // 2.
   intro_start(&s, font_ok ? &font : &gl_defFont, gl_screen.w, gl_screen.h);
   uint32_t t0 = velk_ticks();

   // 3. Frames until the last line is gone, Escape or a quit request.
   int stop = 0;
   while (!quit && !stop) {
      uint32_t t = velk_ticks();
      // Elapsed seconds times speed gives pixels: 40 ms at 16 pixels per second is 0.64 pixels.
      intro_advance(&s, (t - t0) / 1000. * s.speed);

      if (!music_disabled && !music_temp_disabled) {
         SDL_LockMutex(music_lock);
         if (music_runchoose)
            music_update(); // releases the lock
         else
            SDL_UnlockMutex(music_lock);
      }
      if (intro_drawFilter == nullptr || intro_drawFilter(&s))
         intro_render(&s);
      if (intro_frameHook != nullptr)
         intro_frameHook(&s);
      SDL_GL_SwapWindow(gl_screen.window);
      // Each frame is padded to about 25 ms; a slower frame gets no delay.
      uint32_t spent = velk_ticks() - t;
      if (spent <= 24)
         velk_delay(25 - spent);

      SDL_Event event;
      while (SDL_PollEvent(&event)) {
         if (event.type == SDL_QUIT)
            quit = 1;
         else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED)
            velk_resize();
         else if (event.type == SDL_KEYDOWN && intro_key(&s, event.key.keysym.sym)) {
            stop = 1;
            break;
         }
      }
      // Checked after the events, so a key handled this frame is applied before the end test.
      if (intro_shown(&s) == 0)
         break;
      // The next delta counts from this frame's start, so drawing, the delay and the event
      // handling all count as scrolled time.
      t0 = t;
   }

   // 4.
   intro_release(&s);
   // Only the font loaded here is freed; gl_defFont is never freed by this function.
   if (font_ok)
      gl_freeFont(&font);
   return 0;
}
