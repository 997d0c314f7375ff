// Joystick and haptic rumble (not built yet: the least its callers need).
#include "joystick.hpp"

SDL_Haptic* haptic = nullptr;

int joystick_init(void) {
   return 0;
}
int joystick_get(const char* name) {
   (void)name;
   return 0;
}
int joystick_use(int indjoystick) {
   (void)indjoystick;
   return 0;
}
void joystick_exit(void) {
}
