// Input commands and their key bindings: the constant table of the 66 commands,
// the live binding table and the four built-in keyboard layouts.
#pragma once

#include <SDL.h>

enum KeybindType {
   KEYBIND_NULL = 0,
   KEYBIND_KEYBOARD = 1,
   KEYBIND_JAXISPOS = 2,
   KEYBIND_JAXISNEG = 3,
   KEYBIND_JBUTTON = 4,
   KEYBIND_JHAT_UP = 5,
   KEYBIND_JHAT_DOWN = 6,
   KEYBIND_JHAT_LEFT = 7,
   KEYBIND_JHAT_RIGHT = 8,
};

#define MOD_NONE 0u
#define MOD_SHIFT 1u
#define MOD_CTRL 2u
#define MOD_ALT 4u
#define MOD_META 8u
#define MOD_ANY 0xFFFFu

// One row of the command table.
struct KeybindInfo {
   const char* name;
   const char* title;
   const char* description;
};

struct Keybind {
   int disabled;     // presses are ignored (releases still reach the command)
   const char* name; // borrowed from keybind_info
   KeybindType type;
   int key;          // SDL key code, or the joystick axis, button or hat number
   unsigned int mod; // keyboard only; every other type holds MOD_ANY
};

// The 66 commands in their fixed order, ended by a row whose name is null.
extern const KeybindInfo keybind_info[];
extern const int input_numbinds;
// The live bindings, one per row of keybind_info (null before input_init).
extern Keybind* input_keybinds;
extern Keybind* input_paste;

// Start-up: SDL event filtering and the binding table (every command unbound).
void input_init(void);
void input_exit(void);

// Installs a layout: 0 arrow keys, 1 WASD, 2 ZQSD, 3 IJKL (anything else is 0).
void input_setDefault(int layout);
// The bound key; writes the type (when asked) and the mask. -1 for an unknown name.
int input_getKeybind(const char* name, KeybindType* type, unsigned int* mod);
void input_setKeybind(const char* name, KeybindType type, int key, unsigned int mod);
// Translated description of a command; null for an unknown name.
const char* input_getKeybindDescription(const char* name);
// SDL key code of a key name; 0 with a warning when SDL knows no such key.
SDL_Keycode input_keyConv(const char* name);

// Translated display text of a modifier mask ("Ctrl", "Any", ...).
const char* input_modToText(unsigned int mod);
// The mask of an event's modifier state: Shift 1, Ctrl 2, Alt 4, GUI 8; nothing
// else (Caps Lock, Num Lock) counts.
unsigned int input_translateMod(SDL_Keymod mod);

// Enable flags (scripts switch commands off; a game's end switches all on).
// An unknown name changes nothing, silently.
void input_toggleEnable(const char* name, int enable);
void input_enableAll(void);
void input_disableAll(void);
// The first command, in table order, bound to this input (keyboard masks are
// compatible when equal or either is MOD_ANY); null when none.
const char* input_keyAlreadyBound(KeybindType type, int key, unsigned int mod);

// Writes the player-facing text of a command's binding ("Ctrl + A", "joy
// button 3", "Not bound"), cut to size bytes.
void input_getKeybindDisplay(const char* name, char* buf, int size);

// Routes one SDL event: cursor wake-up, clipboard paste, the top toolkit window,
// the mouse handlers, then keys, joystick axes, buttons and hats as commands.
void input_handle(SDL_Event* event);
// Per-frame input step (cursor hiding, key repeat on the engine clock); real
// frame time in seconds.
void input_update(double dt);
// Matches a key press (1) or release (-1) against the bindings.
void input_keyevent(int event, SDL_Keycode key, SDL_Keymod mod);
// Runs one command event: value 1 press, -1 release; kabs the axis deflection
// 0..1 (-1 for keys, buttons and hats, 0 for repeats); repeat 1 for generated
// repeats. The "input" hook sees every call.
void input_key(int keynum, double value, double kabs, int repeat);
// Tick count (ms) of the last thrust press: the double-tap afterburner.
extern uint32_t input_accelLast;
// Observation point: each event that goes on to the game's own handling (null
// unless a test sets it).
extern void (*input_gameHook)(const SDL_Event* event);

// Cursor holds: each holder (toolkit windows, the overlay map, mouse flight)
// takes one with input_mouseShow and releases it with input_mouseHide.
extern int input_mouseCounter;
extern double input_mouseTimer; // seconds until an unheld cursor hides
void input_mouseShow(void);
void input_mouseHide(void);
// Double-click memory shared by clicks in space and toolkit widgets: the object
// clicked last (compared by identity) and the tick count (ms) of that click.
extern void* input_lastClicked;
extern uint32_t input_mouseClickLast;
