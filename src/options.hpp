// The options window.
#pragma once
extern unsigned int opt_wid;  // the options window, 0 when closed
void opt_resize(void);
// Button callback of the main and in-game menus: opens the options window.
void menu_options_button(unsigned int wid, const char* str);

// Stand-ins until the options window is built: what the video tab calls.
extern unsigned int* opt_windows; // the tab content windows, Gameplay, Video, Audio, Input
extern int opt_restart;           // 1 once an accepted change needs a restart
void opt_needRestart(void);
void opt_OK(unsigned int wid, const char* str);
void opt_close(unsigned int wid, const char* str);
