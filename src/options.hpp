// The options window.
#pragma once
extern unsigned int opt_wid;  // the options window, 0 when closed
void opt_resize(void);
// Stand-in until the options window is built: changes no video mode.
int opt_setVideoMode(int w, int h, int fullscreen, int confirm);
