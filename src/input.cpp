// Input commands and key bindings: the command table, the binding table and the
// built-in keyboard layouts; the routing of SDL events into the toolkit, the
// mouse handlers and the commands, key repeat and the mouse cursor.
#include "input.hpp"
#include "input_click.hpp"
#include "input_click.hpp"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "array.hpp"
#include "conf.hpp"
#include "console.hpp"
#include "escort.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "info.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "options.hpp"
#include "options_video.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_request.hpp"
#include "player_target.hpp"
#include "rng.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_pilot.hpp"
#include "vstring.hpp"

// Indexed by command number: the position of a name here is the keynum that input_key takes, and
// input_keybinds is built in the same order. N_ only marks the texts for translation; they are
// translated where shown. The all-null row ends the table and is not counted as a command.
const KeybindInfo keybind_info[] = {
   {"accel", N_("Accelerate"), N_("Makes your ship accelerate forward.")},
   {"left", N_("Turn Left"), N_("Makes your ship turn left.")},
   {"right", N_("Turn Right"), N_("Makes your ship turn right.")},
   {"reverse", N_("Reverse"), N_("Makes your ship face the direction you're moving from. Useful for braking.")},
   {"target_next", N_("Target Next"), N_("Cycles thru ship targets.")},
   {"target_prev", N_("Target Previous"), N_("Cycles backwards thru ship targets.")},
   {"target_nearest", N_("Target Nearest"), N_("Targets the nearest non-disabled ship.")},
   {"target_nextHostile", N_("Target Next Hostile"), N_("Cycles thru hostile ship targets.")},
   {"target_prevHostile", N_("Target Previous Hostile"), N_("Cycles backwards thru hostile ship targets.")},
   {"target_hostile", N_("Target Nearest Hostile"), N_("Targets the nearest hostile ship.")},
   {"target_clear", N_("Clear Target"), N_("Clears the currently-targeted ship, planet or jump point.")},
   {"primary", N_("Fire Primary Weapon"), N_("Fires primary weapons.")},
   {"face", N_("Face Target"),
    N_("Faces the targeted ship if one is targeted, otherwise faces targeted planet or jump point.")},
   {"follow", N_("Follow Target"), N_("Follows the targeted ship.")},
   {"board", N_("Board Target"), N_("Attempts to board the targeted ship.")},
   {"local_jump", N_("Escape Jump"),
    N_("Performs a local jump without entering hyperspace, to escape dangerous situations.")},
   {"secondary", N_("Fire Secondary Weapon"), N_("Fires secondary weapons.")},
   {"weapset1", N_("Weapon Set 1"), N_("Activates weapon set 1.")},
   {"weapset2", N_("Weapon Set 2"), N_("Activates weapon set 2.")},
   {"weapset3", N_("Weapon Set 3"), N_("Activates weapon set 3.")},
   {"weapset4", N_("Weapon Set 4"), N_("Activates weapon set 4.")},
   {"weapset5", N_("Weapon Set 5"), N_("Activates weapon set 5.")},
   {"weapset6", N_("Weapon Set 6"), N_("Activates weapon set 6.")},
   {"weapset7", N_("Weapon Set 7"), N_("Activates weapon set 7.")},
   {"weapset8", N_("Weapon Set 8"), N_("Activates weapon set 8.")},
   {"weapset9", N_("Weapon Set 9"), N_("Activates weapon set 9.")},
   {"weapset0", N_("Weapon Set 0"), N_("Activates weapon set 0.")},
   {"e_targetNext", N_("Target Next Escort"), N_("Cycles thru your escorts.")},
   {"e_targetPrev", N_("Target Previous Escort"), N_("Cycles backwards thru your escorts.")},
   {"e_attack", N_("Escort Attack Command"), N_("Orders escorts to attack your target.")},
   {"e_hold", N_("Escort Hold Command"), N_("Orders escorts to hold their positions in the formation.")},
   {"e_return", N_("Escort Return Command"),
    N_("Orders escorts to return to and (if applicable) dock onto your ship.")},
   {"e_clear", N_("Escort Clear Commands"), N_("Clears your escorts of commands.")},
   {"autonav", N_("Autonavigation On"), N_("Initializes the autonavigation system.")},
   {"target_planet", N_("Target Planet"), N_("Cycles thru planet targets.")},
   {"land", N_("Land"),
    N_("Attempts to land on the targeted planet or targets the nearest landable planet. Requests permission if "
       "necessary.")},
   {"thyperspace", N_("Target Jumpgate"), N_("Cycles thru jump points.")},
   {"starmap", N_("Open Star Map"), N_("Opens the star map.")},
   {"jump", N_("Initiate Jump"), N_("Attempts to jump via a jump point.")},
   {"overlay", N_("Overlay Map"), N_("Opens the in-system overlay map.")},
   {"mousefly", N_("Mouse Flight"), N_("Toggles mouse flying.")},
   {"autobrake", N_("Active Cooldown"), N_("Automatically stops the ship and begins active cooldown.")},
   {"log_up", N_("Log Scroll Up"), N_("Scrolls the message log upwards.")},
   {"log_down", N_("Log Scroll Down"), N_("Scrolls the message log downwards.")},
   {"hail", N_("Hail Target"), N_("Attempts to initialize communication with the targeted ship.")},
   {"autohail", N_("Autohail"), N_("Automatically initializes communication with a ship that is hailing you.")},
   {"mapzoomin", N_("Radar Zoom In"), N_("Zooms in on the radar.")},
   {"mapzoomout", N_("Radar Zoom Out"), N_("Zooms out on the radar.")},
   {"screenshot", N_("Screenshot"), N_("Takes a screenshot.")},
   {"togglefullscreen", N_("Toggle Fullscreen"), N_("Toggles between windowed and fullscreen mode.")},
   {"pause", N_("Pause"), N_("Pauses the game.")},
   {"speed", N_("Toggle Speed"), N_("Toggles speed modifier.")},
   {"menu", N_("Small Menu"), N_("Opens the small in-game menu.")},
   {"info", N_("Ship Computer"), N_("Opens the ship computer.")},
   {"console", N_("Lua Console"), N_("Opens the Lua console.")},
   {"switchtab1", N_("Switch Tab 1"), N_("Switches to tab 1.")},
   {"switchtab2", N_("Switch Tab 2"), N_("Switches to tab 2.")},
   {"switchtab3", N_("Switch Tab 3"), N_("Switches to tab 3.")},
   {"switchtab4", N_("Switch Tab 4"), N_("Switches to tab 4.")},
   {"switchtab5", N_("Switch Tab 5"), N_("Switches to tab 5.")},
   {"switchtab6", N_("Switch Tab 6"), N_("Switches to tab 6.")},
   {"switchtab7", N_("Switch Tab 7"), N_("Switches to tab 7.")},
   {"switchtab8", N_("Switch Tab 8"), N_("Switches to tab 8.")},
   {"switchtab9", N_("Switch Tab 9"), N_("Switches to tab 9.")},
   {"switchtab0", N_("Switch Tab 0"), N_("Switches to tab 0.")},
   {"paste", N_("Paste"), N_("Paste from the operating system's clipboard.")},
   {nullptr, nullptr, nullptr},
};

// The sentinel row is left out of the count; the static_assert fails the build if commands are
// added or removed without the 66 being changed too.
const int input_numbinds = sizeof(keybind_info) / sizeof(keybind_info[0]) - 1;
static_assert(sizeof(keybind_info) / sizeof(keybind_info[0]) - 1 == 66, "66 input commands");

// One entry per command row of keybind_info, created by input_init; input_paste points into this
// array, so it is reset whenever the array is freed or replaced.
Keybind* input_keybinds = nullptr;
Keybind* input_paste = nullptr;

// Can run more than once: the old table is freed first. The new entries are value-initialised and
// get only their names here, which point at the strings of keybind_info; keys come from
// input_setDefault or input_setKeybind.
void input_init(void) {
   // Only the events the game handles reach the queue; joystick and text input
   // are switched on by the joystick start-up and by focused input widgets.
   SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
   SDL_EventState(SDL_JOYAXISMOTION, SDL_DISABLE);
   SDL_EventState(SDL_JOYHATMOTION, SDL_DISABLE);
   SDL_EventState(SDL_JOYBUTTONDOWN, SDL_DISABLE);
   SDL_EventState(SDL_JOYBUTTONUP, SDL_DISABLE);
   SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
   SDL_EventState(SDL_KEYDOWN, SDL_ENABLE);
   SDL_EventState(SDL_KEYUP, SDL_ENABLE);
   SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
   SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_ENABLE);
   SDL_EventState(SDL_MOUSEBUTTONUP, SDL_ENABLE);
   SDL_EventState(SDL_MOUSEWHEEL, SDL_ENABLE);
   SDL_EventState(SDL_QUIT, SDL_ENABLE);
   SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);

   // delete[] on a null pointer does nothing, so the first call needs no special case.
   delete[] input_keybinds;
   input_keybinds = new Keybind[input_numbinds]();
   input_paste = nullptr;
   for (int i = 0; i < input_numbinds; i++) {
      input_keybinds[i].name = keybind_info[i].name;
      if (strcmp(keybind_info[i].name, "paste") == 0)
         input_paste = &input_keybinds[i];
   }
}

void input_exit(void) {
   delete[] input_keybinds;
   input_keybinds = nullptr;
   input_paste = nullptr;
}

// A linear search by name; null when the table does not exist yet, for a null name, or for an
// unknown command.
static Keybind* input_find(const char* name) {
   if (input_keybinds == nullptr || name == nullptr)
      return nullptr;
   for (int i = 0; i < input_numbinds; i++)
      if (strcmp(input_keybinds[i].name, name) == 0)
         return &input_keybinds[i];
   return nullptr;
}

// Binding helpers that leave the disabled flag alone.
static void input_bindKey(const char* name, SDL_Keycode key, unsigned int mod) {
   // An unknown name is warned about by input_setKeybind and changes nothing.
   input_setKeybind(name, KEYBIND_KEYBOARD, key, mod);
}
static void input_unbind(const char* name) {
   input_setKeybind(name, KEYBIND_NULL, 0, MOD_ANY);
}

// Any layout outside 1..3 falls back to the arrow-key layout. Between the two tables, the four
// unbinds and the digit loop, each of the 66 commands is set here. Example: layout 1 gives accel
// w, face e and local_jump q, and leaves target_nearest unbound because its column holds 0.
void input_setDefault(int layout) {
   if (input_keybinds == nullptr)
      return; // before input_init there is no table to fill
   if (layout < 1 || layout > 3)
      layout = 0;

   // Bindings that differ between layouts: columns are layouts 0 (arrow keys),
   // 1 (WASD), 2 (ZQSD) and 3 (IJKL); key 0 leaves the command unbound.
   struct LayoutRow {
      const char* name;
      SDL_Keycode key[4];
      unsigned int mod;
   };
   static const LayoutRow rows[] = {
      {"accel", {SDLK_UP, SDLK_w, SDLK_z, SDLK_i}, MOD_ANY},
      {"left", {SDLK_LEFT, SDLK_a, SDLK_q, SDLK_j}, MOD_ANY},
      {"right", {SDLK_RIGHT, SDLK_d, SDLK_d, SDLK_l}, MOD_ANY},
      {"reverse", {SDLK_DOWN, SDLK_s, SDLK_s, SDLK_k}, MOD_ANY},
      {"target_next", {SDLK_t, SDLK_t, SDLK_t, SDLK_p}, MOD_NONE},
      {"target_prev", {SDLK_t, SDLK_t, SDLK_t, SDLK_p}, MOD_CTRL},
      {"target_nearest", {SDLK_n, 0, 0, 0}, MOD_ANY},
      {"target_hostile", {SDLK_r, SDLK_r, SDLK_r, SDLK_o}, MOD_ANY},
      {"target_clear", {SDLK_BACKSPACE, SDLK_c, SDLK_c, SDLK_BACKSPACE}, MOD_ANY},
      {"face", {SDLK_a, SDLK_e, SDLK_e, SDLK_u}, MOD_ANY},
      {"local_jump", {SDLK_e, SDLK_q, SDLK_a, SDLK_h}, MOD_ANY},
      {"autonav", {SDLK_j, SDLK_j, SDLK_j, SDLK_n}, MOD_CTRL},
      {"target_planet", {SDLK_p, SDLK_p, SDLK_p, SDLK_s}, MOD_NONE},
      {"land", {SDLK_l, SDLK_l, SDLK_l, SDLK_d}, MOD_NONE},
      {"thyperspace", {SDLK_h, SDLK_h, SDLK_h, SDLK_w}, MOD_NONE},
      {"jump", {SDLK_j, SDLK_j, SDLK_j, SDLK_n}, MOD_NONE},
      {"info", {SDLK_i, SDLK_i, SDLK_i, SDLK_c}, MOD_NONE},
   };
   for (const LayoutRow& r : rows) {
      // A 0 in the chosen column means the command has no key in this layout, so it is unbound.
      if (r.key[layout] == 0)
         input_unbind(r.name);
      else
         input_bindKey(r.name, r.key[layout], r.mod);
   }

   // Bindings shared by every layout.
   struct FixedRow {
      const char* name;
      SDL_Keycode key;
      unsigned int mod;
   };
   static const FixedRow fixed[] = {
      {"primary", SDLK_SPACE, MOD_ANY},
      {"follow", SDLK_f, MOD_NONE},
      {"board", SDLK_b, MOD_NONE},
      {"secondary", SDLK_LSHIFT, MOD_ANY},
      {"e_attack", SDLK_END, MOD_ANY},
      {"e_hold", SDLK_INSERT, MOD_ANY},
      {"e_return", SDLK_DELETE, MOD_ANY},
      {"e_clear", SDLK_HOME, MOD_ANY},
      {"starmap", SDLK_m, MOD_NONE},
      {"overlay", SDLK_TAB, MOD_ANY},
      {"mousefly", SDLK_x, MOD_CTRL},
      {"autobrake", SDLK_b, MOD_CTRL},
      {"log_up", SDLK_PAGEUP, MOD_NONE},
      {"log_down", SDLK_PAGEDOWN, MOD_NONE},
      {"hail", SDLK_y, MOD_NONE},
      {"autohail", SDLK_y, MOD_CTRL},
      {"mapzoomin", SDLK_KP_PLUS, MOD_ANY},
      {"mapzoomout", SDLK_KP_MINUS, MOD_ANY},
      {"screenshot", SDLK_KP_MULTIPLY, MOD_ANY},
      {"togglefullscreen", SDLK_F11, MOD_ANY},
      {"pause", SDLK_PAUSE, MOD_ANY},
      {"speed", SDLK_BACKQUOTE, MOD_ANY},
      {"menu", SDLK_ESCAPE, MOD_ANY},
      {"console", SDLK_F2, MOD_ANY},
      {"paste", SDLK_v, MOD_CTRL},
   };
   for (const FixedRow& r : fixed)
      input_bindKey(r.name, r.key, r.mod);

   // These four commands are unbound in every layout.
   for (const char* name : {"target_nextHostile", "target_prevHostile", "e_targetNext", "e_targetPrev"})
      input_unbind(name);

   // Weapon sets on the digits with any modifier, tabs on Alt + digit; 0 comes last.
   char name[32];
   for (int d = 0; d <= 9; d++) {
      // SDL's digit keycodes are the ASCII codes '0' to '9', so SDLK_0 + d is the key for digit d;
      // each digit then carries two bindings.
      SDL_Keycode key = SDLK_0 + d;
      snprintf(name, sizeof(name), "weapset%d", d);
      input_bindKey(name, key, MOD_ANY);
      snprintf(name, sizeof(name), "switchtab%d", d);
      input_bindKey(name, key, MOD_ALT);
   }
}

// Returns the key and, when asked, the type and modifier. An unknown name warns, returns -1 and
// leaves *type and *mod untouched, which input_getKeybindDisplay counts on.
int input_getKeybind(const char* name, KeybindType* type, unsigned int* mod) {
   const Keybind* k = input_find(name);
   if (k == nullptr) {
      WARN(_("Unable to get keybinding '%s', that command doesn't exist"), name);
      return -1;
   }
   if (type != nullptr)
      *type = k->type;
   if (mod != nullptr)
      *mod = k->mod;
   return k->key;
}

// Modifiers matter only for keyboard bindings, so every other type stores MOD_ANY. The disabled
// flag is not changed.
void input_setKeybind(const char* name, KeybindType type, int key, unsigned int mod) {
   Keybind* k = input_find(name);
   if (k == nullptr) {
      WARN(_("Unable to set keybinding '%s', that command doesn't exist"), name);
      return;
   }
   k->type = type;
   k->key = key;
   k->mod = (type == KEYBIND_KEYBOARD) ? mod : MOD_ANY;
}

// Searches keybind_info rather than input_keybinds, so it works before input_init; the returned
// text is the translated description.
const char* input_getKeybindDescription(const char* name) {
   for (int i = 0; i < input_numbinds; i++)
      if (strcmp(keybind_info[i].name, name) == 0)
         return _(keybind_info[i].description);
   WARN(_("Unable to get keybinding description '%s', that command doesn't exist"), name);
   return nullptr;
}

// SDLK_UNKNOWN is returned as is after the warning, so callers have to check for it.
SDL_Keycode input_keyConv(const char* name) {
   SDL_Keycode k = SDL_GetKeyFromName(name);
   if (k == SDLK_UNKNOWN)
      WARN(_("Keyname '%s' doesn't match any key."), name);
   return k;
}

// Only single modifiers and MOD_ANY have names: a combination such as Shift and Ctrl together
// gives "unknown".
const char* input_modToText(unsigned int mod) {
   switch (mod) {
      case MOD_NONE:
         return _("None");
      case MOD_SHIFT:
         return _("Shift");
      case MOD_CTRL:
         return _("Ctrl");
      case MOD_ALT:
         return _("Alt");
      case MOD_META:
         return _("Meta");
      case MOD_ANY:
         return _("Any");
      default:
         return _("unknown");
   }
}

// Left and right keys of a pair map to the same bit, and states such as Caps Lock or Num Lock are
// dropped. Ctrl+Shift gives MOD_SHIFT | MOD_CTRL, which input_keyevent matches only against
// MOD_ANY or that exact mask, so it does not fire target_prev (MOD_CTRL).
unsigned int input_translateMod(SDL_Keymod mod) {
   unsigned int mask = MOD_NONE;
   if (mod & (KMOD_LSHIFT | KMOD_RSHIFT))
      mask |= MOD_SHIFT;
   if (mod & (KMOD_LCTRL | KMOD_RCTRL))
      mask |= MOD_CTRL;
   if (mod & (KMOD_LALT | KMOD_RALT))
      mask |= MOD_ALT;
   if (mod & (KMOD_LGUI | KMOD_RGUI))
      mask |= MOD_META;
   return mask;
}

// Unknown names are ignored without a warning; the binding itself is kept.
void input_toggleEnable(const char* name, int enable) {
   Keybind* k = input_find(name);
   if (k != nullptr)
      k->disabled = !enable;
}

// Both loops do nothing while the table does not exist.
void input_enableAll(void) {
   for (int i = 0; input_keybinds != nullptr && i < input_numbinds; i++)
      input_keybinds[i].disabled = 0;
}

void input_disableAll(void) {
   for (int i = 0; input_keybinds != nullptr && i < input_numbinds; i++)
      input_keybinds[i].disabled = 1;
}

// Returns the first command, in table order, that the given binding would collide with: same type
// and key and, for the keyboard, modifiers that are equal or where either side is MOD_ANY. Asking
// for T with MOD_ALT skips target_next (MOD_NONE) and target_prev (MOD_CTRL); asking with MOD_ANY
// hits target_next.
const char* input_keyAlreadyBound(KeybindType type, int key, unsigned int mod) {
   for (int i = 0; input_keybinds != nullptr && i < input_numbinds; i++) {
      const Keybind* k = &input_keybinds[i];
      if (k->type != type || k->key != key)
         continue;
      if (type == KEYBIND_KEYBOARD && k->mod != mod && k->mod != MOD_ANY && mod != MOD_ANY)
         continue;
      return k->name;
   }
   return nullptr;
}

/*
 * The player-facing text of a binding.
 */

// Drops a UTF-8 sequence that a cut left incomplete at the end of the text.
static void input_trimPartialUtf8(char* buf) {
   // Steps back over continuation bytes (10xxxxxx) to the lead byte and compares the bytes present
   // with the length that lead announces. A text ending in 0xE2 0x82 has a three-byte lead but
   // only two bytes, so it is cut at the 0xE2. A text ending in ASCII is left as is, and so is one
   // made only of continuation bytes.
   size_t len = strlen(buf);
   size_t start = len;
   while (start > 0 && ((unsigned char)buf[start - 1] & 0xC0) == 0x80)
      start--;
   if (start == 0)
      return;
   unsigned char lead = (unsigned char)buf[start - 1];
   size_t need = (lead >= 0xF0) ? 4 : (lead >= 0xE0) ? 3 : (lead >= 0xC0) ? 2 : 1;
   if (len - (start - 1) < need)
      buf[start - 1] = '\0';
}

// A null buffer or a size of 0 or less is left untouched. The modifier prefix is written only for
// a real modifier, so MOD_NONE and MOD_ANY show the key alone; joystick bindings show their axis,
// button or hat number. Because the text may be cut at size, a split character at the end is
// removed last.
void input_getKeybindDisplay(const char* name, char* buf, int size) {
   if (buf == nullptr || size <= 0)
      return;
   buf[0] = '\0';
   KeybindType type = KEYBIND_NULL; // an unknown name (warned about) shows as unbound
   unsigned int mod = MOD_NONE;
   int key = input_getKeybind(name, &type, &mod);
   size_t n = (size_t)size;
   switch (type) {
      case KEYBIND_KEYBOARD: {
         int pos = 0;
         // The blanks round the plus are no-break spaces, so a wrapped message
         // never splits a key combination.
         if (mod != MOD_NONE && mod != MOD_ANY)
            pos = scnprintf(buf, n, _("%s\u00a0+\u00a0"), input_modToText(mod));
         // ASCII letters are shown upper-case: 'q' (113) minus 32 gives 'Q'. Other keys use SDL's
         // key name, passed through translation.
         if (key < 256 && ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')))
            scnprintf(buf + pos, n - (size_t)pos, _("%c"), key - ((key >= 'a') ? 'a' - 'A' : 0));
         else
            scnprintf(buf + pos, n - (size_t)pos, _("%s"), _(SDL_GetKeyName(key)));
         break;
      }
      case KEYBIND_JAXISPOS:
         scnprintf(buf, n, _("joy axis %d+"), key);
         break;
      case KEYBIND_JAXISNEG:
         scnprintf(buf, n, _("joy axis %d-"), key);
         break;
      case KEYBIND_JBUTTON:
         scnprintf(buf, n, _("joy button %d"), key);
         break;
      case KEYBIND_JHAT_UP:
         scnprintf(buf, n, _("joy hat %d up"), key);
         break;
      case KEYBIND_JHAT_DOWN:
         scnprintf(buf, n, _("joy hat %d down"), key);
         break;
      case KEYBIND_JHAT_LEFT:
         scnprintf(buf, n, _("joy hat %d left"), key);
         break;
      case KEYBIND_JHAT_RIGHT:
         scnprintf(buf, n, _("joy hat %d right"), key);
         break;
      default:
         scnprintf(buf, n, "%s", _("Not bound"));
         break;
   }
   input_trimPartialUtf8(buf);
}


/*
 * Event routing.
 */

#define KEY_PRESS (1.)
// Commands get +1 for a press and -1 for a release; kabs separately carries an axis magnitude, and
// is -1 when the event is digital.
#define KEY_RELEASE (-1.)

// Called for every event that no open window consumed, apart from pointer events while a window is
// open.
void (*input_gameHook)(const SDL_Event* event) = nullptr;

// Key repeat: the command repeated (-1 none), the tick count of the press that
// armed it and the repeats sent since.
static int repeat_key = -1;
static uint32_t repeat_keyTimer = 0;
static int repeat_keyCounter = 0;
// Tick of the last thrust press, read and updated by input_doubleTap.
uint32_t input_accelLast = 0;

static int input_isMouseEvent(const SDL_Event* event) {
   return event->type == SDL_MOUSEMOTION || event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP;
}

// Turns a clipboard paste into one text event per UTF-8 character; 1 when the
// key event was the paste binding. The clipboard is asked only for that key: on
// X11 asking means a round trip to the program that owns the clipboard (a second
// of waiting when it does not answer), which no other key typed should cost.
static int input_paste_event(const SDL_Event* event) {
   // Only a key-down matching the paste binding's key and sharing at least one modifier bit with
   // it counts, so Ctrl+Shift+V pastes as well as Ctrl+V. Text input must be enabled. When the
   // clipboard read fails, the key is still consumed, so no command sees it.
   if (event->type != SDL_KEYDOWN || input_paste == nullptr)
      return 0;
   unsigned int mask = input_translateMod((SDL_Keymod)event->key.keysym.mod);
   if (event->key.keysym.sym != input_paste->key || (mask & input_paste->mod) == 0)
      return 0;
   if (SDL_EventState(SDL_TEXTINPUT, SDL_QUERY) != SDL_ENABLE || !SDL_HasClipboardText())
      return 0;
   char* txt = SDL_GetClipboardText();
   if (txt == nullptr)
      return 1;
   // One event per character: its 1 to 4 bytes, never past the terminating zero.
   size_t i = 0;
   while (txt[i] != '\0') {
      unsigned char lead = (unsigned char)txt[i];
      // A continuation or invalid lead byte counts as a one-byte character; the inner loop stops
      // at the terminator, so a sequence cut short at the end is sent with the bytes it has. Each
      // piece is at most 4 bytes plus the zero, which fits SDL's text event buffer.
      size_t len = (lead >= 0xF0) ? 4 : (lead >= 0xE0) ? 3 : (lead >= 0xC0) ? 2 : 1;
      SDL_Event ev{};
      ev.type = SDL_TEXTINPUT;
      ev.text.timestamp = SDL_GetTicks();
      size_t n = 0;
      while (n < len && txt[i] != '\0')
         ev.text.text[n++] = txt[i++];
      ev.text.text[n] = '\0';
      SDL_PushEvent(&ev);
   }
   SDL_free(txt);
   return 1;
}

// The order matters: pointer events reset the cursor's hide timer before anything can consume
// them, a paste ends the handling, and an open window gets the first chance; only what is left
// reaches the game hook, the mouse handler and the command dispatch.
void input_handle(SDL_Event* event) {
   /* 1: pointer activity shows the cursor and restarts its hide timer. */
   if (input_isMouseEvent(event)) {
      // Three seconds; input_update hides the cursor when this runs out and nothing holds it.
      input_mouseTimer = 3.;
      SDL_ShowCursor(SDL_ENABLE);
   }

   /* 2: a paste into the focused field. */
   if (input_paste_event(event))
      return;

   /* 3: the top window first; pointer events stay with the windows. */
   if (toolkit_open) {
      if (toolkit_input(event))
         return;
      if (input_isMouseEvent(event))
         return;
      // Events that pass through an open window reset the viewport before they reach the game.
      gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
   }

   if (input_gameHook != nullptr)
      input_gameHook(event);

   /* 4: the mouse in space: the GUI script, the "mouse" hook, mouse flight and clicks. */
   if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) {
      // Mouse buttons go only to the mouse handler, never to the key commands.
      input_mouseEvent(event);
      return;
   }

   /* 5: by event type. */
   switch (event->type) {
      case SDL_KEYDOWN:
         // SDL's own key repeats are dropped: repeats are generated by input_update from the
         // configured delay and frequency.
         if (!event->key.repeat)
            input_keyevent(1, event->key.keysym.sym, (SDL_Keymod)event->key.keysym.mod);
         break;
      case SDL_KEYUP:
         if (!event->key.repeat)
            input_keyevent(-1, event->key.keysym.sym, (SDL_Keymod)event->key.keysym.mod);
         break;
      case SDL_JOYAXISMOTION: {
         int v = event->jaxis.value;
         // The axis value is scaled to a 0..1 magnitude: -16384 gives about 0.5 and presses the
         // JAXISNEG bindings on that axis; a value of 0 releases both directions, disabled or not.
         double kabs = fabs((double)v * (1. / 32767.));
         for (int i = 0; i < input_numbinds; i++) {
            const Keybind* k = &input_keybinds[i];
            if (k->key != event->jaxis.axis)
               continue;
            if (v > 0 && k->type == KEYBIND_JAXISPOS && !k->disabled)
               input_key(i, KEY_PRESS, kabs, 0);
            else if (v < 0 && k->type == KEYBIND_JAXISNEG && !k->disabled)
               input_key(i, KEY_PRESS, kabs, 0);
            else if (v == 0 && (k->type == KEYBIND_JAXISPOS || k->type == KEYBIND_JAXISNEG))
               input_key(i, KEY_RELEASE, 0., 0);
         }
         break;
      }
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
         // A button release reaches every binding on that button, disabled ones included, so a
         // command disabled while held is still let go.
         for (int i = 0; i < input_numbinds; i++) {
            const Keybind* k = &input_keybinds[i];
            if (k->type != KEYBIND_JBUTTON || k->key != event->jbutton.button)
               continue;
            if (event->type == SDL_JOYBUTTONUP)
               input_key(i, KEY_RELEASE, -1., 0);
            else if (!k->disabled)
               input_key(i, KEY_PRESS, -1., 0);
         }
         break;
      case SDL_JOYHATMOTION:
         for (int i = 0; i < input_numbinds; i++) {
            const Keybind* k = &input_keybinds[i];
            if (k->key != event->jhat.hat)
               continue;
            int bit;
            // Non-hat bindings whose key happens to equal the hat number are skipped through the
            // default branch.
            switch (k->type) {
               case KEYBIND_JHAT_UP:
                  bit = SDL_HAT_UP;
                  break;
               case KEYBIND_JHAT_RIGHT:
                  bit = SDL_HAT_RIGHT;
                  break;
               case KEYBIND_JHAT_DOWN:
                  bit = SDL_HAT_DOWN;
                  break;
               case KEYBIND_JHAT_LEFT:
                  bit = SDL_HAT_LEFT;
                  break;
               default:
                  continue;
            }
            // Every direction not held is released, pressed before or not.
            if (!(event->jhat.value & bit))
               input_key(i, KEY_RELEASE, -1., 0);
            else if (!k->disabled)
               input_key(i, KEY_PRESS, -1., 0);
         }
         break;
      case SDL_MOUSEWHEEL:
      case SDL_MOUSEMOTION:
         input_mouseEvent(event);
         break;
      default:
         break;
   }
}

// An event of 1 is a press and anything else a release. A press needs the binding's modifier to
// equal the translated mask exactly or to be MOD_ANY.
void input_keyevent(int event, SDL_Keycode key, SDL_Keymod mod) {
   if (input_keybinds == nullptr)
      return;
   unsigned int mask = input_translateMod(mod);
   // Every matching binding fires, in table order (Alt+1 is a weapon set and a tab).
   for (int i = 0; i < input_numbinds; i++) {
      const Keybind* k = &input_keybinds[i];
      if (k->type != KEYBIND_KEYBOARD || k->key != key)
         continue;
      if (event == 1) {
         if (!k->disabled && (k->mod == MOD_ANY || k->mod == mask))
            input_key(i, KEY_PRESS, -1., 0);
      } else
         // Releases reach every command on the key, whatever was let go first.
         input_key(i, KEY_RELEASE, -1., 0);
   }
}

/*
 * The mouse cursor: shown while anything holds it, hidden 3 s after the last
 * hold is released or the pointer last moved.
 */

int input_mouseCounter = 1; // start-up holds the cursor until the toolkit is set up
// A value of 0 or below means no hide is pending; input_update only counts down a positive timer.
double input_mouseTimer = -1.;
void* input_lastClicked = nullptr;
uint32_t input_mouseClickLast = 0;

// Each call takes a hold on the cursor; input_mouseHide gives one back.
void input_mouseShow(void) {
   SDL_ShowCursor(SDL_ENABLE);
   input_mouseCounter++;
}

// When the last hold goes, the counter is clamped at 0 and the three-second hide timer starts
// instead of hiding at once.
void input_mouseHide(void) {
   input_mouseCounter--;
   if (input_mouseCounter <= 0) {
      input_mouseTimer = 3.;
      input_mouseCounter = 0;
   }
}

// A repeat falls due at press tick + delay + repeats so far × frequency: with delay 300, frequency
// 30 and a press at tick 1000, repeats are due at 1300, 1330, 1360 and so on. A delay of 0 turns
// repeat off.
void input_update(double dt) {
   if (input_mouseTimer > 0.) {
      input_mouseTimer -= dt;
      // At exactly 0 the timer would stop without hiding the cursor.
      if (input_mouseTimer <= 0. && input_mouseCounter < 1)
         SDL_ShowCursor(SDL_DISABLE);
   }

   // One repeat per frame at most, on the engine clock.
   if (conf.repeat_delay != 0 && repeat_key != -1) {
      uint32_t now = velk_ticks();
      uint32_t due = repeat_keyTimer + (uint32_t)conf.repeat_delay +
                     (uint32_t)repeat_keyCounter * (uint32_t)conf.repeat_freq;
      if (now >= due) {
         repeat_keyCounter++;
         // Repeats carry kabs 0 and repeat 1, so commands gated with G_NOREP ignore them.
         input_key(repeat_key, KEY_PRESS, 0., 1);
      }
   }
}

/*
 * Commands.
 */

// Gates: a command acts only when every gate of its row holds.
enum {
   G_WINDOW = 1 << 0,  // no toolkit window is open
   G_SHIP = 1 << 1,    // the player has a ship
   G_ALIVE = 1 << 2,   // the player's pilot is not dead
   G_NOHYP = 1 << 3,   // not preparing, starting or in hyperspace
   G_NOLAND = 1 << 4,  // not landed and not landing
   G_NOREP = 1 << 5,   // not a generated repeat
   G_PRESS = 1 << 6,   // a press
   G_ESCORTS = 1 << 7, // the player has at least one escort
};
// The usual gate set for flight commands: no window open, a live ship, and presses only.
#define G_FLIGHT (G_WINDOW | G_SHIP | G_ALIVE | G_PRESS)

static int input_inHyperspace(const Pilot* p) {
   return pilot_isFlag(p, PILOT_HYP_PREP) || pilot_isFlag(p, PILOT_HYP_BEGIN) || pilot_isFlag(p, PILOT_HYPERSPACE);
}

// Returns 1 only when every requested gate holds. G_PRESS compares with KEY_PRESS exactly, so
// releases never pass it: letting go of T does nothing for "target_next".
static int input_gatesHold(unsigned int gates, double value, int repeat) {
   if ((gates & G_WINDOW) && toolkit_open)
      return 0;
   if ((gates & G_SHIP) && player.p == nullptr)
      return 0;
   // The gates below look at the pilot, so they need the ship as well.
   if ((gates & (G_ALIVE | G_NOHYP | G_NOLAND | G_ESCORTS)) && player.p == nullptr)
      return 0;
   if ((gates & G_ALIVE) && pilot_isFlag(player.p, PILOT_DEAD))
      return 0;
   if ((gates & G_NOHYP) && input_inHyperspace(player.p))
      return 0;
   if ((gates & G_NOLAND) && (landed || pilot_isFlag(player.p, PILOT_LANDING)))
      return 0;
   if ((gates & G_NOREP) && repeat)
      return 0;
   if ((gates & G_PRESS) && value != KEY_PRESS)
      return 0;
   if ((gates & G_ESCORTS) && array_size(player.p->escorts) == 0)
      return 0;
   return 1;
}

// 0 when there is no ship.
static unsigned int input_targetId(void) {
   return (player.p != nullptr) ? player.p->target : 0;
}

// Part of a thrust press: a second press within 250 ms lights the afterburner.
static void input_doubleTap(void) {
   // Unsigned subtraction keeps the interval right across a wrap of the tick counter. Presses at
   // 5000 and 5200 are 200 ms apart and light the afterburner. The time is recorded on every
   // press, whether the afterburner was lit or not.
   uint32_t now = velk_ticks();
   if (conf.doubletap_afterburn && !toolkit_open && player.p != nullptr && !pilot_isFlag(player.p, PILOT_DEAD) &&
       !input_inHyperspace(player.p) && (uint32_t)(now - input_accelLast) <= 250)
      pilot_afterburn(player.p);
   input_accelLast = now;
}

// kabs >= 0 marks an axis: an axis at rest sends kabs 0, which sets zero thrust through the first
// branch and leaves PF_ACCEL as it was. Digital presses set full thrust, and their release also
// ends the afterburner.
static void cmd_accel(double value, double kabs) {
   if (kabs >= 0.) {
      player_restoreControl(RC_MOVEMENT, nullptr);
      player_accel(kabs);
   } else if (value == KEY_PRESS) {
      player_restoreControl(RC_MOVEMENT, nullptr);
      player_setFlag(PF_ACCEL);
      player_accel(1.);
      input_doubleTap();
   } else if (value == KEY_RELEASE) {
      player_acc = 0.;
      player_rmFlag(PF_ACCEL);
      if (player.p != nullptr)
         pilot_afterburnOver(player.p);
   }
}

// Same scheme as cmd_accel for one turning direction: the axis magnitude, or 1 for a key, goes to
// *turn; an axis at rest writes 0 but leaves the flag set.
static void cmd_turn(double value, double kabs, double* turn, PlayerFlag flag) {
   if (kabs >= 0.) {
      player_restoreControl(RC_MOVEMENT, nullptr);
      *turn = kabs;
      player_setFlag(flag);
   } else if (value == KEY_PRESS) {
      player_restoreControl(RC_MOVEMENT, nullptr);
      *turn = 1.;
      player_setFlag(flag);
   } else if (value == KEY_RELEASE) {
      *turn = 0.;
      player_rmFlag(flag);
   }
}

// Escort orders: the attack order hands the target over as a Lua pilot value.
static void cmd_escortAttack(void) {
   // Only a target that exists, is not the player and is not of the player's faction can be
   // attacked. escort_command is given stack index -1, where the pushed pilot lies, and the pilot
   // is popped afterwards whatever the result; the message appears only if player.p is still the
   // same pilot.
   Pilot* t = pilot_get(player.p->target);
   if (t == nullptr || t->faction == player.p->faction || t == player.p)
      return;
   const Pilot* self = player.p;
   lua_pushpilot(velkL, t->id);
   if (array_size(player.p->escorts) > 0 && escort_command(player.p, "e_attack", -1) == 0 && player.p == self)
      player_message(_("#FEscorts:#0 Attacking %s."), t->name.c_str());
   lua_pop(velkL, 1);
}

static void cmd_escortOrder(const char* order, const char* msg) {
   // The message appears only when the order returned 0 and player.p is still the same pilot
   // afterwards.
   const Pilot* self = player.p;
   if (escort_command(player.p, order, 0) == 0 && player.p == self)
      player_messageRaw(msg);
}

// The escape jump: out of the system's danger without a jump point.
static void cmd_localJump(void) {
   // Checked twice: the quick checks run before player_restoreControl, the full set after it on
   // the pilot read again. The jump sets the local-jump and hyperspace flags with a timer of 5 ×
   // (0.75 + 0.25 r) seconds, 3.75 to 5 s for r from 0 to 1.
   Pilot* p = player.p;
   if (p->fuel < p->fuel_consumption) {
      player_message("%s", _("#rNot enough fuel to perform escape jump."));
      return;
   }
   if (pilot_isFlag(p, PILOT_TAKINGOFF) || pilot_isFlag(p, PILOT_LANDING) || pilot_isFlag(p, PILOT_HYPERSPACE) ||
       pilot_isDisabled(p))
      return;
   player_restoreControl(RC_MOVEMENT, nullptr);
   // Restoring control may have run scripts that changed the pilot.
   p = player.p;
   if (p == nullptr || pilot_isFlag(p, PILOT_MANUAL_CONTROL) || p->fuel < p->fuel_consumption ||
       pilot_isFlag(p, PILOT_TAKINGOFF) || pilot_isFlag(p, PILOT_LANDING) || pilot_isFlag(p, PILOT_HYP_PREP) ||
       pilot_isFlag(p, PILOT_HYPERSPACE) || pilot_isDisabled(p))
      return;
   p->turn = 0.;
   p->thrust = 0.;
   pilot_setFlag(p, PILOT_LOCALJUMP);
   pilot_setFlag(p, PILOT_HYP_PREP);
   pilot_setFlag(p, PILOT_HYPERSPACE);
   p->ptimer = 5. * (0.75 + 0.25 * randfp());
   p->timer[0] = -2.; // -1 would ask for the jump sound cue
}

static int input_autonavAtPlanet(void) {
   return player_isFlag(PF_AUTONAV) && (player.autonav == AN_TO_PLANET || player.autonav == AN_PLANET_BRAKE);
}

// With auto-landing on, each press steps the nav target round the planets until player_checkLand
// gives something other than 3, stopping when it is back at the start or has no target; the nav
// sound then plays and player_land runs with silent set. Then a result of 3 or no target calls
// player_land(1), 0 ends here, 1 is tried once more, and 1 or 2 hands a landable planet to
// autonav.
static void cmd_land(void) {
   int silent = 0;
   /* 2: landing again while auto-landing switches to the next planet that accepts. */
   if (input_autonavAtPlanet() && !player_isFlag(PF_AUTONAV_NO_LAND)) {
      int t = player.p->nav_planet;
      for (;;) {
         player_targetPlanet(1);
         int r = player_checkLand(0, 1);
         if (player.p->nav_planet == t || player.p->nav_planet == -1)
            break;
         if (r != 3) {
            if (!sound_disabled && snd_nav >= 0)
               sound_playGroup(player_gui_group, snd_nav, 1);
            silent = 1;
            break;
         }
      }
   }
   /* 3-5. */
   int r = player_land(0, silent);
   if (r == 3 || player.p->nav_planet < 0) {
      player_land(1, silent);
      return;
   }
   if (r == 0)
      return;
   /* 6: too far or not yet cleared: let autonav take the ship there. */
   Planet* pnt = (cur_system != nullptr && player.p->nav_planet < array_size(cur_system->planets))
                    ? cur_system->planets[player.p->nav_planet]
                    : nullptr;
   if (r == 1)
      r = player_land(0, silent);
   // nav_planet is not negative here, since a negative one returned above, so the planet lookup
   // only had to check the upper bound.
   if ((r == 1 || r == 2) && pnt != nullptr && planet_hasService(pnt, PLANET_SERVICE_LAND)) {
      player_rmFlag(PF_AUTONAV_NO_LAND);
      player_autonavPnt(pnt->name.c_str());
      player_message("%s", _("#oAutonav: auto-landing sequence engaged."));
   }
}

// A jump already heading for the jump point retargets first. When player_jump(0) returns 0, a
// chosen jump point is reached by autonav with preemption set; without one, control is restored
// and player_jump(1) is called.
static void cmd_jump(void) {
   if (player_isFlag(PF_AUTONAV) && (player.autonav == AN_TO_JUMP || player.autonav == AN_JUMP_BRAKE))
      player_targetHyperspace();
   if (player_jump(0))
      return;
   if (player.p->nav_hyperspace != -1) {
      preemption = 1;
      player_autonavStart();
   } else {
      player_restoreControl(RC_COMMAND, nullptr);
      player_jump(1);
   }
}

// The overlay map: a tap toggles it, a hold longer than 300 ms shows it while held.
static uint32_t ovr_opened = 0;
// Example: a press at tick 1000 opens the map; a release at 1200 leaves it open (a tap), one at
// 1500 closes it (a hold). A press while open closes it, and the release that follows finds it
// closed.
static void cmd_overlay(double value) {
   if (value == KEY_PRESS) {
      if (ovr_open)
         ovr_setOpen(0);
      else {
         ovr_setOpen(1);
         ovr_refresh();
         ovr_opened = velk_ticks();
      }
   } else if (value == KEY_RELEASE) {
      if ((uint32_t)(velk_ticks() - ovr_opened) > 300 && ovr_open)
         ovr_setOpen(0);
   }
}

// Mouse flight keeps the cursor held visible for as long as it is on; turning it off gives the
// hold back.
static void cmd_mousefly(void) {
   if (!player_isFlag(PF_MOUSE_FLIGHT)) {
      input_mouseShow();
      player_message("%s", _("#oMouse flying enabled."));
      player_setFlag(PF_MOUSE_FLIGHT);
   } else {
      input_mouseHide();
      player_rmFlag(PF_MOUSE_FLIGHT);
      player_message("%s", _("#rMouse flying disabled."));
   }
}

// Above a speed of 5 the ship brakes first, with a flag that leads into cooldown; slower, it
// starts cooling down at once. Refused with no ship, during take-off, under manual control, when
// disabled, or with a cooldown already running.
static void cmd_autobrake(void) {
   player_restoreControl(RC_BRAKE, nullptr);
   Pilot* p = player.p;
   if (p == nullptr || pilot_isFlag(p, PILOT_TAKINGOFF) || pilot_isFlag(p, PILOT_MANUAL_CONTROL) ||
       pilot_isDisabled(p) || pilot_isFlag(p, PILOT_COOLDOWN))
      return;
   if (vect_odist(&p->solid.vel) > 5.) {
      pilot_setFlag(p, PILOT_BRAKE);
      pilot_setFlag(p, PILOT_COOLDOWN_BRAKE);
   } else
      pilot_cooldown(p);
}

// Finds the first hailing pilot in pilot_stack order.
static int input_anyHailing(Pilot** first) {
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_isFlag(pilot_stack[i], PILOT_HAILING)) {
         if (first != nullptr)
            *first = pilot_stack[i];
         return 1;
      }
   return 0;
}

// Targets the first hailer and hails it; if no pilot is left hailing afterwards, the hail timer
// and counter are reset.
static void cmd_autohail(void) {
   Pilot* hailer = nullptr;
   if (!input_anyHailing(&hailer)) {
      player_message("%s", _("#rYou haven't been hailed by any pilots."));
      return;
   }
   pilot_setTarget(player.p, hailer->id);
   gui_setTarget();
   player_hail();
   if (!input_anyHailing(nullptr)) {
      player_hailTimer = 0.;
      player_hailCounter = 0;
   }
}

// Only a pause from this key sets player_paused.
static void cmd_pause(void) {
   if (paused)
      unpause_game();
   else {
      pause_game();
      player_paused = 1;
   }
}

// Cycles the speed 1, 2, 4 and back to 1; any value of 4 or more resets to 1.
static void cmd_speed(void) {
   player.speed = (player.speed < 4.) ? player.speed * 2. : 1.;
   player_autonavResetSpeed();
}

// One row per command with work of its own; the others ("switchtab", "paste")
// are read where they are used.
struct InputCommand {
   const char* name;
   unsigned int gates;
   // Receives the event value, the axis magnitude and the repeat flag; a row runs only when
   // input_gatesHold accepts its gates.
   void (*act)(double value, double kabs, int repeat);
};

// clang-format off
static const InputCommand input_commands[] = {
   {"accel", G_NOREP, [](double v, double a, int) { cmd_accel(v, a); }},
   {"reverse", G_NOREP, [](double v, double, int) {
       if (v == KEY_PRESS) {
          player_restoreControl(RC_MOVEMENT, nullptr);
          player_setFlag(PF_REVERSE);
       } else if (v == KEY_RELEASE && player_isFlag(PF_REVERSE)) {
          // A reverse release cancels thrust only when reverse was on and thrust is not held on
          // its own.
          player_rmFlag(PF_REVERSE);
          if (!player_isFlag(PF_ACCEL))
             player_acc = 0.;
       }
    }},
   {"left", G_NOREP, [](double v, double a, int) { cmd_turn(v, a, &player_left, PF_TURN_LEFT); }},
   {"right", G_NOREP, [](double v, double a, int) { cmd_turn(v, a, &player_right, PF_TURN_RIGHT); }},
   {"face", G_NOREP, [](double v, double, int) {
       if (v == KEY_PRESS) {
          player_restoreControl(RC_MOVEMENT, nullptr);
          player_setFlag(PF_FACE);
       } else if (v == KEY_RELEASE)
          player_rmFlag(PF_FACE);
    }},
   {"primary", G_SHIP | G_ALIVE | G_NOREP, [](double v, double, int) {
       if (v == KEY_PRESS)
          player_setFlag(PF_FIRE_PRIMARY);
       else if (v == KEY_RELEASE)
          player_rmFlag(PF_FIRE_PRIMARY);
    }},
   {"secondary", G_SHIP | G_ALIVE | G_NOHYP | G_NOREP, [](double v, double, int) {
       if (v == KEY_PRESS)
          player_setFlag(PF_FIRE_SECONDARY);
       else if (v == KEY_RELEASE)
          player_rmFlag(PF_FIRE_SECONDARY);
    }},
   {"target_next", G_FLIGHT, [](double, double, int) { player_targetNext(0); }},
   {"target_prev", G_FLIGHT, [](double, double, int) { player_targetPrev(0); }},
   {"target_nearest", G_FLIGHT, [](double, double, int) { player_targetNearest(); }},
   {"target_nextHostile", G_FLIGHT, [](double, double, int) { player_targetNext(1); }},
   {"target_prevHostile", G_FLIGHT, [](double, double, int) { player_targetPrev(1); }},
   {"target_hostile", G_FLIGHT, [](double, double, int) { player_targetHostile(); }},
   {"target_clear", G_FLIGHT, [](double, double, int) { player_targetClear(); }},
   {"follow", G_FLIGHT | G_NOHYP, [](double, double, int) {
       // A target equal to the player's own id counts as none: the nearest ship is tried, and if
       // the target is still the player's own id nothing is followed.
       if (input_targetId() == player.p->id)
          player_targetNearest();
       if (input_targetId() == player.p->id)
          player_message("%s", _("#rNo targets available to follow."));
       else {
          player_restoreControl(RC_COMMAND, nullptr);
          player_autonavPil(input_targetId());
       }
    }},
   {"board", G_FLIGHT | G_NOHYP | G_NOREP, [](double, double, int) {
       player_restoreControl(RC_COMMAND, nullptr);
       // Autonav goes to the target only when player_board returns 1.
       if (player_board() == 1)
          player_autonavBoard(input_targetId());
    }},
   {"e_targetNext", G_FLIGHT | G_NOREP, [](double, double, int) { player_targetEscort(0); }},
   {"e_targetPrev", G_FLIGHT | G_NOREP, [](double, double, int) { player_targetEscort(1); }},
   {"e_attack", G_FLIGHT | G_NOREP, [](double, double, int) { cmd_escortAttack(); }},
   {"e_hold", G_FLIGHT | G_NOREP | G_ESCORTS, [](double, double, int) {
       cmd_escortOrder("e_hold", _("#FEscorts#0: Holding formation."));
    }},
   {"e_return", G_FLIGHT | G_NOREP | G_ESCORTS, [](double, double, int) {
       cmd_escortOrder("e_return", _("#FEscorts:#0 Returning to ship."));
    }},
   {"e_clear", G_FLIGHT | G_NOREP | G_ESCORTS, [](double, double, int) {
       cmd_escortOrder("e_clear", _("#FEscorts:#0 Clearing orders."));
    }},
   {"local_jump", G_FLIGHT | G_NOHYP, [](double, double, int) { cmd_localJump(); }},
   {"autonav", G_FLIGHT | G_NOHYP, [](double, double, int) { player_autonavStart(); }},
   {"target_planet", G_FLIGHT | G_NOHYP | G_NOLAND, [](double, double, int) { player_targetPlanet(0); }},
   {"land", G_FLIGHT | G_NOHYP | G_NOLAND, [](double, double, int) { cmd_land(); }},
   {"thyperspace", G_SHIP | G_ALIVE | G_NOHYP | G_NOLAND | G_NOREP | G_PRESS,
    [](double, double, int) { player_targetHyperspace(); }},
   {"starmap", G_SHIP | G_ALIVE | G_NOHYP | G_NOREP | G_PRESS, [](double, double, int) { map_open(); }},
   {"jump", G_WINDOW | G_SHIP | G_NOREP | G_PRESS, [](double, double, int) { cmd_jump(); }},
   {"overlay", G_WINDOW | G_SHIP | G_ALIVE | G_NOREP, [](double v, double, int) { cmd_overlay(v); }},
   {"mousefly", G_SHIP | G_ALIVE | G_NOREP | G_PRESS, [](double, double, int) { cmd_mousefly(); }},
   {"autobrake", G_SHIP | G_ALIVE | G_NOHYP | G_NOLAND | G_NOREP | G_PRESS,
    [](double, double, int) { cmd_autobrake(); }},
   {"log_up", G_FLIGHT, [](double, double, int) { gui_messageScrollUp(); }},
   {"log_down", G_FLIGHT, [](double, double, int) { gui_messageScrollDown(); }},
   {"autohail", G_FLIGHT | G_NOHYP | G_NOREP, [](double, double, int) {
       // Also refused under manual control or while the ship is disabled.
       if (!pilot_isFlag(player.p, PILOT_MANUAL_CONTROL) && !pilot_isDisabled(player.p))
          cmd_autohail();
    }},
   {"hail", G_FLIGHT | G_NOHYP | G_NOREP, [](double, double, int) { player_hail(); }},
   {"mapzoomin", G_FLIGHT, [](double, double, int) { gui_setRadarRel(-1); }},
   {"mapzoomout", G_FLIGHT, [](double, double, int) { gui_setRadarRel(1); }},
   {"screenshot", G_PRESS, [](double, double, int) { player_screenshot(); }},
   {"togglefullscreen", G_NOREP | G_PRESS,
    [](double, double, int) { opt_setVideoMode(conf.width, conf.height, !conf.fullscreen, 0); }},
   {"pause", G_WINDOW | G_NOREP | G_PRESS, [](double, double, int) { cmd_pause(); }},
   {"speed", G_NOREP | G_PRESS, [](double, double, int) {
       // Refused while PF_CINEMATICS_NO_SPEEDUP is set.
       if (!player_isFlag(PF_CINEMATICS_NO_SPEEDUP))
          cmd_speed();
    }},
   {"menu", G_SHIP | G_ALIVE | G_NOREP | G_PRESS, [](double, double, int) { menu_small(); }},
   {"info", G_SHIP | G_ALIVE | G_NOHYP | G_NOREP | G_PRESS, [](double, double, int) { menu_info(0); }},
   {"console", G_SHIP | G_ALIVE | G_NOREP | G_PRESS, [](double, double, int) { cli_open(); }},
};
// clang-format on

void input_key(int keynum, double value, double kabs, int repeat) {
   // Out-of-range numbers are ignored entirely, the hook included.
   if (keynum < 0 || keynum >= input_numbinds)
      return;
   const char* name = keybind_info[keynum].name;

   /* 1: key repeat bookkeeping: a real press arms it, any release stops it. */
   if (conf.repeat_delay != 0) {
      // Any non-repeat press arms repeat for this command, replacing the one before; a release of
      // any command stops it.
      if (value == KEY_PRESS && !repeat) {
         repeat_key = keynum;
         repeat_keyTimer = velk_ticks();
         repeat_keyCounter = 0;
      } else if (value == KEY_RELEASE) {
         repeat_key = -1;
         repeat_keyTimer = 0;
         repeat_keyCounter = 0;
      }
   }

   /* 2: the command's own work, when its gates hold. */
   if (strncmp(name, "weapset", 7) == 0) {
      if (input_gatesHold(G_SHIP | G_ALIVE, value, repeat)) {
         // The digit after "weapset" picks the set: 1 to 9 become 0 to 8, and 0 becomes 9.
         int d = name[7] - '0';
         player_weapSetPress((d == 0) ? 9 : d - 1, value, repeat);
      }
   } else {
      // Looked up by name; the first matching row decides, and a command with no row, such as a
      // tab switch or paste, does nothing here.
      for (const InputCommand& c : input_commands)
         if (strcmp(c.name, name) == 0) {
            if (input_gatesHold(c.gates, value, repeat))
               c.act(value, kabs, repeat);
            break;
         }
   }

   /* 3: the "input" hook sees every command event, refused ones included. */
   HookParam hparam[3];
   hparam[0].type = HOOK_PARAM_STRING;
   hparam[0].u.str = name;
   hparam[1].type = HOOK_PARAM_BOOL;
   // True for presses, repeats included, and false for releases.
   hparam[1].u.b = (value > 0.);
   hparam[2].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("input", hparam);
}

