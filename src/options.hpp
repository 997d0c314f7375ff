// The options window "wdwOptions": four tabs (Gameplay, Video, Audio, Input)
// that edit `conf` in memory (conf.lua is written at exit), the buttons every
// tab carries, OK and Cancel, the restart notice, and the gameplay and audio
// tabs. The video tab is in options_video, the input tab in options_keys.
#pragma once

extern unsigned int opt_wid;         // the options window, 0 while closed
extern unsigned int* opt_windows;    // its four tab pages in tab order, owned by the tab widget
extern int opt_restart;              // 1 once an accepted change needs a restart (for the whole run)

// Button callback of the main and in-game menus: opens the options window.
void menu_options_button(unsigned int wid, const char* str);
// OK of every tab: applies every tab; closes the window unless the video mode
// was refused or the resolution text is invalid.
void opt_OK(unsigned int wid, const char* str);
// Cancel and Escape: puts back the live previews (volumes, video) and closes.
void opt_close(unsigned int wid, const char* str);
// Marks that a restart is needed and shows the notice in the first three tabs.
void opt_needRestart(void);
// Writes the current resolution into the video tab's "inpRes" while the window is open.
void opt_resize(void);

// The gameplay tab (page 0).
void opt_gameplay(unsigned int wid);
void opt_gameplayDefaults(unsigned int wid, const char* str);
void opt_setGameSpeed(unsigned int wid, const char* str);
void opt_setTCVelocity(unsigned int wid, const char* str);
void opt_setTCMax(unsigned int wid, const char* str);
void opt_setAutonavResetSpeed(unsigned int wid, const char* str);

// The audio tab (page 2).
void opt_audio(unsigned int wid);
void opt_audioDefaults(unsigned int wid, const char* str);
void opt_setAudioLevel(unsigned int wid, const char* str);
void opt_beep(unsigned int wid, const char* str);
