// Weapons in flight (not built yet: the least its callers need).
#include "weapon.hpp"

void weapon_init(void) {
}
void weapon_exit(void) {
}
void weapons_updateLayer(double dt, int layer) {
   (void)dt;
   (void)layer;
}
void weapons_purge(void) {
}
void weapons_render(int layer, double dt) {
   (void)layer;
   (void)dt;
}
void weapon_clear(void) {
}
