// Joystick and force feedback: opening the configured joystick at start-up and
// the haptic device the screen-shake rumble plays on.
#include "joystick.hpp"

#include <SDL.h>

#include <cstring>

#include "conf.hpp"
#include "gettext.hpp"
#include "input.hpp"
#include "log.hpp"

SDL_Joystick* joystick = nullptr;
SDL_Haptic* haptic = nullptr;
int has_haptic = 0;

static const char* joystick_nameOf(int index) {
   const char* name = SDL_JoystickNameForIndex(index);
   return (name != nullptr) ? name : "";
}

int joystick_get(const char* namjoystick) {
   for (int i = 0; i < SDL_NumJoysticks(); i++)
      if (strstr(joystick_nameOf(i), namjoystick) != nullptr)
         return i;
   WARN(_("Joystick '%s' not found, using default joystick '%s'"), namjoystick, joystick_nameOf(0));
   return 0;
}

static void joystick_closeHaptic(void) {
   if (haptic != nullptr)
      SDL_HapticClose(haptic);
   haptic = nullptr;
}

int joystick_use(int indjoystick) {
   if (indjoystick < 0 || indjoystick >= SDL_NumJoysticks()) {
      WARN(_("Joystick of index number %d does not exist, switching to default 0"), indjoystick);
      indjoystick = 0;
   }

   if (joystick != nullptr)
      SDL_JoystickClose(joystick);
   joystick = SDL_JoystickOpen(indjoystick);
   if (joystick == nullptr) {
      WARN(_("Error opening joystick %d [%s]"), indjoystick, joystick_nameOf(indjoystick));
      return -1;
   }
   LOG(_("Using joystick %d - %s"), indjoystick, joystick_nameOf(indjoystick));

   // The rumble plays sine effects: a device without them is not kept.
   if (has_haptic && SDL_JoystickIsHaptic(joystick) == SDL_TRUE) {
      joystick_closeHaptic();
      haptic = SDL_HapticOpenFromJoystick(joystick);
      if (haptic == nullptr)
         WARN(_("Unable to initialize force feedback: %s"), SDL_GetError());
      else if (!(SDL_HapticQuery(haptic) & SDL_HAPTIC_SINE))
         joystick_closeHaptic();
   }
   return 0;
}

void joystick_init(void) {
   /* 1: only when the configuration asks for a joystick. */
   if (conf.joystick_index < 0 && conf.joystick_name.empty())
      return;

   /* 2: the subsystems; joystick events are off until now. */
   if (SDL_InitSubSystem(SDL_INIT_JOYSTICK)) {
      WARN(_("Unable to initialize the joystick subsystem"));
      WARN(_("Error initializing joystick input"));
      return;
   }
   if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0)
      has_haptic = 1;
   SDL_EventState(SDL_JOYAXISMOTION, SDL_ENABLE);
   SDL_EventState(SDL_JOYHATMOTION, SDL_ENABLE);
   SDL_EventState(SDL_JOYBUTTONDOWN, SDL_ENABLE);
   SDL_EventState(SDL_JOYBUTTONUP, SDL_ENABLE);

   /* 3-4: by name or by index; a joystick that will not open gives the keyboard back. */
   int index = conf.joystick_name.empty() ? conf.joystick_index : joystick_get(conf.joystick_name.c_str());
   if (joystick_use(index)) {
      WARN(_("Failure to open any joystick, falling back to default keybinds"));
      input_setDefault(1);
   }
}

void joystick_exit(void) {
   joystick_closeHaptic();
   if (joystick != nullptr)
      SDL_JoystickClose(joystick);
   joystick = nullptr;
}
