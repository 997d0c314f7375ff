// Joystick and force feedback: opening the configured joystick at start-up and
// the haptic device the screen-shake rumble plays on.
#pragma once
#include <SDL2/SDL_haptic.h>
#include <SDL2/SDL_joystick.h>

// The opened joystick and its force-feedback device (kept only when it plays
// sine effects), null when none.
extern SDL_Joystick* joystick;
extern SDL_Haptic* haptic;
extern int has_haptic; // SDL's haptic subsystem started

// Start-up: when the configuration names a joystick (index 0 or more, or a name),
// starts the joystick subsystem and opens it; a joystick that cannot be opened
// puts the WASD layout back over the configured bindings.
void joystick_init(void);
// Index of the first joystick whose name contains the text; 0 with a warning
// when none does.
int joystick_get(const char* namjoystick);
// Opens a joystick (an index out of range means 0) and its force feedback;
// 0 success, -1 failure.
int joystick_use(int indjoystick);
// Shutdown: closes the haptic device, then the joystick.
void joystick_exit(void);
