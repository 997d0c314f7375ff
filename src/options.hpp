// The options window.
#pragma once
extern unsigned int opt_wid;  // the options window, 0 when closed
void opt_resize(void);
// Stand-in until the options window is built: changes no video mode.
int opt_setVideoMode(int w, int h, int fullscreen, int confirm);
// Button callback of the main and in-game menus: opens the options window.
void menu_options_button(unsigned int wid, const char* str);
// The OK button of every tab: applies the tabs and closes the window.
void opt_OK(unsigned int wid, const char* str);
