// An X error under the running program fails the test that was running and the
// program carries on (tests/support/xerror.hpp), where Xlib's default handler
// would end the whole test program: here a property changed on a window that is
// gone, as when a test program answers another's clipboard request after the
// asking program has ended.
// gtest and the harness before Xlib (through SDL_syswm.h), whose None macro
// would break gtest's names.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "harness.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

// The program's connection (read in the test; the failure checks take no locals).
Display* x_display = nullptr;

// Makes a window on that connection, destroys it, and changes a property of it;
// the sync brings the server's error back before it returns.
void changeGoneWindow(void) {
   Window gone = XCreateSimpleWindow(x_display, DefaultRootWindow(x_display), 0, 0, 1, 1, 0, 0, 0);
   XDestroyWindow(x_display, gone);
   const char title[] = "gone";
   XChangeProperty(x_display, gone, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (const unsigned char*)title,
                   (int)sizeof(title) - 1);
   XSync(x_display, False);
}

}  // namespace

TEST(XErrors, FailTheRunningTestAndTheProgramGoesOn) {
   SDL_Window* window = SDL_GL_GetCurrentWindow();
   ASSERT_NE(window, nullptr);
   SDL_SysWMinfo info;
   SDL_VERSION(&info.version);
   ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
   ASSERT_EQ(info.subsystem, SDL_SYSWM_X11) << "needs SDL's X11 video driver (run under an X server)";
   x_display = info.info.x11.display;

   // Twice, with drawn frames between: the handler stays in place after what SDL
   // and the GL driver do in a frame.
   for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      EXPECT_NONFATAL_FAILURE(changeGoneWindow(), "X error BadWindow (invalid Window parameter) on X_ChangeProperty");
      harness_frame(16);
      harness_frame(16);
   }
   EXPECT_NE(harness_stderr().find("X error BadWindow (invalid Window parameter) on X_ChangeProperty"),
             std::string::npos);
}
