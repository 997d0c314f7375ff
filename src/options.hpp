// The options window.
#pragma once
extern unsigned int opt_wid;  // the options window, 0 when closed
void opt_resize(void);
// Button callback of the main and in-game menus: opens the options window.
void menu_options_button(unsigned int wid, const char* str);
