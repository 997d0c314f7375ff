// The options window's Input tab: every input command with its binding, the
// capture window that takes the next key press, joystick axis push, button or
// hat for the selected command, and the four keyboard presets. The binding
// table changes at once; conf.lua gets it when the configuration is saved at exit.
#include "options_keys.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "input.hpp"
#include "options.hpp"
#include "toolkit.hpp"

const char* opt_selectedKeybind = nullptr;
int opt_lastKeyPress = 0;

#define KEY_BTN_W 200
#define KEY_BTN_H 30
#define KEY_LIST "lstKeybinds"

// The SDL letters are the ASCII lower-case letters; checked by hand so the
// locale cannot change what counts as a letter.
static int opt_isLetter(int key) {
   return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

// "any+" for MOD_ANY, else the held modifiers in a fixed order ("ctrl+" ...).
static void opt_modPrefix(unsigned int mod, char* buf, size_t size) {
   buf[0] = '\0';
   if (mod == MOD_ANY) {
      snprintf(buf, size, "any+");
      return;
   }
   snprintf(buf, size, "%s%s%s%s", (mod & MOD_SHIFT) ? "shift+" : "", (mod & MOD_CTRL) ? "ctrl+" : "",
            (mod & MOD_ALT) ? "alt+" : "", (mod & MOD_META) ? "meta+" : "");
}

// One row of the list: the command's title and its binding in angle brackets.
static char* opt_listItem(const KeybindInfo* info) {
   char buf[128];
   KeybindType type = KEYBIND_NULL;
   unsigned int mod = MOD_NONE;
   int key = input_getKeybind(info->name, &type, &mod);
   switch (type) {
      case KEYBIND_KEYBOARD: {
         char prefix[64];
         opt_modPrefix(mod, prefix, sizeof(prefix));
         if (key >= 0 && key <= 255 && opt_isLetter(key))
            snprintf(buf, sizeof(buf), "%s <%s%c>", info->title, prefix, toupper(key));
         else
            snprintf(buf, sizeof(buf), "%s <%s%s>", info->title, prefix, SDL_GetKeyName(key));
         break;
      }
      case KEYBIND_JAXISPOS:
         snprintf(buf, sizeof(buf), "%s <ja+%d>", info->title, key);
         break;
      case KEYBIND_JAXISNEG:
         snprintf(buf, sizeof(buf), "%s <ja-%d>", info->title, key);
         break;
      case KEYBIND_JBUTTON:
         snprintf(buf, sizeof(buf), "%s <jb%d>", info->title, key);
         break;
      case KEYBIND_JHAT_UP:
         snprintf(buf, sizeof(buf), "%s <jh%d-up>", info->title, key);
         break;
      case KEYBIND_JHAT_DOWN:
         snprintf(buf, sizeof(buf), "%s <jh%d-down>", info->title, key);
         break;
      case KEYBIND_JHAT_LEFT:
         snprintf(buf, sizeof(buf), "%s <jh%d-left>", info->title, key);
         break;
      case KEYBIND_JHAT_RIGHT:
         snprintf(buf, sizeof(buf), "%s <jh%d-right>", info->title, key);
         break;
      default:
         snprintf(buf, sizeof(buf), "%s", info->title);
         break;
   }
   return strdup(buf);
}

void opt_keybinds(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);

   window_addButton(wid, -20, 20, KEY_BTN_W, KEY_BTN_H, "btnClose", _("O&K"), opt_OK);
   window_addButton(wid, -20, 70, KEY_BTN_W, KEY_BTN_H, "btnDefaults", _("&Presets"), opt_keyDefaults);
   window_addButton(wid, -20, 120, KEY_BTN_W, KEY_BTN_H, "btnSet", _("&Set Key"), opt_setKey);

   // The texts come before the list: adding the list fills them.
   window_addText(wid, w - 220, -40, 220, 30, 1, "txtName", &gl_defFont, &cFontWhite, nullptr);
   window_addText(wid, w - 220, -90, 220, h - 260, 0, "txtDesc", &gl_smallFont, &cFontWhite, nullptr);

   menuKeybinds_genList(wid);
}

void menuKeybinds_genList(unsigned int wid) {
   int w, h;
   window_dimWindow(wid, &w, &h);

   /* 1: the rows. */
   char** items = (char**)malloc(sizeof(char*) * input_numbinds);
   for (int i = 0; i < input_numbinds; i++)
      items[i] = opt_listItem(&keybind_info[i]);

   /* 2: what the old list showed. */
   int rebuilt = widget_exists(wid, KEY_LIST);
   int selected = 0, offset = 0;
   if (rebuilt) {
      selected = toolkit_getListPos(wid, KEY_LIST);
      offset = toolkit_getListOffset(wid, KEY_LIST);
      window_destroyWidget(wid, KEY_LIST);
   }

   /* 3-4. */
   window_addList(wid, 20, -40, w - 260, h - 60, KEY_LIST, items, input_numbinds, 0, menuKeybinds_update,
                  opt_setKey);
   menuKeybinds_update(wid, KEY_LIST);

   /* 5: the same row selected, the view where it was as far as it still fits
      (the offset setter keeps it within the rows). */
   if (rebuilt) {
      toolkit_setListPos(wid, KEY_LIST, selected);
      toolkit_setListOffset(wid, KEY_LIST, offset);
   }
}

void menuKeybinds_update(unsigned int wid, const char* name) {
   int sel = toolkit_getListPos(wid, name);
   if (sel < 0 || sel >= input_numbinds)
      return;

   /* 1. */
   opt_selectedKeybind = keybind_info[sel].name;
   window_modifyText(wid, "txtName", opt_selectedKeybind);

   /* 2: the binding text. */
   char binding[64];
   KeybindType type = KEYBIND_NULL;
   unsigned int mod = MOD_NONE;
   int key = input_getKeybind(opt_selectedKeybind, &type, &mod);
   const char* modtext = (mod == MOD_NONE) ? "" : input_modToText(mod);
   const char* sep = (mod == MOD_NONE) ? "" : " + ";
   switch (type) {
      case KEYBIND_KEYBOARD:
         if (key >= 0 && key < 256 && opt_isLetter(key))
            snprintf(binding, sizeof(binding), _("keyboard:   %s%s%c"), modtext, sep, toupper(key));
         else
            snprintf(binding, sizeof(binding), _("keyboard:   %s%s%s"), modtext, sep, SDL_GetKeyName(key));
         break;
      case KEYBIND_JAXISPOS:
         snprintf(binding, sizeof(binding), _("joy axis pos:   <%d>"), key);
         break;
      case KEYBIND_JAXISNEG:
         snprintf(binding, sizeof(binding), _("joy axis neg:   <%d>"), key);
         break;
      case KEYBIND_JBUTTON:
         snprintf(binding, sizeof(binding), _("joy button:   <%d>"), key);
         break;
      case KEYBIND_JHAT_UP:
         snprintf(binding, sizeof(binding), _("joy hat up:   <%d>"), key);
         break;
      case KEYBIND_JHAT_DOWN:
         snprintf(binding, sizeof(binding), _("joy hat down: <%d>"), key);
         break;
      case KEYBIND_JHAT_LEFT:
         snprintf(binding, sizeof(binding), _("joy hat left: <%d>"), key);
         break;
      case KEYBIND_JHAT_RIGHT:
         snprintf(binding, sizeof(binding), _("joy hat right:<%d>"), key);
         break;
      default:
         snprintf(binding, sizeof(binding), "%s", _("Not bound"));
         break;
   }

   /* 3. */
   const char* desc = input_getKeybindDescription(opt_selectedKeybind);
   char buf[1024];
   snprintf(buf, sizeof(buf), "%s\n\n%s\n", desc != nullptr ? desc : "", binding);
   window_modifyText(wid, "txtDesc", buf);
}

void opt_keyDefaults(unsigned int wid, const char* name) {
   (void)name;
   // The presets in the order they are offered, with their layout numbers.
   static const struct {
      const char* name;
      int layout;
   } presets[] = {{N_("WASD"), 1}, {N_("Arrow Keys"), 0}, {N_("IJKL"), 3}, {N_("ZQSD"), 2}};
   const char* title = _("Input Presets");
   const char* msg = _("This will reset all controls to a chosen input preset. Which input preset do you want to use?");

   /* 1. */
   dialogue_makeChoice(title, msg, 5);
   for (const auto& p : presets)
      dialogue_choiceAdd(title, msg, _(p.name));
   dialogue_choiceAdd(title, msg, _("Cancel"));
   char* answer = dialogue_choiceRun();

   /* 2: no answer (the loop ended, a quit) or Cancel. */
   if (answer == nullptr)
      return;
   if (strcmp(answer, _("Cancel")) == 0) {
      free(answer);
      return;
   }

   /* 3: anything unrecognised is the first preset. */
   int chosen = 0;
   for (int i = 0; i < (int)(sizeof(presets) / sizeof(presets[0])); i++)
      if (strcmp(answer, _(presets[i].name)) == 0) {
         chosen = i;
         break;
      }
   free(answer);
   input_setDefault(presets[chosen].layout);

   /* 4. */
   if (window_existsID(wid))
      menuKeybinds_genList(wid);
   dialogue_msg(title, _("Controls reset to preset: %s"), _(presets[chosen].name));
}

void opt_setKey(unsigned int wid, const char* name) {
   (void)name;
   if (opt_selectedKeybind == nullptr)
      return;

   /* 1-2. */
   opt_lastKeyPress = 0;
   unsigned int kwid = window_create("wdwSetKey", _("Set Keybinding"), -1, -1, 460, 210);
   window_handleEvents(kwid, opt_setKeyEvent);
   window_setParent(kwid, wid);

   /* 3. */
   window_addText(kwid, 20, -40, 420, 60, 0, "txtInfo", &gl_smallFont, &cFontWhite,
                  _("To use a modifier key hit that key twice in a row, otherwise it will register as a modifier. "
                    "To set with any modifier click the checkbox."));
   window_addButton(kwid, -20, 20, KEY_BTN_W, KEY_BTN_H, "btnCancel", _("&Cancel"), window_close);
   window_addButton(kwid, 20, 20, KEY_BTN_W, KEY_BTN_H, "btnUnset", _("&Unset"), opt_unsetKey);
   window_addCheckbox(kwid, -20, 70, 420, 20, "chkAny", _("Set any modifier"), nullptr, 0);
}

// Keys that act as modifiers, bound only when pressed twice in a row.
static int opt_isModifierKey(SDL_Keycode key) {
   switch (key) {
      case SDLK_LSHIFT:
      case SDLK_RSHIFT:
      case SDLK_LCTRL:
      case SDLK_RCTRL:
      case SDLK_LALT:
      case SDLK_RALT:
      case SDLK_LGUI:
      case SDLK_RGUI:
      case SDLK_CAPSLOCK:
      case SDLK_NUMLOCKCLEAR:
      case SDLK_SCROLLLOCK:
         return 1;
      default:
         return 0;
   }
}

// Stores the binding for the selected command, closes the capture window and
// rebuilds the list of the tab it was opened from. 1: the event is used up.
static int opt_storeKey(unsigned int wid, KeybindType type, int key, unsigned int mod) {
   if (type != KEYBIND_KEYBOARD)
      mod = MOD_ANY;

   /* 2: only the first command with this input is named. */
   const char* other = input_keyAlreadyBound(type, key, mod);
   if (other != nullptr && strcmp(other, opt_selectedKeybind) != 0)
      dialogue_alert(_("Key '%s' overlaps with key '%s' that was just set. You may want to correct this."), other,
                     opt_selectedKeybind);

   /* 3-4. */
   input_setKeybind(opt_selectedKeybind, type, key, mod);
   unsigned int parent = window_getParent(wid);
   window_destroy(wid);
   if (parent != 0 && window_existsID(parent))
      menuKeybinds_genList(parent);
   return 1;
}

// A captured input is used up: pressing the key that opens the star map or the
// console, or toggles full screen, to bind it must not also do that. Events left
// alone go on to the window's widgets and, unused there, to the game.
int opt_setKeyEvent(unsigned int wid, SDL_Event* event) {
   if (opt_selectedKeybind == nullptr)
      return 0;
   switch (event->type) {
      case SDL_KEYDOWN: {
         // A held key repeats: neither a modifier held down nor the key that
         // opened this window (a button's hotkey) is a second press.
         if (event->key.repeat)
            return 0;
         SDL_Keycode key = event->key.keysym.sym;
         if (opt_isModifierKey(key) && key != opt_lastKeyPress) {
            opt_lastKeyPress = key;
            return 0;
         }
         // The event's own modifier state: programs' events never change
         // SDL's keyboard state, and the press itself carries what was held.
         unsigned int mod = (window_checkboxState(wid, "chkAny") == 1)
                               ? MOD_ANY
                               : input_translateMod((SDL_Keymod)event->key.keysym.mod);
         opt_lastKeyPress = key;
         return opt_storeKey(wid, KEYBIND_KEYBOARD, key, mod);
      }
      case SDL_JOYAXISMOTION:
         if (event->jaxis.value > 0)
            return opt_storeKey(wid, KEYBIND_JAXISPOS, event->jaxis.axis, MOD_ANY);
         if (event->jaxis.value < 0)
            return opt_storeKey(wid, KEYBIND_JAXISNEG, event->jaxis.axis, MOD_ANY);
         return 0;
      case SDL_JOYHATMOTION: {
         KeybindType type;
         switch (event->jhat.value) {
            case SDL_HAT_UP:
               type = KEYBIND_JHAT_UP;
               break;
            case SDL_HAT_RIGHT:
               type = KEYBIND_JHAT_RIGHT;
               break;
            case SDL_HAT_DOWN:
               type = KEYBIND_JHAT_DOWN;
               break;
            case SDL_HAT_LEFT:
               type = KEYBIND_JHAT_LEFT;
               break;
            default: // centred or diagonal
               return 0;
         }
         return opt_storeKey(wid, type, event->jhat.hat, MOD_ANY);
      }
      case SDL_JOYBUTTONDOWN:
         return opt_storeKey(wid, KEYBIND_JBUTTON, event->jbutton.button, MOD_ANY);
      default:
         return 0;
   }
}

void opt_unsetKey(unsigned int wid, const char* name) {
   (void)name;
   if (opt_selectedKeybind != nullptr)
      input_setKeybind(opt_selectedKeybind, KEYBIND_NULL, 0, MOD_ANY);
   unsigned int parent = window_getParent(wid);
   window_destroy(wid);
   if (parent != 0 && window_existsID(parent))
      menuKeybinds_genList(parent);
}
