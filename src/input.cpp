// Input commands and key bindings: the command table, the binding table and the
// built-in keyboard layouts.
#include "input.hpp"
#include "input_click.hpp"

#include <cstring>
#include <initializer_list>

#include "log.hpp"
#include "opengl.hpp"
#include "toolkit.hpp"
#include "vstring.hpp"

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

const int input_numbinds = sizeof(keybind_info) / sizeof(keybind_info[0]) - 1;
static_assert(sizeof(keybind_info) / sizeof(keybind_info[0]) - 1 == 66, "66 input commands");

Keybind* input_keybinds = nullptr;
Keybind* input_paste = nullptr;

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
   input_setKeybind(name, KEYBIND_KEYBOARD, key, mod);
}
static void input_unbind(const char* name) {
   input_setKeybind(name, KEYBIND_NULL, 0, MOD_ANY);
}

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

   for (const char* name : {"target_nextHostile", "target_prevHostile", "e_targetNext", "e_targetPrev"})
      input_unbind(name);

   // Weapon sets on the digits with any modifier, tabs on Alt + digit; 0 comes last.
   char name[32];
   for (int d = 0; d <= 9; d++) {
      SDL_Keycode key = SDLK_0 + d;
      snprintf(name, sizeof(name), "weapset%d", d);
      input_bindKey(name, key, MOD_ANY);
      snprintf(name, sizeof(name), "switchtab%d", d);
      input_bindKey(name, key, MOD_ALT);
   }
}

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

const char* input_getKeybindDescription(const char* name) {
   for (int i = 0; i < input_numbinds; i++)
      if (strcmp(keybind_info[i].name, name) == 0)
         return _(keybind_info[i].description);
   WARN(_("Unable to get keybinding description '%s', that command doesn't exist"), name);
   return nullptr;
}

SDL_Keycode input_keyConv(const char* name) {
   SDL_Keycode k = SDL_GetKeyFromName(name);
   if (k == SDLK_UNKNOWN)
      WARN(_("Keyname '%s' doesn't match any key."), name);
   return k;
}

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

/*
 * Event handling: only the toolkit's part so far (no command is bound yet).
 */

void (*input_gameHook)(const SDL_Event* event) = nullptr;
// Drops a UTF-8 sequence that a cut left incomplete at the end of the text.
static void input_trimPartialUtf8(char* buf) {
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

void input_handle(SDL_Event* event) {
   if (toolkit_open) {
      if (toolkit_input(event))
         return;
      // Pointer events belong to the windows while any is open, used or not.
      if (event->type == SDL_MOUSEMOTION || event->type == SDL_MOUSEBUTTONDOWN ||
          event->type == SDL_MOUSEBUTTONUP)
         return;
      gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
   }
   if (input_gameHook != nullptr)
      input_gameHook(event);
   if (event->type == SDL_MOUSEMOTION || event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP ||
       event->type == SDL_MOUSEWHEEL)
      input_mouseEvent(event);
}

/*
 * The mouse cursor: shown while anything holds it, hidden 3 s after the last
 * hold is released.
 */

int input_mouseCounter = 1; // start-up holds the cursor until the toolkit is set up
double input_mouseTimer = 0.;
void* input_lastClicked = nullptr;
uint32_t input_mouseClickLast = 0;

void input_mouseShow(void) {
   SDL_ShowCursor(SDL_ENABLE);
   input_mouseCounter++;
}

void input_mouseHide(void) {
   input_mouseCounter--;
   if (input_mouseCounter <= 0) {
      input_mouseTimer = 3.;
      input_mouseCounter = 0;
   }
}

void input_update(double dt) {
   if (input_mouseTimer > 0.) {
      input_mouseTimer -= dt;
      // At exactly 0 the timer would stop without hiding the cursor.
      if (input_mouseTimer <= 0. && input_mouseCounter < 1)
         SDL_ShowCursor(SDL_DISABLE);
   }
}
