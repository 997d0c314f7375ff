// Widget tests without the running program: a screen of a given size at scale 1,
// the engine clock on a variable, and events handed straight to a window's
// routing (screen coordinates, y up).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf.hpp"
#include "input.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace tktest {

inline std::vector<std::string> calls; // callbacks run, in order
inline uint32_t clock_ms = 1000;

inline uint32_t ticks(void) {
   return clock_ms;
}

// Records "<tag> <name>" for a widget callback.
template <const char* Tag>
void record(unsigned int, const char* name) {
   calls.push_back(std::string(Tag) + " " + name);
}

inline void setScreen(int w, int h) {
   gl_screen.scaled_w = gl_screen.w = gl_screen.real_w = w;
   gl_screen.scaled_h = gl_screen.h = gl_screen.real_h = h;
   gl_screen.x = gl_screen.y = 0;
   gl_screen.window_scale_x = gl_screen.window_scale_y = 1.;
   gl_screen.mouse_scale_x = gl_screen.mouse_scale_y = 1.;
   gl_view_x = gl_view_y = 0;
   gl_view_w = w;
   gl_view_h = h;
}

inline int key(unsigned int wid, SDL_Keycode k, uint16_t mod = 0) {
   SDL_Event e{};
   e.type = SDL_KEYDOWN;
   e.key.keysym.sym = k;
   e.key.keysym.mod = mod;
   int ret = toolkit_inputWindow(window_wget(wid), &e, 0);
   e.type = SDL_KEYUP;
   toolkit_inputWindow(window_wget(wid), &e, 0);
   return ret;
}

inline int text(unsigned int wid, const char* t) {
   SDL_Event e{};
   e.type = SDL_TEXTINPUT;
   snprintf(e.text.text, sizeof(e.text.text), "%s", t);
   return toolkit_inputWindow(window_wget(wid), &e, 0);
}

inline int button(unsigned int wid, int b, int down, int x, int y) {
   SDL_Event e{};
   e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
   e.button.button = (uint8_t)b;
   e.button.x = x;
   e.button.y = gl_screen.real_h - y;
   return toolkit_inputWindow(window_wget(wid), &e, 0);
}

// A left (or other) click: press and release at one point.
inline int click(unsigned int wid, int x, int y, int b = SDL_BUTTON_LEFT) {
   int ret = button(wid, b, 1, x, y);
   button(wid, b, 0, x, y);
   return ret;
}

inline int motion(unsigned int wid, int x, int y) {
   SDL_Event e{};
   e.type = SDL_MOUSEMOTION;
   e.motion.x = x;
   e.motion.y = gl_screen.real_h - y;
   return toolkit_inputWindow(window_wget(wid), &e, 0);
}

// Screen point of a widget-relative point.
inline void at(unsigned int wid, const char* wgt, int wx, int wy, int* x, int* y) {
   Window* w = window_wget(wid);
   Widget* g = window_getwgt(wid, wgt);
   *x = w->x + g->x + wx;
   *y = w->y + g->y + wy;
}

// Fixture: a clean toolkit per test.
class WidgetTest : public ::testing::Test {
 protected:
   void SetUp() override {
      setScreen(800, 600);
      velk_ticks = ticks;
      calls.clear();
      conf.mouse_doubleclick = .5;
      // No click of an earlier test counts towards a double click.
      input_lastClicked = nullptr;
      clock_ms += 10000;
   }
   void TearDown() override {
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      conf.mouse_doubleclick = 0.;
   }
   template <class F>
   static std::string warnings(F f) {
      ::testing::internal::CaptureStderr();
      f();
      return ::testing::internal::GetCapturedStderr();
   }
};

}  // namespace tktest
