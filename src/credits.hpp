// The credits: "AUTHORS" scrolled up the screen in a font of their own, with
// pictures fading in and out beside the text, in a frame loop of their own.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "colour.hpp"
#include "font.hpp"

struct glTexture;

// Runs the credits until the last line has left the screen, Escape, or a quit
// request (which sets `quit`). 0 on success.
int intro_display(void);
// Observation point for tests, null unless set: called once per credits frame,
// after drawing and before the swap and that frame's events.
extern void (*intro_frameHook)(const struct IntroScroll* s);
// For tests: when set, asked before each frame is drawn; a frame it answers 0 for
// is stepped, timed and swapped but not drawn (software GL spends most of the
// scroll's time drawing frames nobody looks at).
extern int (*intro_drawFilter)(const struct IntroScroll* s);

/*
 * The scroller's state, open to tests so it can be stepped without drawing.
 */

enum IntroCmdKind {
   INTRO_TEXT = 0,
   INTRO_FADEIN = 1,
   INTRO_FADEOUT = 2,
};
struct IntroCmd {
   IntroCmdKind kind = INTRO_TEXT;
   std::string text; // the line (translated) or the picture's path
};
struct IntroImage {
   glTexture* tex = nullptr; // a share of the cached texture, or none
   double x = 0., y = 0., w = 0., h = 0.;
   glColour c{1.f, 1.f, 1.f, 1.f}; // alpha is the fade
   double fade_rate = 0.;          // alpha per scrolled pixel
};
struct IntroScroll {
   std::vector<IntroCmd> cmds;
   int has_side_gfx = 0;
   const glFont* font = nullptr;
   int screen_w = 0, screen_h = 0;
   double lh = 0.;                  // line height
   std::vector<std::string> ring;   // the shown lines, oldest at ring_idx
   std::vector<char> ring_used;     // slot holds a line (an empty line counts)
   int ring_idx = 0;
   std::string iter_text;           // the text the iterator walks
   glPrintLineIterator iter{};
   size_t next_cmd = 0;
   double offset = 0.;              // pixels scrolled into the current step
   double speed = 16.;              // pixels per second
   IntroImage img[2];
};

// Cuts an "AUTHORS" text into commands ("\n" ends a line, a "\r" before it is
// dropped; text lines are translated unless empty). Sets has_side_gfx.
void intro_parse(IntroScroll* s, const char* buf, size_t len);
// Sizes the ring for the screen and primes the scroll (nothing shown yet).
void intro_start(IntroScroll* s, const glFont* font, int screen_w, int screen_h);
// Scrolls by delta pixels: new lines at the bottom, fades measured in pixels.
void intro_advance(IntroScroll* s, double delta);
// A key press: 1 when it ends the credits.
int intro_key(IntroScroll* s, SDL_Keycode key);
// Left edge of the text column.
int intro_textX(const IntroScroll* s);
// Number of ring slots that hold a line (0: the credits are over).
int intro_shown(const IntroScroll* s);
// Releases the pictures.
void intro_release(IntroScroll* s);
