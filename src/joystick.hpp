// Joystick and haptic rumble.
#pragma once
#include <SDL2/SDL_haptic.h>

// The opened force-feedback device, or null; the effects module rumbles it.
extern SDL_Haptic* haptic;

int joystick_init(void);
int joystick_get(const char* name);
int joystick_use(int indjoystick);
void joystick_exit(void);
