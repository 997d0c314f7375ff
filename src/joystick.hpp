// Joystick and haptic rumble.
#pragma once

int joystick_init(void);
int joystick_get(const char* name);
int joystick_use(int indjoystick);
void joystick_exit(void);
