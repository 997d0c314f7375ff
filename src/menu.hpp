// The screens around the game: the main menu over a live star system, the
// in-game menu, the death menu, the developer's editors menu and the quit
// question. `menu_open` records which are up so they never open over each other.
#pragma once
#include <ctime>

#define MENU_MAIN (1 << 0)
#define MENU_SMALL (1 << 1)
#define MENU_INFO (1 << 2)
#define MENU_DEATH (1 << 3)
#define MENU_OPTIONS (1 << 4)
#define MENU_ASKQUIT (1 << 5)
#define MENU_EDITORS (1 << 6)
#define MENU_LOAD (1 << 7)
extern int menu_open;  // bit set of open menus

// Opens the main menu: tears the game down, enters a background system and
// shows the logo, version line and buttons. Refused while it is open.
void menu_main(void);
void menu_main_close(void);
// The version line " Corvane v<version> – <start data name>", made on first use.
const char* menu_versionHuman(void);
// Lays the main menu out again for the current screen size.
void menu_main_resize(void);
// Opens the in-game menu when a game is flying and no other menu, the comm
// window or a dialogue is up.
void menu_small(void);
void menu_death(void);
// Close the death and in-game menus from outside (the load window), warning
// when the window is gone.
void menu_death_close(void);
void menu_small_close(void);
void menu_editors_open(unsigned int wid, const char* str);
// Asks whether to quit; 1 when the program is to quit (`quit` set), 0 when declined.
int menu_askQuit(void);
// Button callback: ends the program.
void menu_exit(unsigned int wid, const char* str);

// The logo and tagline of a local date: month from 0, day of month, weekday
// from 0 = Sunday. The tagline is untranslated, or null when there is none.
void menu_logoForDate(int month, int mday, int wday, const char** logo, const char** tagline);
// The local date the main menu uses (localtime of now unless a test sets it).
extern void (*menu_localDate)(struct tm* out);
