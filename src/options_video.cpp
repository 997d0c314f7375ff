// The options window's video tab.
#include "options_video.hpp"

#include "toolkit.hpp"

// Stand-in until options_video is built.
void opt_video(unsigned int wid) {
   // The resolution text the window keeps current (opt_resize).
   window_addInput(wid, 20, -50, 160, 30, "inpRes", 16, 1, nullptr);
   // The restart notice every tab but the input tab shows.
   window_addText(wid, 20, 50, 680, 30, 0, "txtRestart", nullptr, nullptr, nullptr);
}
int opt_videoSave(void) {
   return 0;
}
void opt_videoCancel(void) {}
int opt_setVideoMode(int w, int h, int fullscreen, int confirm) {
   (void)w;
   (void)h;
   (void)fullscreen;
   (void)confirm;
   return 0;
}
