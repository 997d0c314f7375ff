// Pilots: every ship in space (not built yet: the least its callers need).
#include "pilot.hpp"

void pilots_init(void) {
}
void pilots_free(void) {
}
void pilots_update(double dt) {
   (void)dt;
}
